/*
 * Looks up the program's texts for the current language in the configuration database and falls
 * back to the built-in ones when the lookup gives nothing. TranslateString fetches one text per
 * call, while ApplyCaptionGlobals fills a set of global captions from a single query. Both depend
 * on the shared connection gcnnLocale and on gstrLanguage, and neither lets an exception from the
 * database out. Dates with a month name follow the same language setting but need no database.
 */
#include "corvane/shared/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>
#include <array>

#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

// A key as an SQL literal. Doubling the quotes keeps a key from changing the statement; a
// key that holds one simply has no row and the default comes back.
QString literal(const QString& text) {
    QString quoted = text;
    quoted.replace('\'', QStringLiteral("''"));
    return '\'' + quoted + '\'';
}

// A default of blanks only becomes the empty text; any other is returned untouched, so the
// trailing blank in "Eseguendo applicazione: " survives.
QString defaultText(const QString& strDefault) {
    return strDefault.trimmed().isEmpty() ? QString() : strDefault;
}

// The configuration database's connection is the program thread's: a text wanted on
// another thread (a put in the background) is the default one.
bool onProgramThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no thread to compare with, and the caller counts as
    // the program thread.
    return application == nullptr || QThread::currentThread() == application->thread();
}

}  // namespace

QString MomentWithMonthName(const QDateTime& moment) {
    // English is recognised in any letter case; every other language setting gets Italian names.
    // January reads "Jan" in the one and "gen" in the other.
    const QLocale names = gstrLanguage.compare(QLatin1String("english"), Qt::CaseInsensitive) == 0
                              ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                              : QLocale(QLocale::Italian, QLocale::Italy);
    return names.toString(moment, QStringLiteral("dd-MMM-yyyy HH:mm"));
}

QString TranslateString(const QString& strNameForm, const QString& strObjName,
                        const QString& strChildO, const QString& strDefault) {
    try {
        // The thread is tested first, so another thread never touches the connection. The
        // connection can also be gone: RunEsegProgram drops it in an unattended run, and texts
        // asked for afterwards are the defaults.
        if (!onProgramThread() || !gcnnLocale || !gcnnLocale->IsOpen()) {
            return defaultText(strDefault);
        }
        const QString sql = QStringLiteral("Select capt from translatestrings where nameform = ") +
                            literal(strNameForm.toLower()) + QStringLiteral(" and objName=") +
                            literal(strObjName.toLower()) + QStringLiteral(" and childo=") +
                            literal(strChildO.toLower()) + QStringLiteral(" and Lang=") +
                            literal(gstrLanguage.toLower());
        platform::ado::Recordset rst;
        if (!rst.Open(sql, *gcnnLocale) || rst.Eof()) {
            return defaultText(strDefault);
        }
        const QVariant capt = rst.Value(0);
        if (capt.isNull()) {
            return defaultText(strDefault);
        }
        // Only a missing row or a Null gives the default; an empty caption in the table is
        // returned as empty.
        return capt.toString();
    } catch (...) {
        return defaultText(strDefault);
    }
}

namespace {

// Ties the ChildO key of a row to the global it fills. The default is UTF-8, as "Sì, No" needs.
struct CaptionGlobal {
    const char* childKey;
    QString* global;
    const char* italianDefault;
};

// Several globals take the text of the same row.
const std::array<CaptionGlobal, 17> kCaptionGlobals = {{
    {"gstrFieldBinario", &gstrFieldBinario, "Binario"},
    {"gstrFieldBinario", &gstrFieldLongVarBinary, "Binario"},
    {"gstrFieldBoolean", &gstrFieldBoolean, "Sì, No"},
    {"gstrFieldUnsignedTinyInt", &gstrFieldUnsignedTinyInt, "Intero"},
    {"gstrFieldUnsignedTinyInt", &gstrFieldSmallInt, "Intero"},
    {"gstrFieldUnsignedTinyInt", &gstrFieldInteger, "Intero"},
    {"gstrFieldCurrency", &gstrFieldCurrency, "Valuta"},
    {"gstrFieldDate", &gstrFieldDate, "Data"},
    {"gstrFieldDate", &gstrFieldDBTimeStamp, "Data"},
    {"gstrFieldDouble", &gstrFieldDouble, "Precisione Doppia"},
    {"gstrFieldSingle", &gstrFieldSingle, "Precisione Singola"},
    {"gstrFieldLongVarWChar", &gstrFieldLongVarWChar, "Testo"},
    {"gstrFieldLongVarWChar", &gstrFieldVarChar, "Testo"},
    {"gstrFieldLongVarChar", &gstrFieldLongVarChar, "Note"},
    {"gstrFieldNonUtlizzabile", &gstrFieldNonUtlizzabile, "Non utilizzabile"},
    {"gstrWaitingForWriter", &gstrWaitingForWriter, kWaitingForWriterItalian},
    {"gstrStoppedWriter", &gstrStoppedWriter, kStoppedWriterItalian},
}};

}  // namespace

// The defaults are used all together or not at all: once one caption has been set, globals without
// a row keep the value they had, even if a later row throws.
void ApplyCaptionGlobals() {
    bool anyFilled = false;
    try {
        platform::ado::Recordset rst;
        if (gcnnLocale && gcnnLocale->IsOpen() &&
            rst.Open(QStringLiteral("Select * from [translatestrings] where nameform = "
                                    "'modvariabili' and objname='vars' and lang =") +
                         literal(gstrLanguage.toLower()),
                     *gcnnLocale)) {
            for (; !rst.Eof(); rst.MoveNext()) {
                const QString child = rst.Value(QStringLiteral("ChildO")).toString();
                const QVariant capt = rst.Value(QStringLiteral("Capt"));
                // A Null caption does not count as filled, so a language whose rows are all Null
                // still gets the defaults.
                if (capt.isNull()) {
                    continue;
                }
                for (const CaptionGlobal& caption : kCaptionGlobals) {
                    // The search goes on after a hit because keys repeat: the row
                    // gstrFieldUnsignedTinyInt fills three globals.
                    if (child.compare(QLatin1String(caption.childKey), Qt::CaseInsensitive) == 0) {
                        *caption.global = capt.toString();
                        anyFilled = true;
                    }
                }
            }
        }
    } catch (...) {
        // A language without these rows still gets names for the column types.
    }
    if (!anyFilled) {
        for (const CaptionGlobal& caption : kCaptionGlobals) {
            *caption.global = QString::fromUtf8(caption.italianDefault);
        }
    }
}
