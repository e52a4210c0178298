#include "features/today/model/today_summary.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

TodaySummary makeSummary(const std::optional<api::DuePageDto>& dues, api::SalesReportDto today,
                         std::optional<api::SalesReportDto> yesterday) {
  TodaySummary summary;
  if (dues) {
    summary.outstanding = dues->outstanding;
    summary.owing = dues->customersOwing.toInt64();
  }
  summary.today = std::move(today);
  summary.yesterday = std::move(yesterday);
  return summary;
}

QCoro::Task<TodaySummary> loadToday(Ref& ref) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  const TodayWindows windows = todayWindows(ref.read(todayClockProvider)());
  // All three start at once; each is awaited before any failure is passed on, so none is left
  // running on a frame that is gone.
  QCoro::Task<api::DuePageDto> duesCall = apiCall(client->appPosDueList(1));
  QCoro::Task<api::SalesReportDto> todayCall = apiCall(client->appPosSalesReport(windows.today.from, windows.today.to));
  QCoro::Task<api::SalesReportDto> yesterdayCall =
      apiCall(client->appPosSalesReport(windows.yesterday.from, windows.yesterday.to));

  std::optional<api::DuePageDto> dues;
  try {
    dues = co_await std::move(duesCall);
  } catch (...) {
    // Without the dues the card shows a dash.
  }
  std::optional<api::SalesReportDto> today;
  std::exception_ptr todayFailure;
  try {
    today = co_await std::move(todayCall);
  } catch (...) {
    todayFailure = std::current_exception();
  }
  std::optional<api::SalesReportDto> yesterday;
  try {
    yesterday = co_await std::move(yesterdayCall);
  } catch (...) {
    // Without yesterday the sales card has no change line.
  }
  if (todayFailure) std::rethrow_exception(todayFailure);
  co_return makeSummary(dues, std::move(*today), std::move(yesterday));
}

}  // namespace

const Provider<std::function<Instant()>> todayClockProvider{
    "todayClockProvider", [](Ref&) -> std::function<Instant()> { return [] { return Instant::nowUtc(); }; }};

const FutureProvider<TodaySummary> todaySummaryProvider{"todaySummaryProvider", loadToday, Lifetime::autoDispose};

}  // namespace ivrelt
