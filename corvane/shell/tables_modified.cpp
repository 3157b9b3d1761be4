/*
 * Tells the operator about announced table changes, recognising each announcement by its stamp.
 * ShowTablesModified fetches the document in builds with web support, and ReportTablesModified
 * passes it to BuildTablesModifiedReport, which parses it into a tree and turns unseen
 * announcements into text. Building touches no settings itself: it asks a callback whether a stamp
 * was shown and returns the new ones, which ReportTablesModified saves before it logs or shows
 * anything.
 */
#include "corvane/shell/tables_modified.h"

#include <QXmlStreamReader>
#include <vector>

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/settings/settings.h"

#ifdef CORVANE_HAVE_WEB
#include "corvane/web/model_reads.h"
#endif

namespace {

const QString kSection = QStringLiteral("Modified");
const QString kNeverShown = QStringLiteral("01/01/1900");
const QString kLineBreak = QStringLiteral("\r\n");

QString text(const char* key, const QString& fallback) {
    return TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                           QString::fromLatin1(key), fallback);
}

// An element of the document: its name, its attribute values in document order, its
// child elements.
struct Element {
    QString name;
    QStringList attributes;
    std::vector<Element> children;
};

// The document element, or the reader's error.
bool readDocument(const QByteArray& xml, Element& root, QString& error) {
    QXmlStreamReader reader(xml);
    // Holds the path from the root to the element being read, so its last entry is the parent of
    // the next start element; text and comments between elements are skipped.
    std::vector<Element*> open;
    bool seenRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            Element* element = nullptr;
            if (open.empty()) {
                seenRoot = true;
                element = &root;
            } else {
                // Growing this vector can move only finished siblings, which are no longer in
                // `open`; the ancestors that `open` points to live elsewhere, so those pointers
                // stay valid.
                open.back()->children.push_back({});
                element = &open.back()->children.back();
            }
            element->name = reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                element->attributes.append(attribute.value().toString());
            }
            open.push_back(element);
        } else if (reader.isEndElement()) {
            open.pop_back();
        }
    }
    // A syntax error also ends the loop, since atEnd then turns true, and can leave root partly
    // filled; a caller must not use it after false.
    if (reader.hasError() || !seenRoot) {
        error = reader.hasError() ? reader.errorString() : QStringLiteral("empty document");
        return false;
    }
    return true;
}

// The attribute at `position` (1 the first); throws when the element has fewer.
const QString& attribute(const Element& element, int position) {
    if (element.attributes.size() < position) {
        throw CorvaneError(QStringLiteral("ShowTablesModified"),
                           QStringLiteral("The element \"%1\" has no attribute %2.")
                               .arg(element.name)
                               .arg(position));
    }
    // The result refers into the element, so it lives no longer than the tree.
    return element.attributes.at(position - 1);
}

// Attribute 1 is the field's name and 2 the kind of change. With the fallback texts, Prezzo,
// modified, Double, 8, Integer, 4 reads, spacing aside, "Il campo: Prezzo è stato modificato da
// Integer 4 a Double 8": the old values come from 5 and 6, the new from 3 and 4. A removed field
// needs two attributes, a new one four and a modified one six; with fewer, attribute throws.
QString fieldLine(const Element& field) {
    const QString& kind = attribute(field, 2);
    QString line = QString(10, u' ') + text("strt5", QStringLiteral("Il campo:")) + u' ' +
                   attribute(field, 1) + u' ';
    if (kind == QStringLiteral("removed")) {
        line += u' ' + text("strt4", QStringLiteral("è stato cancellato"));
    } else if (kind == QStringLiteral("modified")) {
        line += u' ' + text("strt6", QStringLiteral("è stato modificato da")) + u' ' +
                attribute(field, 5) + u' ' + attribute(field, 6) + u' ' +
                text("strt8", QStringLiteral("a")) + u' ' + attribute(field, 3) + u' ' +
                attribute(field, 4);
    } else if (kind == QStringLiteral("new")) {
        line += text("strt7", QStringLiteral("è nuovo ed è di tipo")) + u' ' + attribute(field, 3) +
                u' ' + attribute(field, 4);
    } else {
        // A kind this program does not know yet: the site's own word for it.
        line += kind;
    }
    return line + kLineBreak;
}

}  // namespace

TablesModifiedReport BuildTablesModifiedReport(
    const QByteArray& xml, const std::function<bool(const QString& stamp)>& alreadyShown) {
    TablesModifiedReport report;
    Element root;
    if (!readDocument(xml, root, report.error)) {
        return report;
    }
    // Another document element gives an empty report without an error, so ReportTablesModified
    // neither logs nor shows anything.
    if (root.name != QStringLiteral("tables")) {
        return report;
    }
    try {
        for (const Element& announcement : root.children) {
            if (announcement.name != QStringLiteral("modified")) {
                continue;
            }
            const QString& stamp = attribute(announcement, 1);
            if (stamp.isEmpty() || stamp == kNeverShown || alreadyShown(stamp)) {
                continue;
            }
            // Remembered as soon as it is found: a document that breaks off further on
            // does not bring it back.
            report.newStamps.append(stamp);
            report.text += kLineBreak + text("strt1", QStringLiteral("Il")) + u' ' + stamp + u' ' +
                           text("strt2", QStringLiteral("sono state fatte modifiche alle "
                                                        "seguenti tabelle:")) +
                           kLineBreak;
            for (const Element& table : announcement.children) {
                report.text += attribute(table, 1) + u' ' +
                               text("strt3", QStringLiteral("è stata modificata. Le modifiche "
                                                            "sono:")) +
                               kLineBreak;
                for (const Element& field : table.children) {
                    report.text += fieldLine(field);
                }
            }
        }
    } catch (const CorvaneError& error) {
        // The text gathered before the throw stays in the report, so the log can show how far it
        // got.
        report.error = error.description;
    }
    return report;
}

void ReportTablesModified(const QByteArray& document) {
    const TablesModifiedReport report =
        BuildTablesModifiedReport(document, [](const QString& stamp) {
            // A stamp is saved as both key and value, and empty stamps never reach newStamps, so a
            // non-empty setting marks a recorded one.
            return !platform::getSetting(AppTitle(), kSection, stamp).isEmpty();
        });
    for (const QString& stamp : report.newStamps) {
        platform::saveSetting(AppTitle(), kSection, stamp, stamp);
    }
    // On an error the partial text goes to the log alone, without a box.
    if (!report.error.isEmpty()) {
        WriteLog(report.error + QStringLiteral(" (") + report.text + u')');
        return;
    }
    if (!report.text.trimmed().isEmpty()) {
        ShowMessage(report.text, 64, AppTitle());
        WriteLog(report.text);
    }
}

void ShowTablesModified() {
#ifdef CORVANE_HAVE_WEB
    ModelDocument document;
    try {
        if (!GetTableFromXML(QStringLiteral("TablesModified.xml"), document)) {
            return;
        }
    } catch (const CorvaneError&) {
        // The fetch has told the operator already.
        return;
    }
    ReportTablesModified(document.text());
#endif
}
