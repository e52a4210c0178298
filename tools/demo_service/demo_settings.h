#pragma once
// The demo shop's online store: its record with every checkout key (zones, contact buttons),
// social links (one of a network the program does not list), the search-engine record, the
// tenant, the branding images and their media records, and the writes of details, settings,
// branding, status, search-engine text and sales channel, each answering with what it stored;
// the shop's AI key (saved for the demo shop, none for the second one),
// and the shop's invoice design with its change, answered with the whole design.
#include <string>

#include "support/fake_service.h"

namespace ivrelt::demo {

// The store record a shop starts with: Corner Store's for every tenant but the second demo shop.
Json demoStoreRecord(const std::string& tenant, const std::string& baseUrl);

void scriptSettings(test::FakeService& service);

}  // namespace ivrelt::demo
