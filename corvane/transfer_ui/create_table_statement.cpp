#include "corvane/transfer_ui/create_table_statement.h"

#include "corvane/model/stored_connection.h"
#include "corvane/shared/type_converters.h"

QString CreateTableStatement(const std::vector<platform::ado::ColumnDescription>& sourceColumns,
                             const clsConnections& destination) {
    const QString provider = destination.strType.toLower();
    const bool jet = provider == QLatin1String("microsoft.jet.oledb.4.0") ||
                     provider == QLatin1String("microsoft.jet.oledb.3.51");
    const bool sqlServer = provider == QLatin1String("sqloledb");
    // A server reached through ODBC gets MySQL's column types: the servers whose drivers
    // are installed here take them (MariaDB as they are).
    const bool odbc = provider == QLatin1String("msdasql");
    QString items;
    for (const auto& column : sourceColumns) {
        const AdoColumn field{column.name, static_cast<int>(column.type.type),
                              column.type.definedSize};
        QString name;
        QString size;
        QString item;
        if (jet) {
            item = QLatin1Char(' ') + destination.strLsep + column.name + destination.strRSep +
                   QLatin1Char(' ') + ConvertADOFieldToAccess(field, name, size);
        } else if (sqlServer) {
            item = destination.strLsep + column.name + destination.strRSep + QLatin1Char(' ') +
                   ConvertAdoFieldToSQLOLEDB(field, name, size);
        } else if (odbc) {
            const QString typed = PreparaCampoPerMySql(field);
            // " `name` TYPE": the type follows the quoted name.
            const QString type = typed.mid(column.name.size() + 4).trimmed();
            item = destination.strLsep + column.name + destination.strRSep + QLatin1Char(' ') +
                   type + QStringLiteral(" null");
        } else {
            continue;
        }
        if (!items.trimmed().isEmpty()) {
            items += QStringLiteral(", ");
        }
        items += item;
    }
    return QStringLiteral("Create table ??????? \r\n (") + items + QStringLiteral(" )");
}
