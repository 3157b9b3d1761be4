/*
 * Checks that the program's locale writes numbers and dates the Italian way, and words the message
 * when it does not. CheckRegionalSettings takes the name from ProgramLocaleName and hands it to
 * RegionalCheckFailure, which reads the locale's conventions into a RegionalValues and tests them.
 * The first failing test yields a text key, and that key selects the message. Along this path an
 * empty string means that the check passed. The locale itself is only read, never changed.
 */
#include "corvane/shell/regional_settings.h"

#include <QHash>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/locale/locale.h"
#include "platform/settings/settings.h"

namespace {

// A strftime date format ("%d/%m/%Y") in day/month/year letters ("dd/MM/yyyy").
QString dateFormatLetters(const QString& format) {
    // Day and month letters keep their width, since the test on the format compares whole strings:
    // "%d/%m/%y" becomes "dd/MM/yy", but "%e/%m/%y" becomes "d/MM/yy", which that test refuses.
    static const QHash<QChar, QString> letters = {{QLatin1Char('d'), QStringLiteral("dd")},
                                                  {QLatin1Char('e'), QStringLiteral("d")},
                                                  {QLatin1Char('m'), QStringLiteral("MM")},
                                                  {QLatin1Char('y'), QStringLiteral("yy")},
                                                  {QLatin1Char('Y'), QStringLiteral("yyyy")}};
    QString result;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            // Steps over the letter so that it is not copied a second time. An unknown one keeps
            // its percent sign: "%d/%b/%Y" gives "dd/%b/yyyy", which then fails the date test. A
            // lone percent sign at the end goes to the other branch and is copied as it is.
            const QChar spec = format[++i];
            result += letters.value(spec, QStringLiteral("%") + spec);
        } else {
            result += format[i];
        }
    }
    return result;
}

}  // namespace

QByteArray ProgramLocaleName() {
    const QString name =
        platform::getSetting(AppTitle(), QStringLiteral("Startup"), QStringLiteral("Locale"), {})
            .trimmed();
    return name.isEmpty() ? QByteArray(platform::locale::kDefaultName) : name.toUtf8();
}

std::optional<RegionalValues> ReadRegionalValues(const QByteArray& locale) {
    const auto conventions = platform::locale::conventionsOf(locale);
    if (!conventions) {
        return std::nullopt;
    }
    RegionalValues values;
    values.decimalSeparator = conventions->decimalPoint;
    values.groupingSymbol = conventions->thousandsSeparator;
    values.currencyDecimalSeparator = conventions->monetaryDecimalPoint;
    values.currencyGroupingSymbol = conventions->monetaryThousandsSeparator;
    values.currencyDecimals = conventions->currencyDecimals;
    // Converted here so that the tests deal with letters only and need not know strftime's
    // notation.
    values.shortDateFormat = dateFormatLetters(conventions->shortDateFormat);
    return values;
}

// Stops at the first failure, so the user is told of one thing at a time. A locale with a decimal
// point and comma grouping gives "strmsg7", although "strmsg9" would apply too.
QString FirstFailingRegionalTest(const RegionalValues& values) {
    if (values.decimalSeparator != QStringLiteral(",")) {
        return QStringLiteral("strmsg7");
    }
    // A currency without decimals needs no separator: empty with 0 decimals passes, empty with 2
    // gives "strmsg8".
    if (!(values.currencyDecimalSeparator == QStringLiteral(",") ||
          (values.currencyDecimalSeparator.isEmpty() && values.currencyDecimals == 0))) {
        return QStringLiteral("strmsg8");
    }
    // An empty symbol fails as well, so a locale that does not group digits is refused.
    if (values.groupingSymbol != QStringLiteral(".")) {
        return QStringLiteral("strmsg9");
    }
    if (values.currencyGroupingSymbol != QStringLiteral(".")) {
        return QStringLiteral("strmsg10");
    }
    // Upper case makes the comparison ignore letter case: "dd/MM/yyyy" is tested as "DD/MM/YYYY".
    // The forms with G and A are the Italian letters for day and year; ReadRegionalValues produces
    // d, M and y, so those forms serve values filled in by other means.
    const QString date = values.shortDateFormat.toUpper();
    if (date != QStringLiteral("GG/MM/AA") && date != QStringLiteral("GG/MM/AAAA") &&
        date != QStringLiteral("DD/MM/YY") && date != QStringLiteral("DD/MM/YYYY")) {
        return QStringLiteral("strmsg11");
    }
    return {};
}

QString RegionalSettingsMessage(const QString& key) {
    // The keys are the ones FirstFailingRegionalTest returns, so a new test there needs its text
    // here. For a key that is not listed, value() gives an empty string, and that is what
    // TranslateString receives.
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("strmsg7"),
         QStringLiteral("Il separatore decimale dei numeri della localizzazione che il programma "
                        "usa non è corretto per l'applicazione; deve essere , (virgola).")},
        {QStringLiteral("strmsg8"),
         QStringLiteral("Il separatore decimale dei dati in valuta della localizzazione che il "
                        "programma usa non è corretto per l'applicazione; deve essere , (virgola) "
                        "oppure mancante se il numero dei decimali per i dati in valuta è zero.")},
        {QStringLiteral("strmsg9"),
         QStringLiteral("Il simbolo raggruppamento cifre dei numeri della localizzazione che il "
                        "programma usa non è corretto per l'applicazione; deve essere . (punto).")},
        {QStringLiteral("strmsg10"),
         QStringLiteral("Il simbolo raggruppamento cifre dei dati in valuta della localizzazione "
                        "che il programma usa non è corretto per l'applicazione; deve essere . "
                        "(punto).")},
        {QStringLiteral("strmsg11"),
         QStringLiteral("Il formato data breve della localizzazione che il programma usa non è "
                        "corretto per l'applicazione; deve essere 'gg/MM/aa', 'gg/MM/aaaa', "
                        "'dd/MM/yy' oppure 'dd/MM/yyyy'.")},
    };
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"), key,
                           defaults.value(key));
}

QString MissingLocaleMessage(const QByteArray& locale) {
    const QString name = QString::fromUtf8(locale);
    // The name is filled in after the translation, so a translated text has to keep the %1 marks.
    // One arg call replaces both of them: for it_IT.UTF-8 the quoted line reads "it_IT.UTF-8
    // UTF-8".
    return TranslateString(
               QStringLiteral("modsupporto"), QStringLiteral("vars"), QStringLiteral("strlocale"),
               QStringLiteral(
                   "La localizzazione %1, che il programma usa per numeri e date, non è "
                   "installata su questo sistema. Per installarla (Debian, Ubuntu): togliere il "
                   "commento alla riga \"%1 UTF-8\" del file /etc/locale.gen e lanciare "
                   "locale-gen da root (oppure dpkg-reconfigure locales). Un'altra "
                   "localizzazione si indica con l'impostazione Locale della sezione Startup."))
        .arg(name);
}

namespace {

// How the program's locale is chosen and installed on this system.
QString LocaleChoiceHint() {
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QStringLiteral("strlocalescelta"),
                           QStringLiteral("La localizzazione del programma è it_IT.UTF-8, se "
                                          "l'impostazione Locale della sezione Startup non ne "
                                          "indica un'altra: togliere quell'impostazione, o "
                                          "indicarne una che abbia questi separatori e formati; "
                                          "una localizzazione si installa togliendo il "
                                          "commento alla sua riga del file /etc/locale.gen e "
                                          "lanciando locale-gen da root."));
}

}  // namespace

QString RegionalCheckFailure(const QByteArray& locale) {
    const std::optional<RegionalValues> values = ReadRegionalValues(locale);
    // Has to come before the tests, which need values to look at. This message already explains
    // the installation, so LocaleChoiceHint is not added to it.
    if (!values) {
        return MissingLocaleMessage(locale);
    }
    const QString key = FirstFailingRegionalTest(*values);
    if (key.isEmpty()) {
        return {};
    }
    // Puts together the failed test, the locale's name in parentheses and the advice on choosing
    // another, so the reader sees which locale was tested.
    return RegionalSettingsMessage(key) + QStringLiteral(" (") + QString::fromUtf8(locale) +
           QStringLiteral(") ") + LocaleChoiceHint();
}

bool CheckRegionalSettings() {
    const QString message = RegionalCheckFailure(ProgramLocaleName());
    if (message.isEmpty()) {
        return true;
    }
    // Never a box that nobody may be there to close: ShowMessage is silent in an
    // unattended run, whose start-up reports on the standard error.
    WriteLog(message);
    // Logged before it is shown, so the text is already on record while a box waits to be closed.
    ShowMessage(message, 16);
    return false;
}
