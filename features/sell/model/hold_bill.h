#pragma once
// Holding the current bill, as the F8 key and the More menu do it.
#include <QString>

#include <cstdint>
#include <functional>

namespace ivrelt {

class PosStrings;
class TillController;

// "1 item", "{count} items": the label of a held bill without a customer, and the units text of
// the held bills' rows.
QString unitsText(std::int64_t units, const PosStrings& texts);

// Holds the bill; false (nothing changes) for an empty bill. `stored` hears whether the device's
// copy of the held bills was written.
bool holdBill(TillController& till, const PosStrings& texts, std::function<void(bool stored)> stored = {});

}  // namespace ivrelt
