#pragma once
// Corner Store's shop floor: the sales report of any days up to today for the counter or every
// channel (a tender code the client does not know among them, products with and without a
// page), the stock and stock-age reports (a "90+" band), each report's CSV, the overview with
// two open shifts, and the counter settings read and written.
#include <string>

#include "support/fake_service.h"

namespace ivrelt::demo {

// The shop's calendar day the figures end on.
struct ShopFloorDay {
  int year = 0;
  int month = 0;
  int day = 0;
};
// Today on the shop's clock.
ShopFloorDay shopFloorToday();

// The sales report of the request's "from", "to" and "channel".
Json shopFloorSalesReport(const test::FakeRequest& request, ShopFloorDay today);

// Every route but the sales report, which the counter's route hands here for a channel.
void scriptShopFloor(test::FakeService& service, ShopFloorDay today);
inline void scriptShopFloor(test::FakeService& service) { scriptShopFloor(service, shopFloorToday()); }

}  // namespace ivrelt::demo
