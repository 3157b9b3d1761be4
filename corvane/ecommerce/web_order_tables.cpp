/*
 * Creates the web order tables without asking which database engine it is talking to.
 * CreateWebOrdersTables reads the source's connection data from the configuration database, opens
 * the ERP database with it and sends every statement of both dialects in turn.
 */
#include "corvane/ecommerce/web_order_tables.h"

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

// The web order number is part of both keys, so one ERP order can be recorded for several web
// orders. Neither table refers to the other, so one can be created without the other.
QStringList WebOrdersTableStatements() {
    return {
        QStringLiteral(
            "CREATE TABLE [expWebOrders] ( [tipork] [char] (2) NOT NULL ,[serie] [char] (2) NOT "
            "NULL , [anno] [int] NOT NULL , [numOrd] [int] NOT NULL , [WebOrder] [numeric](18, 0) "
            "NOT NULL , CONSTRAINT [PK_expWebOrders] PRIMARY KEY "
            "CLUSTERED([tipork],[serie],[anno],[numOrd],[WebOrder]) ON [PRIMARY]) ON [PRIMARY]"),
        QStringLiteral(
            "CREATE TABLE [expWebOrders] ( [tipork] text (2) NOT NULL ,serie text (2) NOT NULL "
            ",anno int NOT NULL ,[numOrd] int NOT NULL ,[WebOrder] int NOT NULL , CONSTRAINT "
            "[PK_expWebOrders] PRIMARY KEY ([tipork],[serie],[anno],[numOrd],[WebOrder])) "),
        QStringLiteral(
            "CREATE TABLE [expWebOrdDetails] ( [tipOrk] [char] (2) NOT NULL ,[serie] [char] (2) "
            "NOT NULL , [numOrd] [int] NOT NULL , [anno] [int] NOT NULL , [riga] [int] NOT NULL "
            ",[webOrder] [numeric](18, 0) NOT NULL ,CONSTRAINT [PK_expWebOrdDetails] PRIMARY KEY "
            "CLUSTERED ([tipOrk],[serie],[numOrd],[anno],[riga],[WebOrder]) ON [PRIMARY]) ON "
            "[PRIMARY]"),
        QStringLiteral(
            "CREATE TABLE [expWebOrdDetails] ( [tipOrk] text (2) NOT NULL ,[serie] text  (2) NOT "
            "NULL ,[numOrd] int NOT NULL ,[anno] int NOT NULL ,[riga] int NOT NULL ,[webOrder] "
            "int NOT NULL, CONSTRAINT [PK_expWebOrdDetails] PRIMARY KEY  "
            "([tipOrk],[serie],[numOrd],[anno],[riga],[WebOrder]))"),
    };
}

bool CreateWebOrdersTables(const QString& source) {
    if (gcnnLocale == nullptr) {
        return false;
    }
    QString connectionString;
    QString user;
    QString password;
    {
        // The inner scope closes the recordset once the three texts are copied, before the ERP
        // connection is opened.
        platform::ado::Recordset rst;
        // A source that is not listed leaves the recordset at its end and gives false, just as a
        // failed query does.
        if (!rst.Open(QStringLiteral("Select * from PRG_Fonti where id_Fonte = ") + SqlText(source),
                      *gcnnLocale) ||
            rst.Eof()) {
            return false;
        }
        connectionString = rst.Value(QStringLiteral("stringa")).toString();
        user = rst.Value(QStringLiteral("Utente")).toString();
        password = rst.Value(QStringLiteral("Pass")).toString();
    }
    platform::ado::Connection erp;
    if (!erp.Open(connectionString, user, password)) {
        return false;
    }
    // The results are deliberately not looked at, since at least one statement of each pair is
    // bound to fail. On a second run all of them fail and the function still returns true.
    for (const QString& statement : WebOrdersTableStatements()) {
        erp.Execute(statement);
    }
    return true;
}
