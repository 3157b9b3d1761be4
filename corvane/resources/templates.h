#pragma once

#include <QByteArray>
#include <QString>

namespace resources {

// The database templates the program carries, by their resource numbers.
enum class Template {
    Locale = 103,  // the configuration database, with its translation texts
    Velmor = 104,  // an empty database
    SyncDB = 105,  // the normal-sync database
};

// The file name a template is written under ("Locale.mdb", "Velmor.mdb", "SyncDB.mdb").
QString templateFileName(Template which);

// The template's whole file content, ready to be written as a new database file. Never empty
// in a sound build; an empty result means the resource is missing.
QByteArray templateBytes(Template which);

}  // namespace resources
