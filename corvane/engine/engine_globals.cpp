#include "corvane/engine/engine_globals.h"

bool gblnSomeRowsSkipped = false;
const QString SCHEMA_FILE = QStringLiteral("schema.ini");
