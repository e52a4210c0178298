#pragma once
// The demo shop's analytics: order statistics in two currencies over every status, the order
// sources, a profit-and-loss overview with a partial cost coverage and thirty daily points, and a
// fraud report with reasons, a deleted rule and all three outcomes. The tests take the same
// answers.
#include "core/api/json.h"

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

using AnalyticsJson = ::ivrelt::Json;

// `days` daily points ending on the shop day of `endDay` ("2025-03-15").
AnalyticsJson demoOrderStatsJson(int days, const char* endDay);
AnalyticsJson demoOrderSourcesJson();
AnalyticsJson demoPnlJson(int days, const char* endDay);
AnalyticsJson demoFraudJson(int days, const char* endDay);

void scriptAnalytics(test::FakeService& service);

}  // namespace ivrelt::demo
