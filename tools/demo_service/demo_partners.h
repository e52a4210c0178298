#pragma once
// Corner Store's trade partners: one owing both ways with a statement over every kind of line
// and set-offs active and reversed, one settled; a set-off once per key, its reversal,
// unlinking and the statement's files.
#include "support/fake_service.h"

namespace ivrelt::demo {

void scriptPartners(test::FakeService& service);

}  // namespace ivrelt::demo
