#pragma once

// Moments at which a test may stop the program as a power cut or a "kill -9" would, to
// prove that a run stopped anywhere loses nothing. With CORVANE_TEST_KILL_AT=N in the
// environment the Nth moment of the process ends it with SIGKILL; with
// CORVANE_TEST_KILL_COUNT=FILE each moment writes its number into FILE, so that a test
// can spread its kills over a whole run. Without either variable a moment costs a test of
// two cached values.
void KillPoint();
