/*
 * Turns a line of numbers into one verdict per file, matched to the request by position alone. The
 * parse is all or nothing, since a missing or extra number would credit later answers to the wrong
 * files.
 */
#include "corvane/web/deletion_answers.h"

#include <QList>

namespace corvane::web {
namespace {

// The numbers of the site's answer envelope that a file's answer may hold.
constexpr int kDeleted = 0;
constexpr int kNotFound = 3;
constexpr int kChanged = 8;

// Two digits at most keep the value within 99, so it cannot overflow. "08" reads as 8, while "+3"
// and "100" give nullopt.
std::optional<int> smallNumber(QStringView token) {
    if (token.isEmpty() || token.size() > 2) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : token) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

std::optional<std::vector<ListedFileDeletion>> ParseDeletionAnswers(QStringView description,
                                                                    std::size_t count) {
    std::vector<ListedFileDeletion> answers;
    answers.reserve(count);
    // split() keeps empty pieces, so a doubled, leading or trailing blank yields an empty token
    // and voids the line, as does an empty description.
    for (const QStringView token : description.split(QLatin1Char(' '))) {
        const std::optional<int> number = smallNumber(token);
        // The count is tested before storing, which stops at the first surplus number; the test
        // after the loop catches too few. For three files, "0 8 3" gives Deleted, Changed,
        // Missing.
        if (!number || answers.size() == count) {
            return std::nullopt;
        }
        answers.push_back(*number == kDeleted    ? ListedFileDeletion::Deleted
                          : *number == kChanged  ? ListedFileDeletion::Changed
                          : *number == kNotFound ? ListedFileDeletion::Missing
                                                 : ListedFileDeletion::Refused);
    }
    if (answers.size() != count) {
        return std::nullopt;
    }
    return answers;
}

}  // namespace corvane::web
