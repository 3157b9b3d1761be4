/*
 * Checks how Nulls in a staging table are replaced before a send, by running CheckNulls against a
 * database file and by comparing generated SQL Server statements as text. The fixture creates a
 * destination table with NOT NULL columns and a looser staging table beside it, then points the
 * profile's destination at that same file. Each fixture test changes the provider, the side or the
 * table name, calls CheckNulls and reads the staging rows back. Messages are gathered in a
 * recording interface, so a test can also tell whether anything was reported.
 */
#include <gtest/gtest.h>

#include "corvane/transfer/check_nulls.h"
#include "corvane/transfer/transfer_profile.h"
#include "platform/ado/ado_types.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_ui.h"
#include "tests/transfer/profile_fixture.h"

// Before a set-based send, the Nulls of the staging table in the side's NOT NULL columns are
// filled so that the send does not fail on them.
namespace {

constexpr char kStaging[] = "TMP__TMP__TMP__TMP";

class NullFilling : public testing::Test {
  protected:
    void SetUp() override {
        connect_ = NewJetFile(QStringLiteral("null_filling.db"));
        ASSERT_TRUE(side_.Open(connect_));
        // There is one NOT NULL column for each kind of value to fill; `libero` is the exception
        // that accepts Nulls.
        exec(
            "CREATE TABLE [prodotti listino] (cod long NOT NULL, prezzo double NOT NULL, "
            "attivo bit NOT NULL, foto longbinary NOT NULL, nome text(50) NOT NULL, "
            "note memo NOT NULL, nato datetime NOT NULL, libero text(20), solo text(5) NOT NULL)");
        // The staging table has every column but `solo`, all of them open to Nulls.
        exec(QStringLiteral("CREATE TABLE [%1] (cod long, prezzo double, attivo bit, foto "
                            "longbinary, nome text(50), note memo, nato datetime, libero text(20))")
                 .arg(QLatin1String(kStaging)));
        // The first row is Null throughout; the second has a Null only in `foto`, so it shows that
        // filling works value by value and not by whole rows.
        exec(QStringLiteral("INSERT INTO [%1] VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                            "NULL), (7, 1.5, 1, NULL, 'x', 'y', '2001-02-03 04:05:06', 'z')")
                 .arg(QLatin1String(kStaging)));
        profile_.TMP = QLatin1String(kStaging);
        profile_.strTableDest = QStringLiteral("prodotti listino");
        // CheckNulls gets the same connection string that side_ opened, so what it writes can be
        // read back through side_.
        profile_.conD.strConnect = connect_;
        profile_.conD.strType = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    }

    void exec(const QString& sql) {
        // A failed assertion here returns from exec only; the caller goes on to its next
        // statement.
        ASSERT_TRUE(side_.Execute(sql))
            << sql.toStdString() << ": " << side_.LastError().toStdString();
    }
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }

    QStringList stagingRows() {
        // Ordering by rowid keeps the rows as inserted, the all-Null one first, even after `cod`
        // has been filled.
        return Lines(side_, QStringLiteral("SELECT cod, prezzo, attivo, foto, nome, note, nato, "
                                           "libero FROM [%1] ORDER BY rowid")
                                .arg(QLatin1String(kStaging)));
    }

    QString connect_;
    platform::ado::Connection side_;
    clsGeneralData profile_;
    RecordingUi ui_;
    // Declared after ui_, which it is given, so that it is destroyed before it.
    ScopedShellUi scoped_{ui_};
};

TEST_F(NullFilling, EachNotNullColumnOfTheStagingTableGetsTheValueOfItsKind) {
    // The second argument picks the side: false is the destination, true the source.
    CheckNulls(profile_, false);
    // A column open to Nulls keeps them; one the staging table lacks is passed over; values
    // stay.
    EXPECT_EQ(stagingRows(), (QStringList{"0|0|0|0|||1900-01-01 00:00:00|NULL",
                                          "7|1.5|1|0|x|y|2001-02-03 04:05:06|z"}));
    EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
}

TEST_F(NullFilling, OtherProvidersAndTheOtherSideAreLeftAlone) {
    const QStringList before = stagingRows();
    // The provider name must match exactly: the lower-case spelling of the very name that SetUp
    // uses fills nothing. As no pass changes the table, each provider meets the same Nulls.
    for (const char* provider : {"MSDASQL", "Microsoft.Jet.OLEDB.3.51", "microsoft.jet.oledb.4.0",
                                 "MSDAORA", "sqloledb"}) {
        profile_.conD.strType = QLatin1String(provider);
        CheckNulls(profile_, false);
        EXPECT_EQ(stagingRows(), before) << provider;
    }
    // The source side is another connection: its provider decides, and it has none here.
    profile_.conD.strType = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    // The destination has its working provider back, so only the side argument can keep the rows
    // unchanged here.
    CheckNulls(profile_, true);
    EXPECT_EQ(stagingRows(), before);
    EXPECT_TRUE(ui_.messages.isEmpty());
}

TEST_F(NullFilling, ASideWithoutATableNameIsReportedAndChangesNothing) {
    const QStringList before = stagingRows();
    // A name made only of spaces counts as no name.
    profile_.strTableDest = QStringLiteral("  ");
    CheckNulls(profile_, false);
    EXPECT_EQ(stagingRows(), before);
    // This has to be an ASSERT, because the next check indexes the first message.
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("CheckNulls:")))
        << ui_.messages[0].toStdString();
}

// SQL Server cannot run here: its statements are checked as text.
TEST(NullFillingStatements, SqlServerGetsBracketedNamesAndATypedValue) {
    EXPECT_EQ(NullFillStatement(QStringLiteral("TMP"), QStringLiteral("Prezzo netto"),
                                *NullFillValue(platform::ado::adCurrency, true)),
              QStringLiteral("Update [TMP] Set [Prezzo netto] = 0 where [Prezzo netto] is null "));
    // The expected texts are SQL literals: "''" is a quoted empty string, not an absent value.
    // Long binary gets 0x here, whereas the file's `foto` column is filled with 0.
    const struct {
        platform::ado::DataType type;
        const char* value;  // nullptr: left alone
    } cases[] = {
        {platform::ado::adInteger, "0"},        {platform::ado::adBoolean, "0"},
        {platform::ado::adLongVarBinary, "0x"}, {platform::ado::adDBTimeStamp, "'1900-01-01'"},
        {platform::ado::adVarWChar, "''"},      {platform::ado::adGUID, nullptr},
        {platform::ado::adVarBinary, nullptr}};
    for (const auto& c : cases) {
        const std::optional<QString> value = NullFillValue(c.type, true);
        EXPECT_EQ(value.value_or(QStringLiteral("<none>")),
                  c.value ? QString::fromLatin1(c.value) : QStringLiteral("<none>"))
            << c.type;
    }
    // The apostrophe in the table name must be doubled, or it would end the SQL literal early.
    EXPECT_TRUE(SqlServerNotNullColumnsQuery(QStringLiteral("l'elenco"))
                    .endsWith(QStringLiteral("sysobjects.name = 'l''elenco' and "
                                             "Syscolumns.IsNullable = 0")));
}

}  // namespace
