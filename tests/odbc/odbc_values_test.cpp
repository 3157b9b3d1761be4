#include "tests/odbc/odbc_sync_test.h"

// Values through every ODBC driver installed here, both ways: the source's values exported to
// the local copy and the web, the web's changes written back into the source. Run under the
// Italian locale (where "," is the decimal separator of the C library) and under C.
namespace {

const char* const kColumns[] = {"codice", "nome", "prezzo", "costo", "peso", "giorno", "qta"};

// A value as the checks compare it: numbers through Qt's own (locale-free) conversion, so
// "12.340" and "12.34" agree; dates to the second; Null as "~".
QString normalValue(const QVariant& value, int column) {
    if (value.isNull()) {
        return QStringLiteral("~");
    }
    const QString text = value.toString().trimmed();
    if (column >= 2 && column <= 4) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QString::number(number, 'g', 15) : QStringLiteral("not a number: ") + text;
    }
    if (column == 5) {
        if (value.typeId() == QMetaType::QDateTime) {
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        return text.left(19).replace(u'T', u' ');
    }
    return text;
}

class OdbcValues : public OdbcSyncTest, public ::testing::WithParamInterface<OdbcSource> {
  protected:
    void SetUp() override {
        setUpSiteAndWriteBack(QStringLiteral("odbc_") + runTag());
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(makeSourceDatabase());
    }

    const OdbcSource& odbc() const { return GetParam(); }

    // An empty database of the driver's server, open in source_; its connection string is
    // kept for the data source.
    void makeSourceDatabase() {
        ASSERT_NO_FATAL_FAILURE(openSourceDatabase(odbc(), QStringLiteral("sync")));
        QStringList definitions;
        for (int c = 0; c < 7; ++c) {
            definitions.append(QLatin1String(kColumns[c]) + u' ' + QLatin1String(odbc().types[c]));
        }
        sourceExec(QStringLiteral("CREATE TABLE articoli (") + definitions.join(u", ") + u')');
        sourceExec(QStringLiteral(
            "INSERT INTO articoli VALUES "
            "('K1', 'Caffè \"forte\" l''è €', 12.34, 1234.5678, 0.1, '2021-12-31 23:59:58', 7), "
            "('K2', 'Tè', -0.05, 99999999.9999, 1234567.125, '1999-01-02 03:04:05', -3), "
            "('K3', NULL, NULL, NULL, NULL, NULL, NULL)"));
    }

    // The sync "Articoli" of the whole table through the data source, with automatic
    // write-back, after its first run.
    void addSyncAndRun() {
        ASSERT_NO_FATAL_FAILURE(addArticoliSync(odbc()));
        ASSERT_TRUE(run()) << ui_.log.toStdString();
    }

    // Key -> "nome|prezzo|costo|peso|giorno|qta" from a query of the seven columns.
    static QMap<QString, QString> rowsOf(QSqlQuery& q) {
        QMap<QString, QString> rows;
        while (q.next()) {
            QStringList values;
            for (int c = 1; c < 7; ++c) {
                values.append(normalValue(q.value(c), c));
            }
            rows.insert(q.value(0).toString(), values.join(u'|'));
        }
        return rows;
    }

    // The source's rows as its database writes them as text.
    QMap<QString, QString> sourceRows() {
        QStringList terms;
        for (const char* column : kColumns) {
            terms.append(QString::fromLatin1(odbc().asText).arg(QLatin1String(column)));
        }
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT ") + terms.join(u", ") +
                           QStringLiteral(" FROM articoli")))
            << q.lastError().text().toStdString();
        return rowsOf(q);
    }

    QMap<QString, QString> copyRows(const QSqlDatabase& db) {
        QStringList columns;
        for (const char* column : kColumns) {
            columns.append(QLatin1String(column));
        }
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT ") + columns.join(u", ") +
                           QStringLiteral(" FROM Articoli")))
            << q.lastError().text().toStdString();
        return rowsOf(q);
    }
    QMap<QString, QString> localCopyRows() { return copyRows(gcnnLocale->Database()); }
    QMap<QString, QString> webTableRows() {
        return copyRows(QSqlDatabase::database(webConnection_));
    }
};

const QMap<QString, QString> kSourceRows{
    {"K1", "Caffè \"forte\" l'è €|12.34|1234.5678|0.1|2021-12-31 23:59:58|7"},
    {"K2", "Tè|-0.05|99999999.9999|1234567.125|1999-01-02 03:04:05|-3"},
    {"K3", "~|~|~|~|~|~"},
};

TEST_P(OdbcValues, TheSourcesValuesArriveExactInTheLocalCopyAndOnTheWeb) {
    ASSERT_EQ(sourceRows(), kSourceRows);
    ASSERT_NO_FATAL_FAILURE(addSyncAndRun());
    EXPECT_EQ(localCopyRows(), kSourceRows);
    EXPECT_EQ(webTableRows(), kSourceRows);
}

// Texts with several accented letters, which one driver miscounts when it reads them as
// wide characters, reach the local copy and the web whole.
TEST_P(OdbcValues, TextsWithSeveralAccentedLettersArriveWhole) {
    const QStringList texts{QStringLiteral("CAFFÈ L'\"AROMA\" ÀÈÌÒÙ-1"),
                            QStringLiteral("àèìòùÀÈÌÒÙ€-12"), QStringLiteral("ÀÈ-1"),
                            QStringLiteral("ÀÈÌÒÙ").repeated(9) + QStringLiteral("-7")};
    QMap<QString, QString> expected;
    for (int i = 0; i < texts.size(); ++i) {
        const QString key = QStringLiteral("T") + QString::number(i);
        QString literal = texts[i];
        sourceExec(QStringLiteral("INSERT INTO articoli (codice, nome) VALUES ('%1', '%2')")
                       .arg(key, literal.replace(u'\'', QStringLiteral("''"))));
        expected.insert(key, texts[i] + QStringLiteral("|~|~|~|~|~"));
    }
    ASSERT_NO_FATAL_FAILURE(addSyncAndRun());
    for (const char* key : {"K1", "K2", "K3"}) {
        expected.insert(QLatin1String(key), kSourceRows.value(QLatin1String(key)));
    }
    EXPECT_EQ(localCopyRows(), expected);
    EXPECT_EQ(webTableRows(), expected);
}

TEST_P(OdbcValues, TheWebsChangesArriveExactInTheSource) {
    ASSERT_NO_FATAL_FAILURE(addSyncAndRun());
    web("SET NAMES utf8mb4");
    web("UPDATE Articoli SET SyncStatus = 'V', nome = 'O''Brien é', prezzo = 98.76, "
        "costo = 0.0001, peso = 2.5, giorno = '2001-02-03 04:05:06', qta = -12 "
        "WHERE codice = 'K1'");
    web("UPDATE Articoli SET SyncStatus = 'V', prezzo = 7.1, costo = 12345678.9012, "
        "peso = -0.25, qta = 0 WHERE codice = 'K3'");
    web("INSERT INTO Articoli (SyncStatus, codice, nome, prezzo, costo, peso, giorno, qta) "
        "VALUES ('B', 'W1', 'dal web €', 0.99, 1.5, 3.75, '1999-12-31 13:14:15', 42)");
    web("UPDATE Articoli SET SyncStatus = 'E' WHERE codice = 'K2'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QMap<QString, QString> expected{
        {"K1", "O'Brien é|98.76|0.0001|2.5|2001-02-03 04:05:06|-12"},
        {"K3", "~|7.1|12345678.9012|-0.25|~|0"},
        {"W1", "dal web €|0.99|1.5|3.75|1999-12-31 13:14:15|42"},
    };
    EXPECT_EQ(sourceRows(), expected) << ui_.log.toStdString();
    EXPECT_EQ(localCopyRows(), expected);
    QSqlQuery states(QSqlDatabase::database(webConnection_));
    ASSERT_TRUE(states.exec(QStringLiteral("SELECT group_concat(SyncStatus) FROM Articoli")));
    ASSERT_TRUE(states.next());
    EXPECT_EQ(states.value(0).toString(), QStringLiteral("S,S,S"));
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, OdbcValues, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<OdbcSource>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
