/*
 * Builds the data an order import test needs from plain SQL texts: the ERP file, the local side
 * that points to it, and web orders to import. createErpDatabase writes the file, while
 * createLocalOrderTables only stores its path inside a connection string and does not open it.
 * waitingOrderStatements runs nothing; it returns texts, so the caller picks the connection. The
 * two functions that run SQL stop at their first failed ASSERT, which returns from the helper
 * alone: the calling test goes on unless it checks for a fatal failure.
 */
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/ado/connection.h"
#include "platform/jet/database.h"

// The fixture ERP of the order import: articles A1 and B2, order heads and rows, and the
// link tables to the web orders.
inline void createErpDatabase(const QString& path) {
    // The result is ignored because on a first run there is no file to remove; a file left by an
    // earlier run must go so that the tables can be created anew.
    QFile::remove(path);
    ASSERT_TRUE(platform::jet::createDatabase(path));
    platform::ado::Connection erp;
    ASSERT_TRUE(erp.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path));
    // Only artico gets rows; heads, rows and links start empty. testord is keyed by tipork, anno,
    // serie and numord, and movord adds riga, so order R/2026/ab/1 can hold rows 1 and 2 but not
    // row 1 twice. The link tables have no key and accept a repeated link.
    for (const char* sql :
         {"Create table artico (codart text(30) not null primary key, descr text(50))",
          "Insert into artico values ('A1', 'Vite')", "Insert into artico values ('B2', 'Bullone')",
          "Create table testord (tipork text(1) not null, anno long not null, serie text(2) "
          "not null, numord long not null, conto text(20), datord datetime, listino long, "
          "codagen long, scopag double, flspinc text(1), datcons datetime, note memo, coddest "
          "long, confermato text(1), codpaga text(20), constraint pk primary key (tipork, "
          "anno, serie, numord))",
          "Create table movord (tipork text(1) not null, anno long not null, serie text(2) not "
          "null, numord long not null, riga long not null, codart text(30), quant double, "
          "perqta double, prezzo double, scont1 double, scont2 double, scont3 double, scont4 "
          "double, scont5 double, constraint pk primary key (tipork, anno, serie, numord, "
          "riga))",
          "Create table expWebOrders (tipork text(1), serie text(2), anno long, numOrd long, "
          "WebOrder long)",
          "Create table expWebOrdDetails (tipOrk text(1), serie text(2), anno long, numOrd "
          "long, riga long, webOrder long)"}) {
        ASSERT_TRUE(erp.Execute(QString::fromLatin1(sql))) << sql;
    }
}

// The local copies of the web order tables in the configuration database, and the orders
// sync whose data source is the ERP at `erpPath` (its confirmation mode `writeBack`).
inline void createLocalOrderTables(platform::ado::Connection& local, const QString& erpPath,
                                   int writeBack) {
    const QString erpConnection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + erpPath;
    // Group, source and specification go in this order because each names the one before: 'ERP'
    // belongs to 'Shop', and the orders specification reads from 'ERP'. The PRG_ tables must
    // already exist in `local` and the two order tables must not, so this runs once per database.
    for (const QString& sql :
         {QStringLiteral("Insert into PRG_Gruppi (ID_Gruppo) values ('Shop')"),
          QStringLiteral("Insert into PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) values "
                         "('ERP', 'Shop', '%1')")
              .arg(erpConnection),
          QStringLiteral("Insert into PRG_Specifiche (ID_Oggetto, ID_Oggettoa, COD_Fonte, "
                         "StringaSql, MaxRighe, Priorità, TypeS, WriteBack, GroupNr) values "
                         "('tbl_orders_heads', 'tbl_orders_heads', 'ERP', 'select 1', 0, 1, "
                         "1, %1, 'orders')")
              .arg(writeBack),
          QStringLiteral(
              "Create table tbl_orders_heads (SyncStatus text(1) not null, ordernumber long "
              "not null primary key, order_datetime datetime, anno long, serie text(2), "
              "tipork text(2), agent_code text(20), code_payment text(20), completed short, "
              "cust_code text(20), data_cons datetime, note memo, payc_discount double, "
              "price_list long, Validate short, coddest long, numord long default 0)"),
          QStringLiteral(
              "Create table tbl_orders_details (SyncStatus text(1) not null, ordernumber long "
              "not null, riga long not null, code text(30), price double, quantity double, "
              "unit text(10), discount1 double, discount2 double, discount3 double, discount4 "
              "double, discount5 double, numord long default 0, constraint pk primary key "
              "(ordernumber, riga))")}) {
        ASSERT_TRUE(local.Execute(sql))
            << sql.toStdString() << " " << local.LastError().toStdString();
    }
}

// The statements that make a waiting web order with one row per article, for the local
// copy or the web table alike.
inline QStringList waitingOrderStatements(int number, const QStringList& articles,
                                          const QString& validate = QStringLiteral("1")) {
    // Number 7 gives customer 'C7' and the note L'ordine 7, the doubled apostrophe being SQL's
    // escape for one. `validate` goes in without quotes, so it must be valid SQL as it stands,
    // such as 1 or Null.
    QStringList statements{
        QStringLiteral("Insert into tbl_orders_heads (SyncStatus, ordernumber, order_datetime, "
                       "anno, serie, tipork, agent_code, completed, cust_code, note, Validate, "
                       "numord) values ('W', %1, '2026-12-01 10:00:00', 2026, 'ab', 'R', "
                       "'99990005', 0, 'C%1', 'L''ordine %1', %2, 0)")
            .arg(number)
            .arg(validate)};
    int line = 0;
    for (const QString& article : articles) {
        ++line;
        // %2 stands twice, so the row number is also the quantity: A1 and B2 give row 1 with
        // quantity 1 and row 2 with quantity 2, both at price 2.5. Counting up also keeps the key
        // (ordernumber, riga) unique when an article is repeated.
        statements << QStringLiteral(
                          "Insert into tbl_orders_details (SyncStatus, ordernumber, "
                          "riga, code, price, quantity, numord) values ('W', %1, %2, "
                          "'%3', 2.5, %2, 0)")
                          .arg(number)
                          .arg(line)
                          .arg(article);
    }
    // The head comes first, then the rows in the order of `articles`; an empty list leaves the
    // head alone.
    return statements;
}
