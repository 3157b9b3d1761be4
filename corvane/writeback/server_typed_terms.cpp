/*
 * Writes the SQL text for one column of a select list or assignment, choosing between the bare
 * bracketed name and a cast according to the source column's type and size. Both public functions
 * go through the same builder; they differ in the name the column is read under and in whether the
 * long text types count as texts.
 */
#include "corvane/writeback/server_typed_terms.h"

using platform::ado::DataType;

namespace {

// The cast name of a text type; empty for the long texts, which have none.
QString castName(DataType type) {
    // The empty result is also a signal: isText takes it to mean no ordinary text, and term that
    // there is no sized type to cast to.
    switch (type) {
        case platform::ado::adBSTR:
        case platform::ado::adVarWChar:
            return QStringLiteral("nvarchar");
        case platform::ado::adChar:
            return QStringLiteral("Char");
        case platform::ado::adWChar:
            return QStringLiteral("NChar");
        case platform::ado::adVarChar:
            return QStringLiteral("VarChar");
        default:
            return {};
    }
}

bool isText(DataType type, bool withLongTexts) {
    if (!castName(type).isEmpty()) {
        return true;
    }
    return withLongTexts &&
           (type == platform::ado::adLongVarChar || type == platform::ado::adLongVarWChar);
}

// With qualifier "t" and toNormalSize, an adVarWChar column Note of size 400 gives "Cast(t.[Note]
// As nvarchar(400)) as [Note]", and one of size 50 gives "t.[Note] as [Note]".
QString term(const SourceFieldType& field, const QString& name, const QString& sourceName,
             bool toNormalSize, bool withoutAs, const QString& qualifier, bool withLongTexts) {
    const QString plain =
        (qualifier.isEmpty() ? QStringLiteral("[") : qualifier + QStringLiteral(".[")) + name +
        QLatin1Char(']');
    // Leaves before the alias is added, so a number or date keeps the name it is read under,
    // whatever withoutAs says.
    if (!isText(field.type, withLongTexts)) {
        return plain;
    }
    QString result = plain;
    // Size 255 still passes without a cast and 256 does not; 0 is treated as long.
    if (field.definedSize > 255 || field.definedSize == 0) {
        if (!toNormalSize) {
            // With toNormalSize, a type that has no cast name falls through both branches and
            // keeps its plain name.
            result = QStringLiteral("Cast([") + name + QStringLiteral("] As Text)");
        } else if (!castName(field.type).isEmpty()) {
            const QString prefix =
                qualifier.trimmed().isEmpty() ? qualifier : qualifier + QLatin1Char('.');
            result = QStringLiteral("Cast(") + prefix + QLatin1Char('[') + name +
                     QStringLiteral("] As ") + castName(field.type) + QLatin1Char('(') +
                     QString::number(field.definedSize) + QStringLiteral("))");
        }
    }
    if (!withoutAs) {
        result += QStringLiteral(" as [") + sourceName + QLatin1Char(']');
    }
    return result;
}

}  // namespace

QString ReturnTransf(const SourceFieldType& field, const QString& sourceName, bool toNormalSize,
                     bool withoutAs, const QString& qualifier) {
    return term(field, sourceName, sourceName, toNormalSize, withoutAs, qualifier, false);
}

QString ReturnTransf2(const SourceFieldType& field, const QString& webName,
                      const QString& sourceName, bool toNormalSize, bool withoutAs,
                      const QString& qualifier) {
    return term(field, webName, sourceName, toNormalSize, withoutAs, qualifier, true);
}
