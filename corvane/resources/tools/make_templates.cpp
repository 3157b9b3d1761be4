// Builds the three database templates the program carries:
//   make_templates LOCALE_SCRIPT SYNCDB_SCRIPT TRANSLATIONS OUTPUT_FOLDER
// writes OUTPUT_FOLDER/Locale.mdb (the configuration tables, their shipped rows and every
// translation text), SyncDB.mdb (the normal-sync tables) and Velmor.mdb (empty).
// Any fault in a script or in the translation file stops the build with its place.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <functional>
#include <stdexcept>

#include "corvane/resources/tools/script_file.h"
#include "corvane/resources/tools/translation_file.h"
#include "platform/jet/database.h"
#include "platform/jet/ddl.h"

namespace {

using resources::tools::TranslationRow;

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString& what) {
    throw BuildError(what.toStdString());
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path + ": cannot read the file: " + file.errorString());
    return QString::fromUtf8(file.readAll());
}

// A new database file made and opened the way every configuration database is.
class NewDatabase {
  public:
    explicit NewDatabase(const QString& path) {
        QFile::remove(path);
        QString error;
        if (!platform::jet::createDatabase(path, &error))
            fail(error);
        database_ = platform::jet::Database::open(path, &error);
        if (!database_.isOpen())
            fail(error);
    }

    QSqlDatabase db() const { return database_.connection(); }

    void exec(const QString& statement) const {
        QSqlQuery query(db());
        if (!query.exec(statement))
            fail(query.lastError().text() + "\n  in: " + statement);
    }

    // Runs the work inside one transaction: the file gets all of it or is discarded.
    void inTransaction(const std::function<void()>& work) const {
        QSqlDatabase connection = db();
        if (!connection.transaction())
            fail("cannot begin: " + connection.lastError().text());
        work();
        if (!connection.commit())
            fail("cannot commit: " + connection.lastError().text());
    }

  private:
    platform::jet::Database database_;
};

void runScript(const NewDatabase& database, const QString& scriptPath) {
    const QStringList statements = resources::tools::splitStatements(readText(scriptPath));
    for (const QString& statement : statements) {
        QString error;
        const auto translated = platform::jet::translateDdl(statement, &error);
        if (!translated)
            fail(scriptPath + ": " + error + "\n  in: " + statement);
        try {
            database.exec(*translated);
        } catch (const BuildError& e) {
            fail(scriptPath + ": " + QString::fromStdString(e.what()));
        }
    }
}

void loadTranslations(const NewDatabase& database, const QString& dataPath) {
    const auto file = resources::tools::readTranslationFile(dataPath);
    if (!file.errors.isEmpty())
        fail(file.errors.join('\n'));
    QSqlQuery insert(database.db());
    insert.prepare(QStringLiteral(
        "INSERT INTO [TranslateStrings] ([NameForm], [ObjName], [ChildO], [Lang], [Capt], [Noi]) "
        "VALUES (?, ?, ?, ?, ?, ?)"));
    for (const TranslationRow& row : file.rows) {
        insert.bindValue(0, row.nameForm);
        insert.bindValue(1, row.objName);
        insert.bindValue(2, row.childO);
        insert.bindValue(3, row.lang);
        insert.bindValue(4,
                         row.capt ? QVariant(*row.capt) : QVariant(QMetaType::fromType<QString>()));
        insert.bindValue(5, row.noi);
        if (!insert.exec())
            fail(QStringLiteral("%1:%2: %3")
                     .arg(dataPath)
                     .arg(row.line)
                     .arg(insert.lastError().text()));
    }
}

// Builds one template under a temporary name and puts it in place only when it is complete,
// so a failed build never leaves a file that looks current.
void buildTemplate(const QString& path, const std::function<void(const NewDatabase&)>& fill) {
    const QString partial = path + QStringLiteral(".partial");
    try {
        {
            NewDatabase database(partial);
            database.inTransaction([&] { fill(database); });
            database.exec(QStringLiteral("VACUUM"));
        }
        // A journal left beside an older template by someone who opened it would be read
        // into the new file.
        for (const QString& stale : {path, path + "-wal", path + "-shm"})
            QFile::remove(stale);
        if (!QFile::rename(partial, path))
            fail(path + ": cannot write the template");
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(
            stderr,
            "usage: make_templates LOCALE_SCRIPT SYNCDB_SCRIPT TRANSLATIONS OUTPUT_FOLDER\n");
        return 2;
    }
    const QString& localeScript = args[1];
    const QString& syncDbScript = args[2];
    const QString& translations = args[3];
    const QDir output(args[4]);
    try {
        if (!output.mkpath(QStringLiteral(".")))
            fail(output.path() + ": cannot create the folder");
        buildTemplate(output.filePath(QStringLiteral("Locale.mdb")), [&](const NewDatabase& db) {
            runScript(db, localeScript);
            loadTranslations(db, translations);
        });
        buildTemplate(output.filePath(QStringLiteral("SyncDB.mdb")),
                      [&](const NewDatabase& db) { runScript(db, syncDbScript); });
        buildTemplate(output.filePath(QStringLiteral("Velmor.mdb")), [](const NewDatabase&) {});
    } catch (const BuildError& e) {
        std::fprintf(stderr, "make_templates: %s\n", e.what());
        return 1;
    }
    return 0;
}
