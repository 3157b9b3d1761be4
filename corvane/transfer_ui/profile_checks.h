#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "corvane/transfer_ui/script_editor_host.h"

// The profile wizard's checks before it leaves the destination page and before it saves.
// Each answers with the text key of its refusal (form "frmsync", object "vars"), or an empty
// key when the entries can go on.

// The destination page: a destination connection and table are chosen ("str2"), the
// destination is not the source table itself ("str3"; table names compare without regard
// to case, as the databases compare them) and at least one key field is ticked ("str4").
struct DestinationChoice {
    QString destinationConnection;  // the connection list's text
    QString destinationTable;
    qint32 sourceConnectionId = 0;
    qint32 destinationConnectionId = 0;
    QString sourceTable;
    bool anyKeyField = false;
};
QString CheckDestinationPage(const DestinationChoice& choice);

// The relation rows before a save. `offered`: the source field names the grid offers.
// Refusals: no row at all ("str9"); a source field not offered ("str10"/"str11"); on a
// two-way profile, one source field feeding two destination fields ("str12"/"str13").
struct RelationCheck {
    QString key;   // "" when the rows may be saved
    int row = -1;  // the refused row
};
RelationCheck CheckRelations(const QList<ProfileRelationRow>& rows, const QStringList& offered,
                             bool twoWay);

// The destination fields the relation rows map (a source field or a transformation).
QStringList MappedDestinations(const QList<ProfileRelationRow>& rows);

// True when `mapped` and the stored map name other destination fields (order and letter
// case aside): the profile's work tables must then be made anew.
bool MappedFieldsChanged(const QStringList& mapped, const QStringList& stored);
