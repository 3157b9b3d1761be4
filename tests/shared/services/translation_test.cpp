/*
 * Checks the look-up of interface texts and the captions of field types. TranslateString finds a
 * text in TranslateStrings by form, object, child and the language in gstrLanguage, and falls back
 * to the caller's default. ApplyCaptionGlobals fills the gstrField globals for the current
 * language, and GetTypeDescription answers with one of those globals for an ADO type. A change of
 * language therefore shows at once in TranslateString, but in the captions only after
 * ApplyCaptionGlobals has run again.
 */
#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "platform/ado/ado_types.h"
#include "tests/shared/services/services_fixture.h"

namespace {

class TranslationTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        openConfigurationDatabase();
        // These rows join those the template already holds. Only strmsg1 has an English text; the
        // empty and the Null text exist in Italian alone.
        execute(
            "insert into TranslateStrings (NameForm, ObjName, ChildO, Lang, Capt, Noi) values "
            "('frmprova', 'vars', 'strmsg1', 'italian', 'Testo italiano', 0), "
            "('frmprova', 'vars', 'strmsg1', 'english', 'English text', 0), "
            "('frmprova', 'vars', 'strempty', 'italian', '', 0), "
            "('frmprova', 'vars', 'strnull', 'italian', Null, 0)");
    }
};

TEST_F(TranslationTest, FollowsTheCurrentLanguageAtEachCall) {
    EXPECT_EQ(TranslateString("frmprova", "vars", "strmsg1", "predefinito"), "Testo italiano");
    gstrLanguage = "english";
    EXPECT_EQ(TranslateString("frmprova", "vars", "strmsg1", "predefinito"), "English text");
    // The language name is matched whatever its letter case, like the keys.
    gstrLanguage = "ENGLISH";
    EXPECT_EQ(TranslateString("frmprova", "vars", "strmsg1", "predefinito"), "English text");
}

TEST_F(TranslationTest, KeysAreFoundWhateverTheirLetterCase) {
    EXPECT_EQ(TranslateString("FrmProva", "VARS", "StrMsg1", "predefinito"), "Testo italiano");
    // Shipped rows keep capitals in their keys and are still found by lower-case look-ups.
    gstrLanguage = "english";
    EXPECT_EQ(TranslateString("modsupporto", "vars", "strmsg0", "Programma Pronto"),
              "Program ready");
    EXPECT_EQ(TranslateString("modvariabili", "vars", "gstrfieldbinario", "x"), "Binary");
}

// A missing row and a Null text both lead to the default, and a default of blanks alone comes back
// as an empty text.
TEST_F(TranslationTest, GivesTheDefaultWheneverThereIsNoUsableText) {
    struct Case {
        const char* what;
        QString form, obj, child, def, expected;
    };
    // The last two keys hold apostrophes, which must be matched as ordinary characters. If one
    // ended the literal early, the statement would break or match rows that were not asked for.
    const Case cases[] = {
        {"no row", "frmprova", "vars", "strmsg99", "Programma Pronto", "Programma Pronto"},
        {"no row, blank default", "frmprova", "vars", "strmsg99", "   ", ""},
        {"no row in this language", "frmprova", "vars", "strempty", "x", "x"},  // (english)
        {"Null text", "frmprova", "vars", "strnull", "Predefinito", "Predefinito"},
        {"Null text, blank default", "frmprova", "vars", "strnull", " ", ""},
        {"quote in a key", "frmprova", "va'rs", "strmsg1", "Predefinito", "Predefinito"},
        {"quote breaking out", "frmprova' or '1'='1", "vars", "strmsg1", "D", "D"},
    };
    for (const Case& c : cases) {
        // strempty has an Italian row, so this one case runs in English, where the row is absent
        // and the default applies.
        gstrLanguage = QString(c.what) == "no row in this language" ? "english" : "italian";
        EXPECT_EQ(TranslateString(c.form, c.obj, c.child, c.def), c.expected) << c.what;
    }
}

// A row that exists with an empty text wins over the default, unlike a row with Null.
TEST_F(TranslationTest, AnEmptyTextIsATextNotAMissingOne) {
    EXPECT_EQ(TranslateString("frmprova", "vars", "strempty", "Predefinito"), "");
}

TEST(TranslationWithoutDatabase, GivesTheDefault) {
    // This test has no fixture, so it drops the connection itself and does not rely on what ran
    // before.
    gcnnLocale.reset();
    EXPECT_EQ(TranslateString("frmprova", "vars", "strmsg1", "Predefinito"), "Predefinito");
    EXPECT_EQ(TranslateString("frmprova", "vars", "strmsg1", ""), "");
}

TEST_F(TranslationTest, CaptionGlobalsTakeTheLanguageRowsSharedBetweenGlobals) {
    gstrLanguage = "english";
    ApplyCaptionGlobals();
    EXPECT_EQ(gstrFieldBinario, "Binary");
    // Several globals take their text from one row: both binary captions read "Binary", and both
    // integer captions read "Integer".
    EXPECT_EQ(gstrFieldLongVarBinary, "Binary");
    EXPECT_EQ(gstrFieldInteger, "Integer");
    EXPECT_EQ(gstrFieldSmallInt, "Integer");
    EXPECT_EQ(gstrFieldDBTimeStamp, "Date");
    EXPECT_EQ(gstrFieldVarChar, "Text");
    EXPECT_EQ(gstrFieldLongVarChar, "Note");
    EXPECT_EQ(gstrFieldNonUtlizzabile, "Unusable");
    gstrLanguage = "italian";
    ApplyCaptionGlobals();
    // "Doppia" comes from the Italian row; the built-in default would be "Precisione Doppia", so
    // this shows that the row was read.
    EXPECT_EQ(gstrFieldDouble, "Doppia");
    EXPECT_EQ(gstrFieldBoolean, QString::fromUtf8("Sì, No"));
}

TEST_F(TranslationTest, ALanguageWithoutCaptionRowsGetsTheItalianDefaults) {
    // The English captions are loaded first, so the checks below fail if a language without rows
    // leaves the old texts in place.
    gstrLanguage = "english";
    ApplyCaptionGlobals();
    gstrLanguage = "klingon";
    ApplyCaptionGlobals();
    EXPECT_EQ(gstrFieldDouble, "Precisione Doppia");
    EXPECT_EQ(gstrFieldSingle, "Precisione Singola");
    EXPECT_EQ(gstrFieldLongVarChar, "Note");
    EXPECT_EQ(gstrFieldNonUtlizzabile, "Non utilizzabile");
    EXPECT_EQ(gstrFieldBinario, "Binario");
}

// Each global gets a text of its own, because real captions can be equal and would not show which
// global was used.
TEST(TypeDescription, NamesEachAdoTypeByItsCaptionGlobal) {
    gstrFieldSmallInt = "small";
    gstrFieldInteger = "int";
    gstrFieldSingle = "single";
    gstrFieldDouble = "double";
    gstrFieldCurrency = "currency";
    gstrFieldDate = "date";
    gstrFieldVarChar = "varchar";
    gstrFieldBoolean = "bool";
    gstrFieldUnsignedTinyInt = "utiny";
    gstrFieldDBTimeStamp = "timestamp";
    gstrFieldLongVarChar = "memo";
    gstrFieldLongVarWChar = "wmemo";
    gstrFieldBinario = "binary";
    gstrFieldLongVarBinary = "longbinary";
    gstrFieldNonUtlizzabile = "unusable";
    using namespace platform::ado;
    // The grouping does not follow the names: unsigned 16-bit and 32-bit integers share the
    // caption for single, and 64-bit integers the one for double. adVarBinary has a caption while
    // adBinary is unusable. Codes that are no listed type, here 0 and -1, are unusable too.
    const std::pair<long, const char*> table[] = {
        {adSmallInt, "small"},
        {adTinyInt, "small"},
        {adInteger, "int"},
        {adSingle, "single"},
        {adUnsignedSmallInt, "single"},
        {adUnsignedInt, "single"},
        {adDouble, "double"},
        {adDecimal, "double"},
        {adBigInt, "double"},
        {adNumeric, "double"},
        {adCurrency, "currency"},
        {adDate, "date"},
        {adDBDate, "date"},
        {adDBTime, "date"},
        {adBSTR, "varchar"},
        {adChar, "varchar"},
        {adWChar, "varchar"},
        {adVarChar, "varchar"},
        {adVarWChar, "varchar"},
        {adBoolean, "bool"},
        {adUnsignedTinyInt, "utiny"},
        {adDBTimeStamp, "timestamp"},
        {adLongVarChar, "memo"},
        {adLongVarWChar, "wmemo"},
        {adVarBinary, "binary"},
        {adLongVarBinary, "longbinary"},
        {adGUID, "unusable"},
        {adVariant, "unusable"},
        {adBinary, "unusable"},
        {adUnsignedBigInt, "unusable"},
        {0, "unusable"},
        {-1, "unusable"},
    };
    for (const auto& [type, expected] : table) {
        EXPECT_EQ(GetTypeDescription(type), expected) << "type " << type;
    }
}

}  // namespace
