// The interruption entries of the Windows platform table: Ctrl+C,
// Ctrl+Break and the console's close caught, held and let through.
#pragma once

void windows_catch_interruptions(void (*hook)());
void windows_hold_interruptions();
void windows_release_interruptions();
