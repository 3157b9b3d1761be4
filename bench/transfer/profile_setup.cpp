// bench_transfer_setup PROFILE TYPE SOURCE_DSN SOURCE_TABLE DESTINATION_DSN DESTINATION_TABLE
//                      KEY COLUMN...
//
// Prepares the application folder ($CORVANE_HOME) with what the profile wizard stores for a
// one-table profile between two ODBC data sources reached by their names (TYPE 0 one way,
// 1 two ways, the source winning conflicts): the two stored connections, the profile's row,
// its field map (each COLUMN onto the destination's column of the same name, KEY the key)
// and its work database. The benchmarks then run it as a user does: `corvane /PROFILE/n`.
#include <QApplication>
#include <QTextStream>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer_ui/profile_fields.h"
#include "corvane/transfer_ui/profile_store.h"

namespace {

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// A data source as "Progetto / Nuova connessione fonte" writes it for an ODBC name, stored
// for the transfer tool; its number.
qint32 StoreConnection(const QString& name) {
    clsConnections connection;
    connection.strName = name;
    connection.strConnect = QStringLiteral("Provider=MSDASQL;DSN=") + name;
    connection.strLsep = QStringLiteral("`");
    connection.strRSep = QStringLiteral("`");
    connection.strSepString = QStringLiteral("'");
    connection.strSepDate = QStringLiteral("'");
    if (!connection.SaveAsNew()) {
        return 0;
    }
    clsConnections stored;
    for (qint32 id = 1; LoadStoredConnection(id, stored); ++id) {
        if (stored.strName == name) {
            return id;
        }
    }
    return 0;
}

int SetUp(const QStringList& args) {
    gblnSilentMode = true;
    gblnAppRunning = true;
    QString error;
    if (!PrepareLocaleDatabase(&error) || !OpenLocaleConnection(&error)) {
        err() << "Locale.mdb: " << error << Qt::endl;
        return 1;
    }
    CreateTable_ForOptions();
    if (!OpenSyncDatabase(&error)) {
        err() << "SyncDB.mdb: " << error << Qt::endl;
        return 1;
    }
    ProfileRecord profile;
    profile.name = args[1];
    profile.type = args[2].toInt();
    profile.sourceConnection = StoreConnection(args[3]);
    profile.destinationConnection = StoreConnection(args[5]);
    if (profile.sourceConnection == 0 || profile.destinationConnection == 0) {
        err() << "the connections could not be stored" << Qt::endl;
        return 1;
    }
    const QString sourceTable = args[4];
    const QString destinationTable = args[6];
    const QString key = args[7];
    const QStringList columns = args.mid(8);

    // The wizard's two grids: the columns of the source's statement and of the destination.
    clsConnections source;
    clsConnections destination;
    LoadStoredConnection(profile.sourceConnection, source);
    LoadStoredConnection(profile.destinationConnection, destination);
    QList<FieldListRow> sourceFields;
    QList<FieldListRow> destinationFields;
    if (!RetrieveFields(sourceFields,
                        QStringLiteral("Select * from ") + QuotedName(source, sourceTable),
                        profile.sourceConnection, sourceTable, &error) ||
        !RetrieveFields(
            destinationFields,
            QStringLiteral("Select * from ") + QuotedName(destination, destinationTable),
            profile.destinationConnection, destinationTable, &error)) {
        err() << "the tables could not be read: " << error << Qt::endl;
        return 1;
    }
    QList<ProfileRelationRow> relations;
    for (const QString& column : columns) {
        ProfileRelationRow row;
        row.dest = column;
        row.source = column;
        row.table = sourceTable;
        row.key = column == key;
        relations << row;
    }
    FieldMapSides sides;
    sides.sourceConnection = profile.sourceConnection;
    sides.destinationConnection = profile.destinationConnection;
    sides.sourceTable = sourceTable;
    sides.destinationTable = destinationTable;
    sides.sourceFields = &sourceFields;
    sides.destinationFields = &destinationFields;
    const qint32 id = NextProfileId();
    {
        SyncDbTransaction transaction;
        if (!transaction.started() || !InsertProfile(profile, id, &error) ||
            !SaveFieldMap(id, relations, sides, &error) || !transaction.commit(&error)) {
            err() << "the profile could not be stored: " << error << Qt::endl;
            return 1;
        }
    }
    if (!CreateProfileWorkDatabase(id, &error)) {
        err() << "the work database could not be made: " << error << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "configured: profile " << profile.name << " (" << id << ")" << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 9) {
        err() << "usage: bench_transfer_setup PROFILE TYPE SOURCE_DSN SOURCE_TABLE "
                 "DESTINATION_DSN DESTINATION_TABLE KEY COLUMN..."
              << Qt::endl;
        return 2;
    }
    try {
        const int status = SetUp(args);
        CloseLocalConnections();
        return status;
    } catch (const CorvaneError& e) {
        err() << e.source << ": " << e.description << " (" << e.number << ")" << Qt::endl;
        return 1;
    }
}
