/*
 * Answers questions about the configuration database and about other databases, mostly by trying
 * an operation and looking at whether it succeeds. CheckNewSyncName first looks for a sync of the
 * name, then either probes with a throwaway table or tells or asks the operator.
 * IsGestionaleDatabase goes from a stored source to an open connection and tests it through
 * TableExists. Both work on the shared gcnnLocale and return false while it is null.
 */
#include "corvane/shared/config_queries.h"

#include <QApplication>
#include <QMessageBox>
#include <array>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

std::function<bool(const QString&, int)>& questionBox() {
    static std::function<bool(const QString&, int)> box;
    return box;
}

// The tables of the management program's database, in the order they are looked for.
constexpr std::array<const char*, 15> kGestionaleTables = {
    "artico",  "artval", "tabling", "movmag",  "movord", "testmag", "testord", "anagra",
    "artroot", "artvar", "tabvari", "valvari", "sconti", "tabpaga", "listini"};

// The test table that proves a name usable: made and dropped at once. False when either
// statement fails (a name that cannot be a table name, or a table of that name exists).
bool CanMakeTable(const QString& name) {
    // SQLite has no way to write "]" inside a bracketed name; such a name is refused before
    // it reaches a statement.
    if (gcnnLocale == nullptr || name.contains(u']')) {
        return false;
    }
    const QString table = QStringLiteral("[") + name + QStringLiteral("]");
    if (!gcnnLocale->Execute(QStringLiteral("create table ") + table +
                             QStringLiteral(" (tmp varchar(1) not null)"))) {
        return false;
    }
    return gcnnLocale->Execute(QStringLiteral("drop table ") + table);
}

}  // namespace

QString SqlText(const QString& text) {
    QString doubled = text;
    // For example, L'Aquila becomes 'L''Aquila'.
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

void CompactEquals(QString& strText) {
    // One pass takes one blank off each "=", hence the loop: "a  = b" needs two passes here, then
    // one in the loop below, to become "a=b".
    while (strText.contains(QStringLiteral(" ="))) {
        strText.replace(QStringLiteral(" ="), QStringLiteral("="));
    }
    while (strText.contains(QStringLiteral("= "))) {
        strText.replace(QStringLiteral("= "), QStringLiteral("="));
    }
}

bool AskYesNo(const QString& prompt, int style) {
    if (questionBox()) {
        return questionBox()(prompt, style);
    }
    // QMessageBox needs a QApplication; the cast gives null when there is no application object or
    // only a QCoreApplication.
    if (gblnSilentMode || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // Nobody is there to answer: the question is logged and answered No.
        WriteLog(prompt + QStringLiteral(" - No"));
        return false;
    }
    constexpr int kDefaultSecondButton = 256;
    // The default-button bit is taken off before the icon is chosen: 320 leaves 64, the
    // information icon, with No as the default.
    const int icon = style & ~kDefaultSecondButton;
    QMessageBox box(icon == 64   ? QMessageBox::Information
                    : icon == 48 ? QMessageBox::Warning
                                 : QMessageBox::Question,
                    AppTitle(), prompt, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton((style & kDefaultSecondButton) != 0 ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void SetQuestionBoxForTesting(std::function<bool(const QString& prompt, int style)> box) {
    questionBox() = std::move(box);
}

bool CheckNewSyncName(QString& strName, int intWebDatabase, bool& blnContinue) {
    const auto refuseInvalidName = [] {
        ShowMessage(TranslateString("frmnuovaspecifica", "vars", "strmsg6",
                                    "Il nome della tabella Web non è valido. Selezionarne un "
                                    "altro!"),
                    64);
        return false;
    };
    if (gcnnLocale == nullptr) {
        return refuseInvalidName();
    }
    platform::ado::Recordset rst;
    if (!rst.Open(QStringLiteral(" SELECT ID_Oggetto,SyncDatabase FROM PRG_Specifiche ") +
                      QStringLiteral("  WHERE ID_Oggetto = ") + SqlText(strName),
                  *gcnnLocale)) {
        return refuseInvalidName();
    }
    if (rst.Eof()) {
        rst.Close();
        if (!CanMakeTable(strName)) {
            return refuseInvalidName();
        }
        // Brackets let a "-" through the table test, so it is checked here; such a name gives
        // false without a message and leaves blnContinue as it was.
        return !strName.contains(u'-');
    }
    // Read before Close, which ends access to the row.
    const int syncDatabase = rst.Value("SyncDatabase").toInt();
    rst.Close();
    if (syncDatabase != intWebDatabase) {
        ShowMessage(QStringLiteral("The sync name is already used. "), 64);
        blnContinue = true;
        return false;
    }
    // Both branches still end in false: with the name taken, the caller learns only from
    // blnContinue whether to go on.
    if (strName != QStringLiteral("zk_contacts")) {
        blnContinue = AskYesNo(TranslateString("modsupporto", "vars", "strmsg25", QString()), 64);
    } else {
        blnContinue = true;
    }
    return false;
}

bool TableExists(const QString& strTable, const platform::ado::Connection& cnnTest) {
    // A "]" would end the bracketed name early and leave the rest as SQL.
    if (strTable.contains(u']')) {
        return false;
    }
    try {
        platform::ado::Recordset rst;
        // Only the opening matters: an empty table counts as existing, since no row is looked at.
        return rst.Open(QStringLiteral("Select * from [") + strTable + QStringLiteral("]"),
                        cnnTest);
    } catch (...) {
        return false;
    }
}

bool IsGestionaleDatabase(const QString& strFonte) {
    try {
        if (gcnnLocale == nullptr) {
            return false;
        }
        QString connectionString;
        QString user;
        QString password;
        {
            // The inner block destroys the recordset before the second connection is opened; only
            // the three strings outlive it.
            platform::ado::Recordset rst;
            if (!rst.Open(
                    QStringLiteral("Select * from PRG_Fonti where ID_Fonte = ") + SqlText(strFonte),
                    *gcnnLocale) ||
                rst.Eof()) {
                // A source that does not exist is no database of the management program.
                return false;
            }
            connectionString = rst.Value("Stringa").toString();
            user = rst.Value("Utente").toString();
            password = rst.Value("Pass").toString();
        }
        if (connectionString.trimmed().toLower() == QStringLiteral("generic")) {
            return false;
        }
        platform::ado::Connection source;
        if (!source.Open(connectionString, user, password)) {
            // What cannot be opened cannot be shown to hold the program's tables.
            return false;
        }
        // The first missing table settles the answer, so true needs all fifteen.
        for (const char* table : kGestionaleTables) {
            if (!TableExists(QString::fromLatin1(table), source)) {
                return false;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}
