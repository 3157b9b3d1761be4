/*
 * Turns a provider and a list of named properties into an ADO connection string. The constructor
 * lists the common names without values, the setters and CopyPropertiesFrom fill them in, and
 * AdoConnectionString joins those that have text, in list order. Lookups by name ignore letter
 * case; Item adds a missing name, whereas Find leaves the list alone, which lets the const getters
 * use it.
 */
#include "platform/dts/package_connection.h"

#include <QStringList>

namespace platform::dts {

namespace {

// Properties that describe the connection to people and tools, never to the database.
bool isInformative(const QString& name) {
    static const QStringList names = {QStringLiteral("Persist Security Info"),
                                      QStringLiteral("Mode"), QStringLiteral("Application Name")};
    return names.contains(name, Qt::CaseInsensitive);
}

// Quotes a value that would break the string apart or lose its outer blanks, doubling the quotes
// inside: a;b"c becomes "a;b""c".
QString quoted(const QString& value) {
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
        value.trimmed() == value) {
        return value;
    }
    QString text = value;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

// The names must be there from the start, because CopyPropertiesFrom visits only listed ones.
ConnectionProperties::ConnectionProperties() {
    for (const char* name :
         {"Data Source", "Initial Catalog", "User ID", "Password", "Extended Properties",
          "Persist Security Info", "Mode", "Application Name"}) {
        items_.push_back({QString::fromLatin1(name), QVariant()});
    }
}

ConnectionPropertyValue& ConnectionProperties::Item(int index) {
    // Index 0 wraps round to a huge position, so at() throws for it as for one past the end.
    return items_.at(static_cast<std::size_t>(index - 1));
}

ConnectionPropertyValue& ConnectionProperties::Item(const QString& name) {
    for (ConnectionPropertyValue& item : items_) {
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0) {
            return item;
        }
    }
    // Growing the vector can move its items, so references from earlier Item calls must not be
    // kept across this.
    items_.push_back({name, QVariant()});
    return items_.back();
}

const ConnectionPropertyValue* ConnectionProperties::Find(const QString& name) const {
    for (const ConnectionPropertyValue& item : items_) {
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0) {
            return &item;
        }
    }
    return nullptr;
}

void PackageConnection::setDataSource(const QString& value) {
    properties_.Item(QStringLiteral("Data Source")).Value = value;
}

QString PackageConnection::DataSource() const {
    const ConnectionPropertyValue* p = properties_.Find(QStringLiteral("Data Source"));
    return p ? p->Value.toString() : QString();
}

void PackageConnection::setCatalog(const QString& value) {
    properties_.Item(QStringLiteral("Initial Catalog")).Value = value;
}

QString PackageConnection::Catalog() const {
    const ConnectionPropertyValue* p = properties_.Find(QStringLiteral("Initial Catalog"));
    return p ? p->Value.toString() : QString();
}

void PackageConnection::setUserID(const QString& value) {
    properties_.Item(QStringLiteral("User ID")).Value = value;
}

QString PackageConnection::UserID() const {
    const ConnectionPropertyValue* p = properties_.Find(QStringLiteral("User ID"));
    return p ? p->Value.toString() : QString();
}

void PackageConnection::setPassword(const QString& value) {
    properties_.Item(QStringLiteral("Password")).Value = value;
}

// The provider is not taken over, and a property that only the string has is dropped; add its name
// through Item first to have it copied.
void PackageConnection::CopyPropertiesFrom(const ado::ConnectionString& from) {
    for (int i = 1; i <= properties_.Count(); ++i) {
        ConnectionPropertyValue& item = properties_.Item(i);
        if (from.contains(item.Name)) {
            item.Value = from.value(item.Name);
        }
    }
}

QString PackageConnection::AdoConnectionString() const {
    QStringList parts;
    if (!providerId_.trimmed().isEmpty()) {
        parts.append(QStringLiteral("Provider=") + providerId_.trimmed());
    }
    for (const ConnectionPropertyValue& item : properties_.all()) {
        const QString value = item.Value.toString();
        // An unset property is left out altogether, not written as an empty value. With provider
        // X, Data Source a.db and Mode Read, the result is Provider=X;Data Source=a.db.
        if (value.isEmpty() || isInformative(item.Name)) {
            continue;
        }
        parts.append(item.Name + QLatin1Char('=') + quoted(value));
    }
    return parts.join(QLatin1Char(';'));
}

}  // namespace platform::dts
