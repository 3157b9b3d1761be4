#pragma once

#include <QList>
#include <QString>

// The default values a web-product sync gives columns of its source: SQL expressions that
// the write-back puts into a column in place of a value from the web. Kept in
// PRG_SoloPrelievo, one row per column; an empty value means "no default".
class DefaultValues {
  public:
    struct Field {
        QString name;
        QString value;
    };

    // Reads the rows of `syncId` in their stored order. False (after a message) when they
    // cannot be read; such an object refuses to save, so a partial list never replaces the
    // stored one.
    bool load(const QString& syncId);
    // Whether the sync's write-back waits for its user to save these values: the program
    // made their table again, and the values it held are gone.
    bool awaitsReview() const { return awaitsReview_; }
    // The fields in order; names compare without regard to letter case.
    const QList<Field>& fields() const { return fields_; }
    void clear() { fields_.clear(); }
    // Adds a field or, when present, changes its value.
    void set(const QString& name, const QString& value);
    bool hasDefault(const QString& name) const;
    // Whether any field has a value.
    bool anyDefault() const;
    // Replaces the sync's rows by one row per field, in one transaction. False (after a
    // message) on failure; the stored rows then stay as they were. `reviewed`: the user
    // saved them in the editor, so a write-back that waited for that look resumes.
    bool save(bool reviewed = false);

  private:
    QString syncId_;
    bool loaded_ = false;
    bool awaitsReview_ = false;
    QList<Field> fields_;
};

// The ADO type families a default value is checked against.
enum class DefaultValueKind { Number, Date, Boolean, Other };

// The family of an ADO type number.
DefaultValueKind DefaultValueKindOf(int adoType);

// The family of a column's generic type word (Long, Double, DateTime, Boolean, Text, ...).
DefaultValueKind DefaultValueKindOfType(const QString& genericType);

// Why `value` cannot be the default of a column of kind `kind` (the operator's message), or
// empty when it can. An empty value (no default) always can. Numbers are SQL literals (an optional
// sign, digits and a decimal point), whatever the regional settings: the value goes into SQL as
// written. Dates stand between their delimiters (' or #) as day/month/year or year-month-day;
// Booleans are -1 or 0.
QString CheckDefaultValue(DefaultValueKind kind, const QString& value);

// Takes the default away from `column` of `syncId` (a column the web feeds has none); the
// other defaults stay. False (after a message) when they cannot be read or saved.
bool ClearDefaultValue(const QString& syncId, const QString& column);
