/*
 * Checks that IvreltApi hands out the same app and POS client objects on repeated calls, and that
 * both share the HTTP client passed to its constructor.
 */
#include "core/api/ivrelt_api.h"

#include <gtest/gtest.h>

#include "core/net/qt_http_client.h"

namespace ivrelt::api {
namespace {

TEST(IvreltApi, MakesEachClientOnceOverItsHttpClient) {
  auto http = std::shared_ptr<net::HttpClient>(std::make_shared<net::QtHttpClient>());
  IvreltApi api(http);
  AppClient& app = api.app();
  AppPosClient& pos = api.appPos();
  EXPECT_EQ(&api.app(), &app);
  EXPECT_EQ(&api.appPos(), &pos);
  EXPECT_EQ(app.httpClient(), http);
  EXPECT_EQ(pos.httpClient(), http);
}

}  // namespace
}  // namespace ivrelt::api
