/*
 * Loads the site's list of web databases and translates between their names and the program's
 * numbers. ReadDatabases posts a login, takes the children of the answer from responseChildren and
 * fills the global WebDatabaseList with a name and a code for each. GetWebDatabaseNumber and
 * GetWebDatabaseName search that list, so their answers depend on what the last read left there.
 * Both turn codes into numbers through WebDatabaseCodeNumber.
 */
#include "corvane/web/web_databases.h"

#include <QXmlStreamReader>
#include <cmath>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/web/answer_document.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "corvane/web/failure_text.h"
#include "corvane/web/web_globals.h"

namespace corvane::web {
namespace {

// One child node of `response`: the values of its attributes in document order (none for
// a node that is no element).
using ChildNode = QStringList;

// The child nodes of the answer's `response` element, in document order; whitespace
// between elements is not a child. nullopt when there is no `response` element.
std::optional<QVector<ChildNode>> responseChildren(const QByteArray& body) {
    QXmlStreamReader reader(body);
    QVector<ChildNode> children;
    // Counts the open elements: 1 is inside the root and 2 is a direct child. Deeper elements only
    // move the counter, so what is nested in a child adds nothing to the list.
    int depth = 0;
    bool inResponse = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (depth == 1) {
                    if (reader.name() != QLatin1String("response")) {
                        return std::nullopt;
                    }
                    inResponse = true;
                } else if (depth == 2) {
                    ChildNode child;
                    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                        child.append(attribute.value().toString());
                    }
                    children.append(child);
                }
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                // Stray text directly under the root becomes a child without values, which
                // ReadDatabases takes as a sign that the answer is no database list.
                if (depth == 1 && !reader.isWhitespace()) {
                    children.append(ChildNode());
                }
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                // The test of depth leaves out comments and instructions that stand before or
                // after the root element.
                if (depth == 1) {
                    children.append(ChildNode());
                }
                break;
            default:
                break;
        }
    }
    // An XML error discards the children already collected, so a truncated answer does not pass
    // for a shorter list.
    if (reader.hasError() || !inResponse) {
        return std::nullopt;
    }
    return children;
}

// Reads the leading number of a text as a decimal reader does: blanks skipped, an optional
// sign, digits with an optional fraction; no number gives 0.
double leadingNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    const int start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        ++i;
    }
    // isDigit also accepts the digits of other scripts; the limit of 128 keeps to 0 to 9.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
        }
    }
    bool ok = false;
    // " 12abc" gives 12 and "-3.5x" gives -3.5. "abc" or a lone sign leaves nothing that converts,
    // and the result is 0.
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0;
}

// The site's own words when it answered with its answer document (a refused login, a
// database error) instead of the list; "" otherwise.
QString siteRefusal(const QByteArray& body) {
    const AnswerDocument document = ParseAnswerDocument(body);
    // Both children must be known to be there before number and description are read through their
    // pointers below.
    if (!document.hasResponse || !document.hasBothChildren() ||
        document.number->trimmed() == QLatin1String("0")) {
        return {};
    }
    TellIfLoginRefused(*document.number);
    return Tr("strmsg2", QStringLiteral("Errore Database Web :")) + *document.description;
}

// Does not return. The source text "ReadDatabases:" is what the catch in ReadDatabases compares,
// so the two must stay equal.
[[noreturn]] void readDatabasesFailure(QString& err) {
    if (err.isEmpty()) {
        err = Tr("strmsg5", QStringLiteral("Errore HTTP"));
    }
    WriteLog(err);
    throw CorvaneError(QStringLiteral("ReadDatabases:"),
                       QStringLiteral("ReadDatabases:\r\n") + err);
}

AttemptPolicy menusPolicy() {
    return RetryingPolicy(WebText{"strmsg4", QStringLiteral("Riprova riquesta HTTP…")},
                          WebText{"strmsg15", QStringLiteral("Errore HTTP")});
}

}  // namespace

short WebDatabaseCodeNumber(const QString& code) {
    QString text = code;
    if (text.contains(QLatin1String("zk"), Qt::CaseInsensitive)) {
        text.remove(QLatin1String("zk"));
    }
    // "zk3" gives 3. A fraction goes to the nearest whole number and, in the default rounding
    // mode, a half goes to the even one, so "2.5" gives 2.
    const double value = std::nearbyint(leadingNumber(text));
    // The range is tested before the cast because a double outside it has no defined value as a
    // short. "40000" gives 0.
    if (value > 32767 || value < -32768) {
        return 0;
    }
    return static_cast<short>(value);
}

}  // namespace corvane::web

bool ReadDatabases(corvane::web::MainMenu* frm) {
    using namespace corvane::web;
    QString err;
    try {
        const QByteArray body = FormBody().login(1).bytes();
        const QString url = ScriptUrl(QStringLiteral("/sync/getmenus.php"));
        AttemptLoop loop(menusPolicy());
        const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url, body)); });
        // The only way to a false result: a stopped run is neither logged nor thrown, unlike the
        // failures below.
        if (result.end == AttemptEnd::Stopped) {
            return false;
        }
        if (result.end == AttemptEnd::GaveUp) {
            err = GaveUpText(result.answer);
        }
        if (result.end == AttemptEnd::Answered) {
            if (result.answer.status != 200) {
                err = QStringLiteral("Errore HTTP : ") + result.answer.statusText;
            } else if (const auto children = responseChildren(result.answer.body)) {
                // One blank entry more than there are children. Two databases make three entries,
                // and the lookups, which test i + 1 against the size, search the first two. The
                // former list is replaced here, before the children are checked.
                WebDatabaseList =
                    QVector<QStringList>(children->size() + 1, QStringList{QString(), QString()});
                for (int i = 0; i < children->size(); ++i) {
                    const ChildNode& child = children->at(i);
                    // An entry needs at least a name and a code. With fewer values the body is
                    // read again as an answer document, so that a refusal by the site is reported
                    // in its own words.
                    if (child.size() < 2) {
                        err = siteRefusal(result.answer.body);
                        readDatabasesFailure(err);
                    }
                    WebDatabaseList[i] = QStringList{child.at(0), child.at(1)};
                    if (child.size() < 3) {
                        continue;  // no model file named: gstrEBusinessXml keeps its value
                    }
                    // Each child with a third value overwrites the one before, so the last of them
                    // decides, even when it is empty.
                    gstrEBusinessXml = child.at(2);
                    if (!child.at(2).isEmpty() && frm != nullptr) {
                        frm->setItemVisible(QStringLiteral("KCustom"), true);
                    }
                }
                return true;
            }
        }
    } catch (const CorvaneError& error) {
        // The failure raised inside the try has been logged already and goes on to the caller.
        // Other exceptions end in the call at the bottom, which logs and throws in the same form.
        if (error.source == QLatin1String("ReadDatabases:")) {
            throw;
        }
    } catch (const std::exception&) {
    }
    // Reached when the attempts gave up, the status was not 200, the answer had no readable
    // response element, or an exception was caught above.
    readDatabasesFailure(err);
}

short GetWebDatabaseNumber(const QString& name) {
    using corvane::web::WebDatabaseCodeNumber;
    const QString wanted = name.trimmed().toLower();
    for (int i = 0; i + 1 < WebDatabaseList.size(); ++i) {
        if (WebDatabaseList.at(i).value(0).trimmed().toLower() == wanted) {
            const short number = WebDatabaseCodeNumber(WebDatabaseList.at(i).value(1));
            // The site's codes and the program's numbers differ in two places: code 3 is number 1
            // and code 2 is number 0. Other codes stand for themselves, so "zk5" gives 5. An
            // unknown name also gives 0, so callers cannot tell it from the database numbered 0.
            if (number == 3) {
                return 1;
            }
            return number == 2 ? 0 : number;
        }
    }
    return 0;
}

QString GetWebDatabaseName(short number) {
    using corvane::web::WebDatabaseCodeNumber;
    // The way back from GetWebDatabaseNumber: number 1 is sought as code 3.
    const short sought = number == 1 ? 3 : number;
    for (int i = 0; i + 1 < WebDatabaseList.size(); ++i) {
        const short code = WebDatabaseCodeNumber(WebDatabaseList.at(i).value(1));
        // Number 0 matches code 2 as well as code 0, and the first such entry in the list gives
        // the name.
        if ((code == 2 && sought == 0) || code == sought) {
            return WebDatabaseList.at(i).value(0);
        }
    }
    return {};
}
