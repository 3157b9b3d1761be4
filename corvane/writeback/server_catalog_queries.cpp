/*
 * Builds the text of the SQL Server catalog queries that tell the write-back what columns, keys
 * and rules a source table has. Nothing is sent from here: a caller gets one statement as a string
 * and runs it in a session of its own. The table is found by its name in sysobjects, and its id
 * leads to the rows that describe it. The check code reads the result cells by column name or
 * alias, so an alias changed here must change there too.
 */
#include "corvane/writeback/server_catalog_queries.h"

namespace {

// Both column queries join each column's default text and its place in the table's key.
QString defaultAndKeyJoins() {
    // Left joins keep a column that has no default or lies outside the key; the missing side comes
    // back as Null. The fragment needs sysobjects and Syscolumns to be in the query before it. Its
    // key part matches when the sysobjects row is the key constraint, whose parent_obj is the
    // table and whose name is also that of its index.
    return QStringLiteral(" left join Syscomments on Syscomments.id = Syscolumns.cdefault ") +
           QStringLiteral(
               " left join SysIndexes on sysobjects.parent_obj = SysIndexes.id and "
               "SysObjects.name = SysIndexes.name ") +
           QStringLiteral(
               " left join SysIndexKeys on Syscolumns.colid = SysIndexKeys.colid  and "
               "SysIndexKeys.id = sysobjects.parent_obj and "
               "SysIndexKeys.indid=SysIndexes.indid ");
}

}  // namespace

QString ServerColumnQuery(const QString& table) {
    return QStringLiteral(
               " Select "
               "Syscolumns.name,Syscolumns.IsNullable,Syscolumns.xtype,Syscolumns.length, ") +
           QStringLiteral(" Syscolumns.xprec,Syscolumns.xScale,Syscomments.text as DefaultV, ") +
           QStringLiteral(" SysIndexKeys.colid as Primara from sysobjects ") +
           QStringLiteral(" inner join Syscolumns on sysobjects.id = Syscolumns.id ") +
           defaultAndKeyJoins() + QStringLiteral(" where  Sysobjects.name = '") + table +
           QStringLiteral("' ") + QStringLiteral(" order by Syscolumns.name ");
}

QString ServerKeyQuery(const QString& table, KeyQueryForm form) {
    const bool condition = form == KeyQueryForm::KeyCondition;
    QString name = table;
    if (condition) {
        name.replace(QLatin1Char('\''), QStringLiteral("''"));
    }
    // The sysobjects row is the primary-key constraint here, not the table, so the columns are
    // reached through parent_obj. A table without such a constraint gives no rows.
    return QStringLiteral(
               "Select Syscolumns.name,Syscolumns.IsNullable,Syscomments.text as "
               "DefaultV,SysIndexKeys.colid as ") +
           (condition ? QStringLiteral("Primaria") : QStringLiteral("Primara")) +
           QStringLiteral(" from sysobjects ") +
           QStringLiteral(" inner join Syscolumns on sysobjects.parent_obj = Syscolumns.id ") +
           defaultAndKeyJoins() +
           QStringLiteral(
               " where  sysobjects.xtype='PK' and Sysobjects.parent_obj in (Select id "
               "from sysobjects where sysobjects.name = '") +
           name + (condition ? QStringLiteral("')") : QStringLiteral("') "));
}

QString CheckConstraintQuery(const QString& table) {
    return QStringLiteral("Select SysComments.text from Syscomments inner join SysObjects on ") +
           QStringLiteral(" SysComments.id = Sysobjects.id and Sysobjects.xtype = 'C' ") +
           QStringLiteral(
               "and Sysobjects.Parent_Obj in (Select b.id from Sysobjects b where "
               "b.name ='") +
           table + QStringLiteral("')");
}

QString ForeignKeyQuery(const QString& table) {
    // o1 is the referencing table and o2 the referenced one. A column number is unique only within
    // its table, so c1 and c2 are matched on id as well as colid.
    return QStringLiteral(
               "Select o1.id,o1.name as oPadre,c1.name as colPadre,o2.id,o2.name as "
               "oFigli,c2.name as colFigli from SysForeignkeys f ") +
           QStringLiteral(" inner join Sysobjects o1 on o1.id = f.fkeyid ") +
           QStringLiteral(" inner join Sysobjects o2 on o2.id = f.rkeyid ") +
           QStringLiteral(" inner join Syscolumns c1 on o1.id =c1.id and c1.colid = f.fkey ") +
           QStringLiteral(" inner join Syscolumns c2 on o2.id =c2.id and c2.colid = f.rkey ") +
           QStringLiteral(" where o1.id in (Select id from Sysobjects where name = '") + table +
           QStringLiteral("') ");
}

QString UniqueIndexQuery(const QString& table) {
    QString name = table;
    // A doubled quote stays inside the SQL literal: dell'anno is sent as dell''anno.
    name.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The reader starts a new index whenever IndexName changes, so the rows of one index must stay
    // together, in keyno order. IsPrimary is the masked bit itself, 2048 or 0: test it against
    // zero, not against 1.
    return QStringLiteral(
               "Select SysIndexes.name as IndexName,SysIndexes.indid,(SysIndexes.status & 2048) "
               "as IsPrimary,Syscolumns.name,SysIndexKeys.keyno from SysIndexes ") +
           QStringLiteral(
               " inner join SysIndexKeys on SysIndexKeys.id = SysIndexes.id and "
               "SysIndexKeys.indid = SysIndexes.indid ") +
           QStringLiteral(
               " inner join Syscolumns on Syscolumns.id = SysIndexKeys.id and "
               "Syscolumns.colid = SysIndexKeys.colid ") +
           QStringLiteral(
               " where (SysIndexes.status & 2) <> 0 and SysIndexes.indid between 1 and 254 and "
               "SysIndexes.id in (Select id from sysobjects where sysobjects.name = '") +
           name + QStringLiteral("') order by SysIndexes.indid,SysIndexKeys.keyno");
}
