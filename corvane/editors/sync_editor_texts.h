#pragma once

#include <QString>

// The database-sync editor's messages ("frmspecifica", "vars", key) in the current language,
// the Italian text as default.
QString SpecificaMessage(const QString& key, const QString& italian);

// A caption of one of the editor's windows: the row (form, object, "1") in the current
// language, else the Italian caption the window was designed with.
QString FormCaption(const QString& form, const QString& object, const QString& italian);
