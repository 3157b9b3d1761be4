/*
 * Turns an XML rowset into named, typed fields and rows of optional values, and answers lookups on
 * them. read walks the document once: the schema elements fill fields_ and types_ in step, and
 * each row then picks out its attributes by the names collected so far. value and fieldType find
 * their column through fieldIndex and so share its rule on letter case.
 */
#include "corvane/web/rowset_listing.h"

#include <QXmlStreamReader>

namespace {

const QString kRowsetNamespace = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kSchemaNamespace = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kDataTypeNamespace = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRowNamespace = QStringLiteral("#RowsetSchema");

}  // namespace

bool WebListing::read(const QByteArray& xml, QString* error) {
    // The listing can be read into again; without this, new fields and rows would be added to the
    // old ones.
    fields_.clear();
    types_.clear();
    rows_.clear();
    QXmlStreamReader reader(xml);
    // The attribute name a field's values use in the rows (a field whose name is no valid
    // XML name is written under an encoded name, its real name in rs:name).
    QStringList rowAttributeNames;
    bool sawSchema = false;
    bool sawData = false;
    bool inData = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (reader.namespaceUri() == kRowsetNamespace &&
                reader.name() == QLatin1String("data")) {
                // A row element that follows the closed data element is not taken.
                inData = false;
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.namespaceUri() == kSchemaNamespace && reader.name() == QLatin1String("Schema")) {
            sawSchema = true;
        } else if (reader.namespaceUri() == kSchemaNamespace &&
                   reader.name() == QLatin1String("AttributeType")) {
            const QString attributeName = attributes.value(QStringLiteral("name")).toString();
            const QString realName =
                attributes.value(kRowsetNamespace, QStringLiteral("name")).toString();
            // The three lists grow together, so one index means the same field in each. For
            // name="c1" with rs:name="file name", rows are searched for c1 while callers ask for
            // "file name".
            rowAttributeNames.append(attributeName);
            fields_.append(realName.isEmpty() ? attributeName : realName);
            types_.append(QString());
        } else if (reader.namespaceUri() == kSchemaNamespace &&
                   reader.name() == QLatin1String("datatype") && !types_.isEmpty()) {
            // The type comes in an element after its AttributeType has begun, so it belongs to the
            // last field added. A datatype before the first field is passed over, as last() needs
            // a list that is not empty.
            types_.last() = attributes.value(kDataTypeNamespace, QStringLiteral("type")).toString();
        } else if (reader.namespaceUri() == kRowsetNamespace &&
                   reader.name() == QLatin1String("data")) {
            sawData = true;
            inData = true;
        } else if (inData && reader.namespaceUri() == kRowNamespace &&
                   reader.name() == QLatin1String("row")) {
            // The values start as nullopt, so an absent attribute stays Null, while an attribute
            // that is present but empty becomes an empty text.
            QVector<std::optional<QString>> row(fields_.size());
            for (int i = 0; i < rowAttributeNames.size(); ++i) {
                if (attributes.hasAttribute(rowAttributeNames.at(i))) {
                    row[i] = attributes.value(rowAttributeNames.at(i)).toString();
                }
            }
            rows_.append(row);
        }
    }
    QString problem;
    // A document that breaks off after some good rows is refused whole, so a caller does not take
    // part of a folder for all of it.
    if (reader.hasError()) {
        problem = reader.errorString();
    } else if (!sawSchema || !sawData) {
        problem = QStringLiteral("The answer is not a recordset");
    }
    if (!problem.isEmpty()) {
        fields_.clear();
        types_.clear();
        rows_.clear();
        if (error != nullptr) {
            *error = problem;
        }
        return false;
    }
    return true;
}

int WebListing::fieldIndex(const QString& field) const {
    for (int i = 0; i < fields_.size(); ++i) {
        // Where two fields differ only in letter case, the first one declared is found.
        if (fields_.at(i).compare(field, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> WebListing::value(int row, const QString& field) const {
    const int index = fieldIndex(field);
    if (index < 0 || row < 0 || row >= rows_.size()) {
        return std::nullopt;
    }
    // A field may be declared after rows were read (a listing is outside input): those rows
    // hold fewer values, and the field is Null in them.
    const QVector<std::optional<QString>>& values = rows_.at(row);
    if (index >= values.size()) {
        return std::nullopt;
    }
    return values.at(index);
}

QString WebListing::fieldType(const QString& field) const {
    const int index = fieldIndex(field);
    // types_ has one entry for each field, if only an empty one, so an index from fieldIndex fits
    // it too.
    return index < 0 ? QString() : types_.at(index);
}
