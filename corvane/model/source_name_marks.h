#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace platform::ado {
class Connection;
}

// The marks around the table and column names of the statements sent to a data source.
struct SourceNameMarks {
    QString left;
    QString right;
};

// The marks stored with the data source (`dLeft`, `dRight`) when it has any, else the ones
// its driver quotes names with (`connection` is asked only then, and may answer null when
// the source cannot be opened); nothing when neither says. The statements that read a source
// and those that write into it take their marks from here, so that a name one of them
// reaches the other reaches too.
std::optional<SourceNameMarks> NameMarksOfSource(
    const QString& dLeft, const QString& dRight,
    const std::function<const platform::ado::Connection*()>& connection);
