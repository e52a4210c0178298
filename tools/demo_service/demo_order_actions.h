#pragma once
// The demo's online orders as the detail pane reads and changes them: a few detailed orders, and
// every action on them (status, cancel, payment, refund, note, fraud feedback, serial numbers),
// each key answered once and its repeat with the same answer.
#include "support/fake_service.h"

namespace ivrelt::demo {

void scriptOrderActions(test::FakeService& service);

}  // namespace ivrelt::demo
