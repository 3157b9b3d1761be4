#pragma once

#include <functional>

#include "corvane/editors/sync_query_text.h"

namespace platform::ado {
class Connection;
}

// The marks a data source's statements put around names: the ones stored with the source when
// it has them, else the ones its driver quotes with (`connection` is asked only then, and may
// answer null when the source cannot be opened); brackets when neither says.
QuoteMarks SourceQuoteMarks(const QString& dLeft, const QString& dRight,
                            const std::function<const platform::ado::Connection*()>& connection);
