#pragma once

// The write-back's statement tests play their servers from the shared script.
#include "tests/support/scripted_server.h"
