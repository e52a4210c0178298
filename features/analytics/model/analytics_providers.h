#pragma once
// The analytics screen's period, kept for the program's life, and its four server figures, each
// one value per period (the fraud report per day count), dropped when no tab watches it.
#include <vector>

#include "core/api/generated/models/analytics.h"
#include "core/state/provider_container.h"
#include "features/analytics/model/analytics_rules.h"

namespace ivrelt {

// 30 days at first; the screen replaces the state directly.
class AnalyticsRangeController : public Notifier<AnalyticsRange> {
 public:
  AnalyticsRange build() override { return AnalyticsRange::days30; }
  void set(AnalyticsRange range) { setState(range); }
};
extern const NotifierProvider<AnalyticsRangeController> analyticsRangeProvider;

// Each asks for the window of its period at the moment it builds, on clockProvider's time, so a
// refresh asks up to a new end.
extern const Family<FutureProvider<api::OrderStatsDto>, AnalyticsRange> orderStatsProvider;
extern const Family<FutureProvider<std::vector<api::OrderSourceDto>>, AnalyticsRange> orderSourcesProvider;
extern const Family<FutureProvider<api::ReportsOverviewDto>, AnalyticsRange> pnlProvider;
// Keyed by the period's day count; sends only the fixed window covering it.
extern const Family<FutureProvider<api::FraudAnalyticsDto>, int> fraudReportProvider;

}  // namespace ivrelt
