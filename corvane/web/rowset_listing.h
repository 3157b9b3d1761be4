#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// A recordset read from the ADO XML persistence format, the form in which the site lists a
// web folder: a schema of named fields (`s:AttributeType` in `s:Schema`) and one `z:row`
// element per row in `rs:data`, each value an attribute of the row (a missing attribute
// is Null).
class WebListing {
  public:
    // Reads `xml`; false (and an empty listing) when it is not such a rowset. `error`
    // says why.
    bool read(const QByteArray& xml, QString* error = nullptr);

    const QStringList& fields() const { return fields_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The value of `field` (compared without regard to letter case) in `row`; nullopt
    // for Null and for an unknown field.
    std::optional<QString> value(int row, const QString& field) const;
    // The declared data type of a field ("string", "int", "dateTime", ...), "" if none.
    QString fieldType(const QString& field) const;

  private:
    int fieldIndex(const QString& field) const;

    QStringList fields_;
    QStringList types_;
    QVector<QVector<std::optional<QString>>> rows_;
};
