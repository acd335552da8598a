// The interruption entries of the POSIX platform table: SIGINT, SIGTERM,
// SIGHUP and SIGQUIT caught, held and let through.
#pragma once

void posix_catch_interruptions(void (*hook)());
void posix_hold_interruptions();
void posix_release_interruptions();
