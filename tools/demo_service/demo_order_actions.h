#pragma once
// The demo's online orders as the detail pane reads and changes them: every order of the store
// opens whole, and every action on it (status, cancel, payment, refund, note, fraud feedback,
// serial numbers) answers each key once and its repeat with the same answer.
#include <memory>

#include "core/api/json.h"
#include "demo_orders.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

// The order's detail as the detail endpoint gives it, made on first read and brought in step
// with the row (a bulk change moves the row alone); the caller holds the store's lock.
Json& orderDetailJson(DemoOrderStore& store, DemoOrder& order);
// The order's serial numbers, sold and still missing, made on first read; the same lock.
Json& orderSerialsJson(DemoOrderStore& store, const DemoOrder& order);

// Answers the detail, serial numbers, parcels and writes of the order of that id (one placed
// while the service runs gets them when it is placed).
void scriptOrderRoutes(test::FakeService& service, std::shared_ptr<DemoOrderStore> store, const std::string& id);
// Answers the detail, serial numbers, parcels and writes of every order in the store.
void scriptOrderActions(test::FakeService& service, std::shared_ptr<DemoOrderStore> store);

}  // namespace ivrelt::demo
