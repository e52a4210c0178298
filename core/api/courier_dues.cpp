/*
 * One pass adds each parsed due and drops the partial sum at the first text that Decimal refuses.
 */
#include "core/api/courier_dues.h"

namespace ivrelt::api {

std::optional<Decimal> sumOfDues(const std::vector<CourierParcelDto>& parcels) {
  Decimal sum;
  for (const CourierParcelDto& parcel : parcels) {
    const std::optional<Decimal> due = Decimal::parse(parcel.due);
    if (!due) return std::nullopt;
    sum += *due;
  }
  return sum;
}

}  // namespace ivrelt::api
