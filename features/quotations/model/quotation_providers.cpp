/*
 * Declares how quotations are fetched and cached: pages of the list by filter, single quotations
 * by id and the picker's list by search text. The loaders take the client through the provider's
 * ref, so a replaced client makes them run again. Commands that change a quotation call the
 * invalidation at the end to have the cached copies fetched afresh.
 */
#include "features/quotations/model/quotation_providers.h"

#include <exception>
#include <memory>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<api::QuotationPageDto> loadQuotationsPage(Ref& ref, const QuotationsFilter& filter) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosQuotationList(listQuery(filter)));
}

QCoro::Task<api::QuotationDto> loadQuotation(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosQuotation(id));
}

// Joins two list pages, one for each status, since a list query carries a single status.
QCoro::Task<std::vector<api::QuotationDto>> loadOpenQuotations(Ref& ref, const QString& q) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  // Both requests are under way before either is awaited.
  QCoro::Task<api::QuotationPageDto> open =
      apiCall(client->appPosQuotationList(pickerQuery(q, api::QuotationStatus::open)));
  QCoro::Task<api::QuotationPageDto> expired =
      apiCall(client->appPosQuotationList(pickerQuery(q, api::QuotationStatus::expired)));
  // Each request is awaited in its own try block, so a failure of the first does not leave the
  // second unawaited. The exception is kept and thrown only after both have ended.
  std::exception_ptr failure;
  api::QuotationPageDto openPage;
  api::QuotationPageDto expiredPage;
  try {
    openPage = co_await std::move(open);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    expiredPage = co_await std::move(expired);
  } catch (...) {
    // The first failure wins: when both requests fail, the caller gets the one of the open
    // quotations.
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  std::vector<api::QuotationDto> all = std::move(openPage.data);
  for (api::QuotationDto& quotation : expiredPage.data) all.push_back(std::move(quotation));
  co_return all;
}

}  // namespace

// The provider holds a function rather than a time. A stored time would stay at the moment it was
// first read, while this one asks the clock at each call.
const Provider<std::function<ShopDateTime()>> quotationClockProvider{
    "quotationClockProvider", [](Ref&) -> std::function<ShopDateTime()> { return [] { return dhakaToday(); }; }};

const Family<FutureProvider<api::QuotationPageDto>, QuotationsFilter> quotationsPageProvider{
    "quotationsPageProvider", loadQuotationsPage, Lifetime::autoDispose};
const Family<FutureProvider<api::QuotationDto>, QString> quotationProvider{"quotationProvider", loadQuotation,
                                                                           Lifetime::autoDispose};
const NotifierProvider<ShownRows> quotationsShownProvider{"quotationsShownProvider"};
const Family<FutureProvider<std::vector<api::QuotationDto>>, QString> openQuotationsProvider{
    "openQuotationsProvider", loadOpenQuotations, Lifetime::autoDispose};

void invalidateQuotation(ProviderContainer& container, const QString& id) {
  container.invalidate(quotationProvider(id));
  // Named without a filter, this covers the whole family: a changed status or total can affect
  // pages under several filters, not just the one on screen.
  container.invalidate(quotationsPageProvider);
}

}  // namespace ivrelt
