#pragma once

#include <QString>

// Moments at which a test may stop the program as a power cut or a "kill -9" would, to
// prove that a run stopped anywhere loses nothing. With CORVANE_TEST_KILL_AT=N in the
// environment the Nth moment of the process ends it with SIGKILL; with
// CORVANE_TEST_KILL_COUNT=FILE each moment writes its number into FILE, so that a test
// can spread its kills over a whole run. Without either variable a moment costs a test of
// two cached values.
void KillPoint();

// The same moment, also known by a name: with CORVANE_TEST_KILL_AT_MOMENT=NAME in the
// environment the first moment of that name ends the process, so that a test can stop a
// run at a step it chooses however many moments come before it. With
// CORVANE_TEST_PAUSE_AT=NAME (and CORVANE_TEST_PAUSE_FILE, below) the moment holds the
// process instead, so that a test can act on the source at that step.
void KillPoint(const char* moment);

// A moment that is also a log line. With CORVANE_TEST_PAUSE_AT=TEXT and
// CORVANE_TEST_PAUSE_FILE=FILE in the environment, the first line holding TEXT creates FILE
// and holds the process until FILE is removed, so that a test can put the steps of two
// processes in the order it wants.
void LogLinePoint(const QString& line);
