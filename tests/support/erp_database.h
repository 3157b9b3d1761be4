/*
 * Keeps the whole content of a small test database as a list of SQL statements and replays that
 * list into a newly created file. The list is plain data, so it can be read or counted without
 * touching a disk. Building runs in one pass: create the file, open it, then send the statements
 * one by one, tables by one route and rows by another. The first failure ends the pass and its
 * reason is returned as text, so an empty result means the list ran to its end. Both functions are
 * inline, which lets several test sources include them.
 */
#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "platform/jet/database.h"
#include "platform/jet/ddl.h"

// A small ERP ("Business") database for the e-commerce tests and for trying the module runs
// by hand: the fifteen tables by which the program recognises an ERP database, with a few
// rows of customers, articles, prices, VAT codes and orders that carry accents, quotes,
// decimals, dates and Nulls. Written as an Access-like file (SQLite behind the Jet layer).

// The statements that build it, in order.
inline QStringList erpDatabaseStatements() {
    // A table's CREATE must come before its INSERTs. The INSERTs name no columns, so their values
    // follow the order of the CREATE, and a new column needs a value in each row of its table.
    // Neighbouring literals join into one statement until a comma, so a lost comma fuses two
    // statements. A doubled '' stores one quote: 'L''Òrto' becomes L'Òrto. Rows of different
    // tables agree by value only, as no foreign key is declared: web order 5001 is head
    // R/2026/A/101 with two rows in movord, 5002 is head 102 with one, and order 7 has a Null web
    // number and no rows.
    return {
        // Customers.
        "CREATE TABLE anagra (an_conto text(20) NOT NULL PRIMARY KEY, an_descr1 text(100), "
        "an_indir text(100), an_citta text(50), an_email text(100), an_pariva text(20), "
        "an_tipo text(1))",
        "INSERT INTO anagra VALUES ('C0001', 'Caffè dell''Àngelo S.r.l.', 'Via Roma 1', "
        "'Forlì', 'info@angelo.it', '01234567890', 'C')",
        "INSERT INTO anagra VALUES ('C0002', 'L''Òrto di Nicolò', 'Piazza Garibaldi, 7', "
        "'Cantù', NULL, '09876543210', 'C')",
        "INSERT INTO anagra VALUES ('C0003', 'Müller & Söhne GmbH', NULL, 'Bolzano', "
        "'ordini@mueller.example', NULL, 'C')",
        "INSERT INTO anagra VALUES ('F0001', 'Fornitore non pubblicato', NULL, NULL, NULL, "
        "NULL, 'F')",
        // Articles and their descriptions in other languages.
        "CREATE TABLE artico (ar_codart text(30) NOT NULL PRIMARY KEY, ar_descr text(100), "
        "ar_unmis text(10), ar_codiva text(10), ar_prezzo double, ar_ultagg datetime)",
        "INSERT INTO artico VALUES ('ESP-001', 'Caffè espresso \"Miscela d''oro\" 1 kg', 'kg', "
        "'22', 18.5, '2026-11-30 09:15:00')",
        "INSERT INTO artico VALUES ('TÈ-VERDE', 'Tè verde sfuso', 'hg', '10', 4.75, "
        "'2026-12-01 00:00:00')",
        "INSERT INTO artico VALUES ('ZUC-500', 'Zucchero di canna 500 g', 'pz', '10', 1.2, "
        "NULL)",
        "INSERT INTO artico VALUES ('TAZ-6', 'Tazzine (6 pezzi)', 'cf', '22', NULL, NULL)",
        "CREATE TABLE artval (av_codart text(30) NOT NULL, av_lingua text(5) NOT NULL, "
        "av_descr memo, PRIMARY KEY (av_codart, av_lingua))",
        "INSERT INTO artval VALUES ('ESP-001', 'en', 'Espresso coffee \"Golden blend\" 1 kg')",
        "INSERT INTO artval VALUES ('ESP-001', 'de', 'Espresso-Kaffee „Goldmischung“ 1 kg')",
        "INSERT INTO artval VALUES ('TÈ-VERDE', 'en', NULL)",
        // VAT codes among the ERP's general tables.
        "CREATE TABLE tabvari (tb_tipo text(10) NOT NULL, tb_codice text(10) NOT NULL, "
        "tb_descr text(100), tb_aliq double, PRIMARY KEY (tb_tipo, tb_codice))",
        "INSERT INTO tabvari VALUES ('IVA', '22', 'Aliquota ordinaria 22%', 22)",
        "INSERT INTO tabvari VALUES ('IVA', '10', 'Aliquota ridotta 10% (alimenti)', 10)",
        "INSERT INTO tabvari VALUES ('IVA', 'E15', 'Esente art. 15 - spese anticipate', 0)",
        "INSERT INTO tabvari VALUES ('ZONA', 'N', 'Nord', NULL)",
        // Price lists.
        "CREATE TABLE listini (lc_codart text(30) NOT NULL, lc_listino long NOT NULL, "
        "lc_prezzo double, lc_datagg datetime, PRIMARY KEY (lc_codart, lc_listino))",
        "INSERT INTO listini VALUES ('ESP-001', 1, 18.5, '2026-11-30 00:00:00')",
        "INSERT INTO listini VALUES ('ESP-001', 2, 16.65, '2026-11-30 00:00:00')",
        "INSERT INTO listini VALUES ('TÈ-VERDE', 1, 4.75, NULL)",
        // Order heads and rows; web orders carry their web number.
        "CREATE TABLE testord (td_tipork text(2) NOT NULL, td_anno long NOT NULL, td_serie "
        "text(2) NOT NULL, td_numord long NOT NULL, td_conto text(20), td_datord datetime, "
        "td_datcons datetime, td_codpag text(20), td_codagen text(20), td_listino long, "
        "td_note memo, td_scontp double, td_spese double, td_percspese double, td_completo "
        "short, td_valida short, td_webord long, PRIMARY KEY (td_tipork, td_anno, td_serie, "
        "td_numord))",
        "INSERT INTO testord VALUES ('R', 2026, 'A', 101, 'C0001', '2026-12-10 10:30:00', "
        "'2026-12-15 00:00:00', 'RB30', 'AG1', 1, 'Consegna al mattino, citofono \"Àngelo\"', "
        "5, 7.5, 0, 0, 1, 5001)",
        "INSERT INTO testord VALUES ('R', 2026, 'A', 102, 'C0002', '2026-12-11 16:05:00', "
        "NULL, NULL, NULL, 2, NULL, 0, 0, 0, 1, 1, 5002)",
        "INSERT INTO testord VALUES ('O', 2026, 'B', 7, 'C0003', '2026-12-12 08:00:00', NULL, "
        "'BB', NULL, 1, 'Ordine telefonico', 0, 0, 0, 0, 0, NULL)",
        "CREATE TABLE movord (mo_tipork text(2) NOT NULL, mo_anno long NOT NULL, mo_serie "
        "text(2) NOT NULL, mo_numord long NOT NULL, mo_riga long NOT NULL, mo_codart text(30), "
        "mo_prezzo double, mo_quant double, mo_unmis text(10), mo_scont1 double, mo_scont2 "
        "double, mo_scont3 double, mo_scont4 double, mo_scont5 double, mo_flevas short, "
        "mo_appr short, mo_flag2 long, mo_quaapp double, mo_quaeva double, mo_webord long, "
        "PRIMARY KEY (mo_tipork, mo_anno, mo_serie, mo_numord, mo_riga))",
        "INSERT INTO movord VALUES ('R', 2026, 'A', 101, 1, 'ESP-001', 18.5, 2, 'kg', 10, "
        "NULL, NULL, NULL, NULL, 0, 1, 0, 2, 0, 5001)",
        "INSERT INTO movord VALUES ('R', 2026, 'A', 101, 2, 'TÈ-VERDE', 4.75, 3.5, 'hg', "
        "NULL, NULL, NULL, NULL, NULL, 0, 1, 0, 3.5, 0, 5001)",
        "INSERT INTO movord VALUES ('R', 2026, 'A', 102, 1, 'ZUC-500', 1.2, 10, 'pz', 5, 2.5, "
        "NULL, NULL, NULL, 1, 1, 0, 10, 10, 5002)",
        // The other tables that mark the database as the ERP's.
        "CREATE TABLE tabling (tl_codice text(5) NOT NULL PRIMARY KEY, tl_descr text(50))",
        "INSERT INTO tabling VALUES ('it', 'Italiano')",
        "INSERT INTO tabling VALUES ('en', 'English')",
        "CREATE TABLE movmag (mm_id long NOT NULL PRIMARY KEY, mm_codart text(30), mm_quant "
        "double, mm_data datetime)",
        "CREATE TABLE testmag (tm_id long NOT NULL PRIMARY KEY, tm_data datetime, tm_causale "
        "text(10))",
        "CREATE TABLE artroot (rt_codice text(30) NOT NULL PRIMARY KEY, rt_descr text(100))",
        "CREATE TABLE artvar (va_codart text(30) NOT NULL, va_variante text(10) NOT NULL, "
        "PRIMARY KEY (va_codart, va_variante))",
        "CREATE TABLE valvari (vv_codice text(10) NOT NULL PRIMARY KEY, vv_descr text(50))",
        "CREATE TABLE sconti (sc_codice text(10) NOT NULL PRIMARY KEY, sc_perc double)",
        "INSERT INTO sconti VALUES ('S10', 10)",
        "CREATE TABLE tabpaga (tp_codice text(20) NOT NULL PRIMARY KEY, tp_descr text(100))",
        "INSERT INTO tabpaga VALUES ('RB30', 'Ri.Ba. 30 gg d.f.')",
        "INSERT INTO tabpaga VALUES ('BB', 'Bonifico bancario anticipato')",
    };
}

// Writes the ERP database to `path` (a new file). The reason when it fails, "" when done.
inline QString createErpDatabase(const QString& path) {
    // Shared by the create, open and DDL calls, which report through it. The row inserts do not
    // fill it; their reason comes from the query.
    QString error;
    // Creating gives only a yes or no and no handle, so the file is opened in a second step below.
    if (!platform::jet::createDatabase(path, &error)) {
        return error;
    }
    // `db` must outlive the loop, since the DDL calls and the query both work on its connection.
    platform::jet::Database db = platform::jet::Database::open(path, &error);
    if (!db.isOpen()) {
        return error;
    }
    // Bound to this connection explicitly, because a QSqlQuery made without one uses the
    // application's default connection. Declared after `db`, it is also destroyed before it, so no
    // query is left on a connection that is closing.
    QSqlQuery query(db.connection());
    // No transaction is opened here and nothing is removed on failure: if the fifth statement
    // fails, the file stays behind with the first four applied. A caller that wants to try again
    // needs a new path.
    for (const QString& statement : erpDatabaseStatements()) {
        // Tables through the Jet layer, so that their columns store values as Jet would.
        if (statement.startsWith(QStringLiteral("CREATE"))) {
            // The route is chosen by the statement's first letters, case included: "CREATE TABLE
            // anagra ..." comes here, while "create table" or a leading blank would send it to the
            // plain query below, past the Jet column types.
            if (!platform::jet::executeDdl(db.connection(), statement, &error)) {
                // The full statement goes before the reason, since a message about a column or a
                // type would not tell which of the many entries failed.
                return statement + QStringLiteral(": ") + error;
            }
        } else if (!query.exec(statement)) {
            // exec() leaves `error` untouched, so the text must be taken from the query itself,
            // before another statement replaces its last error.
            return statement + QStringLiteral(": ") + query.lastError().text();
        }
    }
    // A null QString, for which isEmpty() is true; callers test for that.
    return {};
}
