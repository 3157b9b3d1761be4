#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace util {

class ErpApplication;

// Enters the waiting web order `orderNumber` into the ERP and records the ERP's order and
// row numbers in the ERP's link tables, on the web and in the local copies. The ERP's
// document and its link rows are saved in one transaction; nothing reaches the web before
// it committed; the local copy learns the number last, so an order whose entry stopped
// half-way is offered again, and an order the ERP already holds (its link row is there) is
// never entered twice: only its numbers are written again. True when the ERP document
// exists (a refusal of the ERP sets the import error itself and logs why); false when the
// ERP cannot be reached or an unexpected failure stopped the entry (shown).
bool ImportOrderIntoErp(long orderNumber);

// The series of an order: trimmed, upper case, at most two characters; "*" when empty.
QString OrderSeries(const QVariant& serie);
// The agent of an order: its number less 99990000 when that is at least 1, else 0.
long AgentCode(const QVariant& agentCode);

// Tests stand in for the ERP's automation class.
void SetErpFactoryForTesting(std::function<std::unique_ptr<ErpApplication>()> factory);

}  // namespace util
