#include <QRegularExpression>

#include "tests/engine/end_to_end/sync_fixture.h"

// Source rows whose keys the web cannot take as rows of their own are left out of the run
// and named in the log, each list under its own heading.
namespace {

class KeysLeftOut : public EndToEndTest {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_left_out"), QStringLiteral("v5")); }

    // A source table Articoli holding `keys`, each with the name "nome <key>", synced on
    // Codice.
    void makeSourceOf(const QStringList& keys) {
        const QString path = createSource(QStringLiteral("collation"));
        sourceExec(QStringLiteral(
            "CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), Nota memo, "
            "Prezzo double, Giorno datetime, Qta long)"));
        for (const QString& k : keys) {
            insert(k);
        }
        addSync(path, QStringList{QStringLiteral("Codice")});
    }
    void insert(const QString& key) {
        sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('%1', '%2', 1)")
                       .arg(key, name(key)));
    }
    static QString name(const QString& key) { return QStringLiteral("nome ") + key; }

    // The log's entries: each a first line and its later lines, which stand indented.
    struct Entry {
        QString first;
        QStringList later;
        qsizetype textAt = 0;  // where the text starts after the stamp
    };
    QList<Entry> entries() const {
        QList<Entry> out;
        for (const QString& line : ui_.log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (line.startsWith(u' ') && !out.isEmpty()) {
                out.last().later.append(line);
            } else {
                const qsizetype stamp = line.indexOf(QStringLiteral(" - "));
                out.append({line, {}, stamp < 0 ? 0 : stamp + 3});
            }
        }
        return out;
    }
    // The keys an entry whose first line holds `heading` lists, each as "Codice = key;".
    QStringList listedUnder(const QString& heading) const {
        QStringList keys;
        for (const Entry& e : entries()) {
            if (!e.first.contains(heading)) {
                continue;
            }
            for (const QString& line : e.later) {
                EXPECT_EQ(line.indexOf(QRegularExpression(QStringLiteral("\\S"))), e.textAt)
                    << line.toStdString();
                keys.append(line.trimmed());
            }
        }
        return keys;
    }
    static QString listed(const QString& key) { return QStringLiteral("Codice = ") + key + u';'; }

    // Every source key is its own web row with its own values, or is named under the
    // duplicates' heading and has no row in the local copy.
    void expectOwnRowOrNamed(const QStringList& own, const QStringList& named) {
        const QMap<QString, QString> web = webRows();
        const QMap<QString, QString> local = localRows();
        const QStringList duplicates = listedUnder(QStringLiteral("valori duplicati"));
        for (const QString& k : own) {
            SCOPED_TRACE(k.toStdString());
            EXPECT_EQ(web.value(k).section(u'|', 0, 1), QStringLiteral("S|") + name(k));
            EXPECT_EQ(local.value(k).section(u'|', 0, 1), QStringLiteral("S|") + name(k));
            EXPECT_FALSE(duplicates.contains(listed(k)));
        }
        for (const QString& k : named) {
            SCOPED_TRACE(k.toStdString());
            EXPECT_EQ(duplicates.count(listed(k)), 1) << ui_.log.toStdString();
            EXPECT_FALSE(local.contains(k));
        }
        EXPECT_EQ(web.size(), own.size());
        EXPECT_EQ(local.size(), own.size());
    }
};

TEST_F(KeysLeftOut, EachListOfRowsLeftOutFollowsItsOwnHeadingIndented) {
    makeSourceOf({QStringLiteral("K1"), QStringLiteral("k2"), QStringLiteral("K2 ")});
    // Longer than the web's CHAR(10) key column holds.
    insert(QStringLiteral("K123456789AB"));
    insert(QStringLiteral("K123456789ABC"));
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "unattended" : "interactive");
        gblnSilentMode = silent;
        ui_.log.clear();
        const bool ran = run();
        gblnSilentMode = false;
        ASSERT_TRUE(ran) << ui_.log.toStdString();
        EXPECT_EQ(listedUnder(QStringLiteral("valori duplicati")),
                  (QStringList{listed(QStringLiteral("K2 ")), listed(QStringLiteral("k2"))}))
            << ui_.log.toStdString();
        EXPECT_EQ(listedUnder(QStringLiteral("più lunga")),
                  (QStringList{listed(QStringLiteral("K123456789AB")),
                               listed(QStringLiteral("K123456789ABC"))}))
            << ui_.log.toStdString();
    }
}

}  // namespace
