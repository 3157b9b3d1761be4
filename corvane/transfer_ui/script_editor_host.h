#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QWidget;

// What the transformation script editor needs of the profile wizard that opens it. The wizard
// implements it; the editor reads the wizard's lists and stores scripts through it, and reports
// back only through what it stored and what it wrote into the relation rows.

// One row of the wizard's relation grid: one destination field.
struct ProfileRelationRow {
    QString dest;             // destination field
    QString source;           // source field; may be empty
    bool transf = false;      // the relation has a transformation
    qint32 idTransfDest = 0;  // stored transformation towards the destination, 0 for none
    qint32 idTransf = 0;      // stored transformation back towards the source, 0 for none
    QString table;            // the source table of a one-table source
    bool key = false;         // the destination field is one of the key fields
};

// One field of the source or destination grid.
struct ProfileGridField {
    QString name;
    QString genType;  // "Numeric", "Date", "String", "Boolean" or "Binary"
    QString size;
};

// The values of one stored transformation (a row of App_Transformations).
struct TransformationValues {
    QString script;
    bool forDest = true;
    QString function;  // the field's name, blanks made "_", "_Back" for the source side
    int kind = 0;      // tra_Using: 2 its own script, 1 a default value, 0 a general script
    QString table;
    QString field;
    QString generalFunction;  // the general script's name, when kind is 0
};

enum class ProfileSourceMode { OneTable, Query, SeveralTables };

class ScriptEditorHost {
  public:
    virtual ~ScriptEditorHost() = default;

    // The profile also carries data back from the destination (type list at index 1).
    virtual bool carriesDataBack() const = 0;
    // gen_Id of the profile; for one not yet saved, the number it will receive.
    virtual qint32 profileId() const = 0;

    // The relation rows; currentRelation() is the row being edited.
    virtual QList<ProfileRelationRow>& relations() = 0;
    virtual int currentRelation() const = 0;

    virtual const QList<ProfileGridField>& sourceFields() const = 0;
    virtual const QList<ProfileGridField>& destinationFields() const = 0;

    virtual ProfileSourceMode sourceMode() const = 0;
    virtual QStringList sourceTables() const = 0;  // the entries of the source-table list
    virtual QString sourceTable() const = 0;       // the chosen one in one-table mode
    virtual QString destinationTable() const = 0;
    virtual qint32 sourceConnectionId() const = 0;       // con_Id
    virtual qint32 destinationConnectionId() const = 0;  // con_Id

    // Stores a new transformation of the profile; its tra_Id, or 0 when nothing was stored
    // (the host has told the operator why).
    virtual qint32 newTransformation(const TransformationValues& values) = 0;
    // Rewrites the stored transformation tra_Id = id; false when it could not.
    virtual bool updateTransformation(qint32 id, const TransformationValues& values) = 0;
};

// Opens the editor modally over owner for the host's current relation row. The editor chooses
// its pane from the stored transformation of that row. Without an editor installed, nothing
// happens and false is returned.
using ScriptEditorOpener = std::function<bool(QWidget* owner, ScriptEditorHost& host)>;
void SetScriptEditorOpener(ScriptEditorOpener opener);
bool OpenScriptEditor(QWidget* owner, ScriptEditorHost& host);
