/*
 * Builds the text of the catalogue queries that read a table's keys from SQL Server's system
 * tables and Oracle's user views. Nothing is run here: each function returns one statement, with
 * the names it is given put in through SqlText. For Oracle the reading takes two stages, a query
 * that lists constraints and then one that lists the columns behind a single name.
 */
#include "corvane/editors/source_key_statements.h"

#include "corvane/shared/config_queries.h"

// The where clause starts from the table's PK object, so a table without a primary key gives no
// rows in either mode. The left join keeps the columns outside the key, with a null Primaria; the
// inner join drops them.
QString SqlServerPrimaryKeyQuery(const QString& table, bool keyColumnsOnly) {
    const QString indexKeys = QStringLiteral(
        " SysIndexKeys on Syscolumns.colid = SysIndexKeys.colid  and "
        "SysIndexKeys.id = sysobjects.parent_obj and "
        "SysIndexKeys.indid=SysIndexes.indid ");
    return QStringLiteral(
               "Select Syscolumns.name,Syscolumns.IsNullable,Syscomments.text as "
               "DefaultV,SysIndexKeys.colid as Primaria from sysobjects ") +
           QStringLiteral(" inner join Syscolumns on sysobjects.parent_obj = Syscolumns.id ") +
           QStringLiteral(" left join Syscomments on Syscomments.id = Syscolumns.cdefault ") +
           QStringLiteral(
               " left join SysIndexes on sysobjects.parent_obj = SysIndexes.id and "
               "SysObjects.name = SysIndexes.name ") +
           (keyColumnsOnly ? QStringLiteral(" inner join") : QStringLiteral(" left join")) +
           indexKeys +
           QStringLiteral(
               " where  sysobjects.xtype='PK' and Sysobjects.parent_obj in (Select id "
               "from sysobjects where sysobjects.name = ") +
           SqlText(table) + u')';
}

// In SysForeignkeys fkeyid is the referencing table and rkeyid the referenced one, so filtering on
// o1 finds the keys this table holds, not those that point at it.
QString SqlServerForeignKeyQuery(const QString& table) {
    return QStringLiteral(
               " Select o1.id,o1.name as Tbl1,c1.name as col1,o2.id as id2,o2.name as "
               "Tbl2,c2.name as col2 from SysForeignkeys f ") +
           QStringLiteral(" inner join Sysobjects o1 on o1.id = f.fkeyid ") +
           QStringLiteral(" inner join Sysobjects o2 on o2.id = f.rkeyid ") +
           QStringLiteral(" inner join Syscolumns c1 on o1.id =c1.id and c1.colid = f.fkey ") +
           QStringLiteral(" inner join Syscolumns c2 on o2.id =c2.id and c2.colid = f.rkey ") +
           QStringLiteral(" where o1.id in (Select id from Sysobjects where name = ") +
           SqlText(table) + u')';
}

QString OracleConstraintQuery(const QString& table, const QString& constraintType) {
    // Oracle stores unquoted names in capitals, hence toUpper.
    return QStringLiteral("Select * from user_constraints where table_name = ") +
           SqlText(table.toUpper()) + QStringLiteral(" and constraint_type = ") +
           SqlText(constraintType);
}

// Only the table name is raised to capitals; the index name must arrive spelled as the catalogue
// stores it.
QString OracleIndexColumnsQuery(const QString& table, const QString& indexName) {
    return QStringLiteral("Select * from user_ind_columns where table_name = ") +
           SqlText(table.toUpper()) + QStringLiteral(" and index_name = ") + SqlText(indexName);
}

QString OracleConstraintColumnsQuery(const QString& table, const QString& constraintName) {
    return QStringLiteral("Select * from user_CONS_columns where table_name = ") +
           SqlText(table.toUpper()) + QStringLiteral(" and constraint_name = ") +
           SqlText(constraintName);
}
