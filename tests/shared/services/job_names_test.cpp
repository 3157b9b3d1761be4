#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/shared/job_names.h"
#include "tests/shared/services/services_fixture.h"

namespace {

using JobNames = ServicesTest;

// A name a run cannot carry (outside the site's code page, or with the command line's
// separators) is refused with a message in the user's language that names the character.
TEST_F(JobNames, ANameEveryRunCanCarryPassesTheRestAreRefusedWithTheirReason) {
    openConfigurationDatabase();
    const struct {
        const char* name;
        const char* italian;  // a part of the refusal; "" when the name passes
        const char* english;
    } cases[] = {
        {"Articoli", "", ""},
        {"Prezzi più €uro – ß ÿ", "", ""},
        {"Listino d'estate 2024", "", ""},
        {"Ünïcødé 漢字", "\"漢\" (U+6F22)", "\"漢\" (U+6F22)"},
        {"Emoji 😀", "\"😀\" (U+1F600)", "\"😀\" (U+1F600)"},
        {"Ordini\tweb", "carattere U+0009", "character U+0009"},
        {"A\u0081", "carattere U+0081", "character U+0081"},
        {"Ordini/web", "\"/\"", "\"/\""},
        {"Ordini\\web", "separatori", "separators"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gstrLanguage = QStringLiteral("italian");
        const std::optional<QString> italian = JobNameRefusal(QString::fromUtf8(c.name));
        ASSERT_EQ(italian.has_value(), *c.italian != '\0');
        if (!italian) {
            continue;
        }
        EXPECT_TRUE(italian->startsWith(QStringLiteral("Il nome non può contenere")))
            << italian->toStdString();
        EXPECT_TRUE(italian->contains(QString::fromUtf8(c.italian))) << italian->toStdString();
        gstrLanguage = QStringLiteral("english");
        const std::optional<QString> english = JobNameRefusal(QString::fromUtf8(c.name));
        ASSERT_TRUE(english);
        EXPECT_TRUE(english->startsWith(QStringLiteral("The name cannot contain")))
            << english->toStdString();
        EXPECT_TRUE(english->contains(QString::fromUtf8(c.english))) << english->toStdString();
    }
}

}  // namespace
