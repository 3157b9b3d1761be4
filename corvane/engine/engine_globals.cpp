/*
 * Defines the state the parts of a run share and words the translated line that reports its row
 * counts.
 */
#include "corvane/engine/engine_globals.h"

#include "corvane/shared/translation.h"

bool gblnSomeRowsSkipped = false;
qint64 glngRowsToWeb = 0;
bool gblnWebWins = false;
qint64 glngRowsFromWeb = 0;

QString RowCountsTemplate() {
    return TranslateString(
        QStringLiteral("modsync"), QStringLiteral("vars"), QStringLiteral("strrighe"),
        QStringLiteral("Record inviati al WEB: %1; record ricevuti dal WEB: %2."));
}

QString RowCountsText() {
    // With 3 rows sent and 5 received, the default text reads "Record inviati al WEB: 3; record
    // ricevuti dal WEB: 5."
    return RowCountsTemplate().arg(glngRowsToWeb).arg(glngRowsFromWeb);
}
const QString SCHEMA_FILE = QStringLiteral("schema.ini");
