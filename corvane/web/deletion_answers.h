#pragma once

#include <QStringView>
#include <optional>
#include <vector>

namespace corvane::web {

// What the site did with one file of a deletion of several in one request.
enum class ListedFileDeletion {
    Deleted,
    Changed,  // no longer the version listed (another client changed it): it stays
    Missing,  // the site has no such file
    Refused,  // any other refusal: the file's own request tells why
};

// The answers to a deletion of `count` files, read from the description of the site's
// answer: one whole number per file, in the order asked, separated by single blanks. Anything
// else (another count, a sign, a number of more than two digits, other characters) is no
// answer: nullopt.
std::optional<std::vector<ListedFileDeletion>> ParseDeletionAnswers(QStringView description,
                                                                    std::size_t count);

}  // namespace corvane::web
