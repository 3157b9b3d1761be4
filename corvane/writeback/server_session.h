#pragma once

// The write-back reaches its source servers through the ADO layer's sessions.
#include "platform/ado/server_session.h"
