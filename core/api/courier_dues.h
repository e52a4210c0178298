#pragma once
// The money couriers owe, summed as decimals: an expected payout is never added up in binary
// floating point.
#include <optional>
#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/money/decimal.h"

namespace ivrelt::api {

// The sum of the parcels' `due` texts; 0 for none. None when a due is not a decimal text, so a
// garbled answer never yields a believable amount.
std::optional<Decimal> sumOfDues(const std::vector<CourierParcelDto>& parcels);

}  // namespace ivrelt::api
