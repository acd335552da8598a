; Shows ball.raw as sprite 0 in the middle of the C64's screen.
; Assemble with:  acme -f cbm -o show-sprite.prg show-sprite.s
; then LOAD "SHOW-SPRITE.PRG",8 and RUN.

        !cpu 6510
        * = $0801               ; where BASIC loads a program

; The BASIC line 10 SYS 2061, which starts the code below it.
        !word basic_end         ; the next line's address
        !word 10                ; line number
        !byte $9e               ; SYS
        !text "2061"            ; = start, in decimal
        !byte 0                 ; end of the line
basic_end
        !word 0                 ; no more lines

start   lda #sprite / 64        ; the sprite's block number ...
        sta $07f8               ; ... into sprite 0's pointer
        lda #172                ; x: the screen's middle
        sta $d000
        lda #139                ; y: the screen's middle
        sta $d001
        lda #1                  ; white
        sta $d027
        sta $d015               ; sprite 0 on
        rts                     ; back to BASIC; the sprite stays

; A sprite's block is 64 bytes: 63 of its 24 x 21 pixels, one unused.
        !align 63, 0, 0
sprite  !source "ball.asm"
        !byte 0
