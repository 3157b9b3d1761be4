#pragma once

// The SQL colouring moved to the shared services, where every SQL and script box of the
// program finds it; this name stays for the windows that still include it from here.
#include "corvane/shared/text_colouring.h"
