/*
 * Two coroutine loaders, one for a page of shifts and one for a single shift, each wrapped in a
 * provider family whose key becomes the loader's argument.
 */
#include "features/shifts/model/shift_providers.h"

#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

// Everything is read from ref before the first wait; the page and the id are copied.
QCoro::Task<api::SessionPageDto> loadSessionsPage(Ref& ref, int page) {
  // The local shared pointer keeps the client alive until the answer is in, and `ref` isn't needed
  // after this line.
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosSessions(page));
}

// The id is taken by value so that the coroutine owns it during the wait.
QCoro::Task<api::SessionDetailDto> loadShiftSession(Ref& ref, QString id) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosSession(id));
}

}  // namespace

const Family<FutureProvider<api::SessionPageDto>, int> sessionsPageProvider{"sessionsPageProvider", loadSessionsPage,
                                                                            Lifetime::autoDispose};

const Family<FutureProvider<api::SessionDetailDto>, QString> shiftSessionProvider{
    "shiftSessionProvider", loadShiftSession, Lifetime::autoDispose};

}  // namespace ivrelt
