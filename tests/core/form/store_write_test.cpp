// The store write over real HTTP: typed when the change holds no null, raw with its nulls and
// key order otherwise, nothing sent for a change of the wrong shape.
#include "core/settings/store_write.h"

#include <gtest/gtest.h>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/store.h"
#include "core/net/net_test_support.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/store_record.h"

namespace ivrelt::settings {
namespace {

// Sends store changes with writeStore through a real client to a fake service on a local address,
// then looks at both ends: the record or ApiProblem the caller gets, and the request the service
// noted. The fixture gives every test a new service and a client bound to it. Within a test the
// rows share that service, so its noted requests are cleared before each write.
class StoreWriteTest : public ::testing::Test {
 protected:
  StoreWriteTest() : client(std::make_shared<api::AppClient>(net::testing::makeClient(service.baseUrl()))) {}

  // Must stay declared before client: members are built in this order, and the client's
  // constructor argument asks the service for its base URL.
  test::FakeService service;
  std::shared_ptr<api::AppClient> client;
};

TEST_F(StoreWriteTest, TypedOrRawByWhetherTheChangeClearsAKey) {
  struct Case {
    const char* name;
    StoreWrite target;
    Json change;
    const char* path;
    const char* body;
  };
  // The bodies are compared as text, so the key order counts: tagline stays ahead of name as it
  // stood in the change. A null must arrive as a written null, since a body without the key would
  // not clear anything.
  const Case cases[] = {
      {"a name alone goes typed", StoreWrite::details, Json{{"name", "Corner"}}, "/api/v1/app/store",
       R"({"name":"Corner"})"},
      {"a cleared tagline goes raw with its null, keys in their order", StoreWrite::details,
       Json{{"tagline", nullptr}, {"name", "Corner"}}, "/api/v1/app/store", R"({"tagline":null,"name":"Corner"})"},
      {"a setting alone", StoreWrite::settings, Json{{"codEnabled", true}}, "/api/v1/app/store/settings",
       R"({"codEnabled":true})"},
      {"a cleared rate", StoreWrite::settings, Json{{"insideDhakaRate", nullptr}, {"flatShippingRate", 60}},
       "/api/v1/app/store/settings", R"({"insideDhakaRate":null,"flatShippingRate":60})"},
      {"a removed logo", StoreWrite::branding, Json{{"logoMediaId", nullptr}}, "/api/v1/app/store/branding",
       R"({"logoMediaId":null})"},
  };
  service.on("POST", "/api/v1/app/store", test::FakeAnswer::json(test::storeRecordJson({{"name", "Corner"}})));
  service.on("POST", "/api/v1/app/store/settings", test::FakeAnswer::json(test::storeRecordJson()));
  service.on("POST", "/api/v1/app/store/branding", test::FakeAnswer::json(test::storeRecordJson()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    const api::StoreDto store = test::run(writeStore(client, c.target, c.change));
    EXPECT_EQ(store.id, QStringLiteral("st-1"));
    const auto sent = service.requests();
    // Stops the test here when the count is wrong, because the next lines index sent[0].
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, c.path);
    EXPECT_EQ(sent[0].body, c.body);
    // Ties the path that storeWritePath reports to the one the request really used.
    EXPECT_EQ(storeWritePath(c.target).toStdString(), c.path);
  }
  EXPECT_EQ(toString(StoreWrite::branding), QStringLiteral("StoreWrite.branding"));
}

TEST_F(StoreWriteTest, AMistypedChangeOrAnUnreadableAnswerIsTheUnknownProblem) {
  struct Case {
    const char* name;
    Json change;
    test::FakeAnswer answer;
    size_t sent;
  };
  // The last column tells the two kinds of failure apart. With 0 the change is turned down before
  // anything goes out, and a null beside the bad name does not let it slip past that check. With 1
  // the request was sent and the answer could not be read as a store record.
  const Case cases[] = {
      {"a number for the name", Json{{"name", 5}}, test::FakeAnswer::json(test::storeRecordJson()), 0},
      {"a number for the name beside a null", Json{{"name", 5}, {"tagline", nullptr}},
       test::FakeAnswer::json(test::storeRecordJson()), 0},
      {"not an object", Json::array({1}), test::FakeAnswer::json(test::storeRecordJson()), 0},
      {"a raw write answered with an empty body", Json{{"tagline", nullptr}}, test::FakeAnswer::empty(200), 1},
      {"a raw write answered with a list", Json{{"tagline", nullptr}}, test::FakeAnswer::json(Json::array()), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows write to the same path, so each sets its own answer first.
    service.on("POST", "/api/v1/app/store", c.answer);
    service.clearRequests();
    try {
      test::run(writeStore(client, StoreWrite::details, c.change));
      // Reached when writeStore returns normally. The failure does not end the test, so the
      // request count below is still checked.
      ADD_FAILURE() << "written";
    } catch (const ApiProblem& problem) {
      EXPECT_EQ(problem.kind(), ApiProblemKind::unknown);
    }
    // Stands after the catch because the number of requests matters most when the write has
    // thrown.
    EXPECT_EQ(service.requests().size(), c.sent);
  }
}

TEST_F(StoreWriteTest, ARefusalReachesTheCallerAsItsProblem) {
  service.on("POST", "/api/v1/app/store",
             test::FakeAnswer::json(Json{{"statusCode", 403}, {"message", "Forbidden"}}, 403));
  try {
    // The null sends this change by the raw route, so the test shows that a 403 there still
    // arrives as a forbidden problem.
    test::run(writeStore(client, StoreWrite::details, Json{{"tagline", nullptr}}));
    ADD_FAILURE() << "written";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.kind(), ApiProblemKind::forbidden);
  }
}

}  // namespace
}  // namespace ivrelt::settings
