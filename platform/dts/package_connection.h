#pragma once

#include <QString>
#include <QVariant>
#include <vector>

#include "platform/ado/connection_string.h"

namespace platform::dts {

struct ConnectionPropertyValue {
    QString Name;
    QVariant Value;
};

// The provider's properties of a package connection, in a fixed order: the ones every
// provider has here, then any other set by name.
class ConnectionProperties {
  public:
    ConnectionProperties();
    int Count() const { return static_cast<int>(items_.size()); }
    // By position from 1, or by name (letter case ignored); a name not yet there is added.
    ConnectionPropertyValue& Item(int index);
    ConnectionPropertyValue& Item(const QString& name);
    // nullptr when there is none of that name.
    const ConnectionPropertyValue* Find(const QString& name) const;
    const std::vector<ConnectionPropertyValue>& all() const { return items_; }

  private:
    std::vector<ConnectionPropertyValue> items_;
};

// A connection of a package: a provider and its properties, opened through the ADO layer
// when a task needs it. Data Source, Initial Catalog, User ID and Password are the
// properties of those names.
class PackageConnection {
  public:
    explicit PackageConnection(QString providerId) : providerId_(std::move(providerId)) {}

    const QString& ProviderID() const { return providerId_; }
    void setProviderID(const QString& providerId) { providerId_ = providerId; }
    ConnectionProperties& Properties() { return properties_; }
    const ConnectionProperties& Properties() const { return properties_; }

    QString Name;
    int ID = 0;
    bool Reusable = false;
    bool ConnectImmediate = false;
    int ConnectionTimeout = 60;
    bool UseTrustedConnection = false;
    bool UseDSL = false;

    void setDataSource(const QString& value);
    QString DataSource() const;
    void setCatalog(const QString& value);
    QString Catalog() const;
    void setUserID(const QString& value);
    QString UserID() const;
    void setPassword(const QString& value);

    // Gives every property of this connection the value of the same name in `from` (an
    // open connection's string), leaving the others as they are.
    void CopyPropertiesFrom(const ado::ConnectionString& from);

    // The ADO connection string that opens it: the provider, then every property that
    // reaches the database (the informative ones, such as the application name, stay out).
    QString AdoConnectionString() const;

  private:
    QString providerId_;
    ConnectionProperties properties_;
};

}  // namespace platform::dts
