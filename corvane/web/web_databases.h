#pragma once

#include <QString>

#include "corvane/web/web_ui.h"

// The site's web databases (/sync/getmenus.php) and the look-ups between the names shown
// to the operator and the numbers sent in the field DB (code zk2 is 0, zk3 is 1, any other
// zkN is N).

// Reads the list into WebDatabaseList and the custom model's file name into
// gstrEBusinessXml; shows the menu item "KCustom" of `frm` (may be nullptr) when a
// database names a model. Sends DB=1 and leaves glngWebDatabase as it was. True when the
// list was read; false only when the run flag ended the retries. Every other failure is
// logged and thrown as CorvaneError (source "ReadDatabases:").
bool ReadDatabases(corvane::web::MainMenu* frm);

// The number of the first database whose name equals `name` (blanks trimmed, any letter
// case); 0 when none does, also before the list was ever read.
short GetWebDatabaseNumber(const QString& name);

// The name of the first database with the number `number` (1 looks for zk3, 0 finds zk2);
// "" when none has it, also before the list was ever read.
QString GetWebDatabaseName(short number);

namespace corvane::web {

// The number a code "zkN" stands for, before the remapping of zk2 and zk3.
short WebDatabaseCodeNumber(const QString& code);

}  // namespace corvane::web
