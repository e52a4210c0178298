#pragma once
// The demo shop's courier connections: five couriers the service supports (one without
// capabilities, one with pickup points, one with live updates) and MANUAL; Pathao booking,
// RedX twice (the later one switched off), Steadfast failing, Paperfly in a state the client does
// not name, and a cardless MANUAL rider booking; tests that pass, are refused and fail with the
// courier's own words; connecting (a key holding "wrong" is refused), switching, disconnecting, pickup points and
// webhook secrets issued once.
#include "core/api/json.h"

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

Json demoCourierCatalogue();
void scriptCourierConnections(test::FakeService& service);

}  // namespace ivrelt::demo
