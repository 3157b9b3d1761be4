#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// The stored transformations of a profile (rows of App_Transformations in the normal-sync
// database), as the script editor reads them.

// The script of transformation `id` of the profile in editor naming, with the box's line
// ends; empty when there is none. nullopt with `error` when it cannot be read.
std::optional<QString> OpenScript(qint32 profile, qint32 id, bool forward, QString& error);

// tra_Using of transformation `id` of the profile; nullopt when there is no such row.
std::optional<int> TransformationKind(qint32 profile, qint32 id);

// tra_GeneralFunction of transformation `id`, empty when there is none.
QString GeneralScriptOf(qint32 profile, qint32 id);

// Deletes the profile's transformations that none of `kept` refers to; nothing when `kept`
// is empty. False with `error` when the statement fails.
bool DeleteOtherTransformations(qint32 profile, const QList<qint32>& kept, QString& error);
