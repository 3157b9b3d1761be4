#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// The ready-made transformations of the library table App_GenTransformations: a body with
// the placeholders ??source?? (the field read) and ??destination?? (the field written), and
// declarations put before the function.
struct GeneralScript {
    qint32 id = 0;
    QString name;
    std::optional<QString> body;          // nullopt when the column is Null
    std::optional<QString> declarations;  // likewise
};

// Every row of the library, in the order the table gives them. nullopt with `error` when the
// table cannot be read.
std::optional<QList<GeneralScript>> ReadGeneralScripts(QString& error);

// The transformation a general script gives for the destination field `destField` and the
// source field `sourceField`: the declarations, the function named after the destination
// field (with "_Back" for the direction back) and its body. Towards the destination the
// script reads the source field and writes the destination field; back, the other way round.
// Inside the script's quoted texts a placeholder becomes the field's name; elsewhere it is
// part of a variable name, which is made of the function's name, so that two fields fed from
// one field never declare one variable twice. Empty when the script has no body.
QString GenerateGeneralScript(const GeneralScript& script, const QString& destField,
                              const QString& sourceField, bool forward);
