/*
 * Checks the script text that AllScripts builds for a profile in both directions. ProfileHome
 * stores the connections, the fields and the transformations, OpenProfile loads them, and
 * AllScripts is then called with true for source to destination and false for the way back.
 */
#include <gtest/gtest.h>

#include "corvane/transfer/transfer_profile.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

// The script of each direction of a profile: Main calls the stored functions of the direction
// and copies the plain columns, the stored functions follow.
namespace {

class AllScriptsText : public testing::Test {
  protected:
    void SetUp() override {
        home_.addConnection(1, NewJetFile(QStringLiteral("all_scripts_s.db")), "[", "]");
        home_.addConnection(2, NewJetFile(QStringLiteral("all_scripts_d.db")), "[", "]");
        home_.addProfile(1, QStringLiteral("Testi"), 1, 0);
        // The second field's name contains a blank, which must reach the script unchanged inside
        // the quotes.
        home_.addField(1, QStringLiteral("a"), QStringLiteral("cod"), QStringLiteral("b"),
                       QStringLiteral("codice"), true);
        home_.addField(1, QStringLiteral("a"), QStringLiteral("Unit Price"), QStringLiteral("b"),
                       QStringLiteral("prezzo"), false);
    }

    ProfileHome home_{QStringLiteral("all_scripts")};
};

TEST_F(AllScriptsText, WithoutStoredFunctionsMainCopiesEachColumnItsWay) {
    clsGeneralData profile;
    ASSERT_TRUE(profile.OpenProfile(1));
    QString main;
    // The return value holds only the stored functions, while main receives the whole script: the
    // Main function followed by that same text. With no functions this is just "\r\n", which is
    // why main ends in two line ends.
    EXPECT_EQ(profile.AllScripts(true, main), QStringLiteral("\r\n"));
    EXPECT_EQ(main, QStringLiteral("Function Main()\r\n"
                                   "DTSDestination(\"codice\") = DTSSource(\"cod\")\r\n"
                                   "DTSDestination(\"prezzo\") = DTSSource(\"Unit Price\")\r\n"
                                   "Main = DTSTransformStat_OK\r\nEnd Function\r\n\r\n"));
    EXPECT_EQ(profile.AllScripts(false, main), QStringLiteral("\r\n"));
    EXPECT_EQ(main, QStringLiteral("Function Main()\r\n"
                                   "DTSDestination(\"cod\") = DTSSource(\"codice\")\r\n"
                                   "DTSDestination(\"Unit Price\") = DTSSource(\"prezzo\")\r\n"
                                   "Main = DTSTransformStat_OK\r\nEnd Function\r\n\r\n"));
}

TEST_F(AllScriptsText, EachDirectionCallsItsOwnFunctionsAndCopiesTheOtherColumns) {
    const QString forward = QStringLiteral(
        "Function prezzo()\r\nDTSDestination(\"prezzo\") = DTSSource(\"Unit Price\") * 2\r\n"
        "End Function");
    const QString back = QStringLiteral(
        "Function prezzo_Back()\r\nDTSDestination(\"Unit Price\") = DTSSource(\"prezzo\") / 2\r\n"
        "End Function");
    home_.addTransformation(1, 4, true, QStringLiteral("prezzo"), forward);
    home_.addTransformation(1, 5, false, QStringLiteral("prezzo_Back"), back);
    // This transformation has a name but no script text, and no field refers to it, so it must not
    // show up in either direction.
    home_.sync(
        QStringLiteral("INSERT INTO App_Transformations (tra_Profile, tra_Id, tra_ForDest, "
                       "tra_ScriptFunction) VALUES (1, 6, 1, 'senza')"));
    // Links prezzo to one function for each direction: the forward script uses fie_IdTransfDest,
    // here 4, and the way back fie_IdTransf, here 5. It has to be stored before OpenProfile reads
    // the profile.
    home_.sync(
        QStringLiteral("UPDATE App_Fields SET fie_IdTransfDest = 4, fie_IdTransf = 5 "
                       "WHERE fie_FldNameDest = 'prezzo'"));
    clsGeneralData profile;
    ASSERT_TRUE(profile.OpenProfile(1));
    QString main;
    EXPECT_EQ(profile.AllScripts(true, main), QStringLiteral("\r\n") + forward + "\r\n");
    // The call replaces the plain copy of prezzo and comes before the copies, although the field
    // was added after cod.
    EXPECT_EQ(main, QStringLiteral("Function Main()\r\n\t Call prezzo\r\n"
                                   "DTSDestination(\"codice\") = DTSSource(\"cod\")\r\n"
                                   "Main = DTSTransformStat_OK\r\nEnd Function\r\n\r\n") +
                        forward + "\r\n");
    // The same main is passed again and must be overwritten, not appended to.
    profile.AllScripts(false, main);
    EXPECT_EQ(main, QStringLiteral("Function Main()\r\n\t Call prezzo_Back\r\n"
                                   "DTSDestination(\"cod\") = DTSSource(\"codice\")\r\n"
                                   "Main = DTSTransformStat_OK\r\nEnd Function\r\n\r\n") +
                        back + "\r\n");
}

}  // namespace
