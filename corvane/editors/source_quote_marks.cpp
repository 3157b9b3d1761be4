/*
 * Turns the optional marks found by NameMarksOfSource into a QuoteMarks, or returns a
 * default-constructed one when there are none.
 */
#include "corvane/editors/source_quote_marks.h"

#include "corvane/model/source_name_marks.h"

QuoteMarks SourceQuoteMarks(const QString& dLeft, const QString& dRight,
                            const std::function<const platform::ado::Connection*()>& connection) {
    if (const auto marks = NameMarksOfSource(dLeft, dRight, connection)) {
        return {marks->left, marks->right};
    }
    return {};
}
