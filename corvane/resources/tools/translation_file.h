#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace resources::tools {

// One shipped text of table TranslateStrings.
struct TranslationRow {
    QString nameForm;
    QString objName;
    QString childO;
    QString lang;
    std::optional<QString> capt;  // nullopt: the row ships a Null text
    int noi = 0;
    int line = 0;  // line of the data file, for messages
};

struct TranslationFile {
    QVector<TranslationRow> rows;
    QStringList errors;  // one "file:line: what is wrong" per fault; empty when the file is sound
};

// Reads the tab-separated data file: lines starting with "#" and empty lines are skipped, the
// first other line is the header "NameForm ObjName ChildO Lang Capt Noi", then one row per text.
// In Capt, \t \n \r \\ stand for tab, line feed, carriage return and backslash, and \N alone
// for Null. A key and language that appears twice (letter case aside) is an error.
TranslationFile readTranslationFile(const QString& path);

// Undoes the escapes of one Capt field; a fault is described in error.
std::optional<QString> unescapeCapt(const QString& field, QString* error);

}  // namespace resources::tools
