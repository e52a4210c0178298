/*
 * Answers courier connection requests from an in-memory book of connections, along with a fixed
 * list of providers. scriptCourierConnections fills the book, registers the routes of each
 * starting connection, then adds the routes for listing providers, listing connections and
 * creating one. Creating a connection appends a row and registers the same set of routes for its
 * id. The handlers share the book through a shared pointer; those that use its rows take its mutex
 * and find their row again by id on each request.
 */
#include "demo_couriers.h"

#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_service.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

constexpr char kCourierPath[] = "/api/v1/app/shipping/connections";

// Counts back from the current time, so the demo's ages stay the same whenever it is started; 0
// means now. The result is in UTC with milliseconds.
std::string courierIsoAgo(std::int64_t minutes) {
  const std::int64_t ms = QDateTime::currentMSecsSinceEpoch() - minutes * 60 * 1000;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Kept alive by the handlers that capture it, and guarded by the mutex, the secret counter
// included.
struct CourierBook {
  std::mutex mutex;
  std::vector<Json> rows;
  int secrets = 0;
};

// Starts with only the fields common to every connection; test results, errors and webhook times
// are added later, so readers must expect them to be absent. The creation time is 60 * 24 * 60 =
// 86,400 minutes ago, which is 60 days.
Json courierRow(const std::string& id, const std::string& provider, const std::string& label,
                const std::string& status) {
  return Json{{"id", id},
              {"provider", provider},
              {"label", label},
              {"status", status},
              {"sandbox", false},
              {"settings", Json::object()},
              {"credentialHint", ""},
              {"hasWebhookSecret", false},
              {"createdAt", courierIsoAgo(60 * 24 * 60)}};
}

// Does not lock: the caller must already hold the mutex and keep it while using the pointer, since
// appending a row can move the whole vector. Returns null for an unknown id.
Json* courierIn(CourierBook& book, const std::string& id) {
  const auto it = std::find_if(book.rows.begin(), book.rows.end(), [&](const Json& r) { return r["id"] == id; });
  return it == book.rows.end() ? nullptr : &*it;
}

FakeAnswer courierRefusal(const std::string& message, const std::string& detail) {
  return FakeAnswer::json(
      {{"statusCode", 422}, {"code", "COURIER_REJECTED"}, {"message", message}, {"details", {{"detail", detail}}}},
      422);
}

// The handlers capture the id rather than a row pointer, because rows can move when a connection
// is added.
void routeCourier(FakeService& service, const std::shared_ptr<CourierBook>& book, const std::string& id) {
  const std::string path = std::string(kCourierPath) + "/" + id;
  service.on("POST", path, [book, id](const FakeRequest& r) {
    // An empty body is read as an empty object, so it changes nothing and returns the row as it
    // stands.
    const Json change = Json::parse(r.body.empty() ? "{}" : r.body, nullptr, false);
    std::lock_guard lock(book->mutex);
    Json* row = courierIn(*book, id);
    if (row == nullptr || change.is_discarded()) return FakeAnswer::json({{"message", "Not found"}}, 404);
    // Only these four keys can be changed; anything else in the body, such as id or provider, is
    // ignored. Settings are replaced whole rather than merged, so a caller must send the ones it
    // wants to keep.
    for (const char* key : {"label", "sandbox", "status", "settings"})
      if (change.contains(key)) (*row)[key] = change[key];
    // Reactivating a connection drops its old error; other status changes leave it in place.
    if (change.value("status", "") == "ACTIVE") row->erase("lastError");
    return FakeAnswer::json(*row);
  });
  // The row stays in the book and is only marked disabled, so it is still listed and a later
  // update can make it active again.
  service.on("DELETE", path, [book, id](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    Json* row = courierIn(*book, id);
    if (row == nullptr) return FakeAnswer::json({{"message", "Not found"}}, 404);
    (*row)["status"] = "DISABLED";
    return FakeAnswer::json(*row);
  });
  service.on("POST", path + "/test", [book, id](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    Json* row = courierIn(*book, id);
    if (row == nullptr) return FakeAnswer::json({{"message", "Not found"}}, 404);
    // The provider alone decides the outcome. STEADFAST and PAPERFLY return an error status before
    // the row is touched, so their last test result stays as it was. REDX records a failed test
    // but still answers normally with ok false, and the others pass.
    const std::string provider = (*row)["provider"];
    if (provider == "STEADFAST")
      return courierRefusal("The courier could not be reached.", "Steadfast API answered 503 after 20 s.");
    if (provider == "PAPERFLY") return FakeAnswer::json({{"message", "Courier unavailable"}}, 502);
    (*row)["lastTestedAt"] = courierIsoAgo(0);
    (*row)["lastTestOk"] = provider != "REDX";
    if (provider == "REDX")
      return FakeAnswer::json({{"ok", false}, {"detail", "API key belongs to another merchant."}});
    return FakeAnswer::json({{"ok", true}, {"detail", "Store 'Dhanmondi shop' answered, balance ৳ 12,400."}});
  });
  // Needs no book or lock, as the answer is the same for every connection. The second store has no
  // phone and has angle brackets in its name, so a client has to handle both.
  service.on("GET", path + "/pickup-stores", [](const FakeRequest&) {
    return FakeAnswer::json(
        Json::array({Json{{"id", "148201"},
                          {"name", "Dhanmondi shop"},
                          {"address", "House 12, Road 7, Dhanmondi"},
                          {"phone", "01711-000111"}},
                     Json{{"id", "148377"}, {"name", "Mirpur <warehouse>"}, {"address", "Section 10, Mirpur"}}}));
  });
  // The row records only that a secret exists; the text itself appears in this answer alone.
  // Asking again gives a different one, because the counter rises with each request across all
  // connections.
  service.on("POST", path + "/webhook-secret", [book, id](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    Json* row = courierIn(*book, id);
    if (row == nullptr) return FakeAnswer::json({{"message", "Not found"}}, 404);
    (*row)["hasWebhookSecret"] = true;
    return FakeAnswer::json({{"secret", "whsec_demo_" + std::to_string(++book->secrets) + "_4f9a1c"},
                             {"url", "https://api.example.com/webhooks/couriers/" + id},
                             {"instructions", "Dashboard → Developer → Webhooks: paste the URL and the secret."}});
  });
}

}  // namespace

// Capabilities list only what a provider supports, so a missing key means no. PAPERFLY has no
// capabilities entry at all, and MANUAL has neither capabilities nor a credential schema.
Json demoCourierCatalogue() {
  // Marks the field both secret and required; the client ID is written out by hand below because
  // it is required but not marked secret.
  const auto schema = [](const char* key, const char* label) {
    return Json{{"key", key}, {"label", label}, {"secret", true}, {"required", true}};
  };
  return Json::array(
      {Json{{"provider", "PATHAO"},
            {"label", "Pathao"},
            {"capabilities",
             {{"quote", true},
              {"bulkBook", true},
              {"webhooks", true},
              {"sandbox", true},
              {"pickupStores", true},
              {"fraudCheck", true}}},
            {"credentialSchema",
             Json::array({Json{{"key", "clientId"}, {"label", "Client ID"}, {"required", true}},
                          schema("clientSecret", "Client secret"), schema("password", "Account password")})}},
       Json{{"provider", "REDX"},
            {"label", "RedX"},
            {"capabilities", {{"quote", true}, {"balance", true}}},
            {"credentialSchema", Json::array({schema("apiKey", "API key")})}},
       Json{{"provider", "STEADFAST"},
            {"label", "Steadfast"},
            {"capabilities", {{"bulkBook", true}, {"balance", true}, {"fraudCheck", true}}},
            {"credentialSchema", Json::array({schema("apiKey", "API key"), schema("secretKey", "Secret key")})}},
       Json{{"provider", "PAPERFLY"},
            {"label", "Paperfly"},
            {"credentialSchema", Json::array({schema("token", "Token")})}},
       Json{{"provider", "CARRYBEE"},
            {"label", "Carrybee"},
            {"capabilities", {{"quote", true}, {"webhooks", true}}},
            {"credentialSchema", Json::array({schema("apiKey", "API key")})}},
       Json{{"provider", "MANUAL"}, {"label", "Own delivery"}}});
}

void scriptCourierConnections(FakeService& service) {
  auto book = std::make_shared<CourierBook>();
  Json pathao = courierRow("cc-pathao", "PATHAO", "", "ACTIVE");
  pathao["lastTestedAt"] = courierIsoAgo(95);
  pathao["lastTestOk"] = true;
  pathao["lastWebhookAt"] = courierIsoAgo(7);
  // The default pickup store is the first one returned by the pickup-stores route, so the two ids
  // must be kept in step.
  pathao["settings"] = {{"defaultWeightGrams", 500}, {"defaultDeliveryType", "48"}, {"defaultPickupStoreId", "148201"}};
  // Never tested, so it has no test fields; the other REDX row below has a test time but no
  // result.
  Json redxOld = courierRow("cc-redx-old", "REDX", "RedX Uttara", "ACTIVE");
  Json redx = courierRow("cc-redx", "REDX", "RedX Gulshan", "DISABLED");
  redx["lastTestedAt"] = courierIsoAgo(60 * 30);
  Json steadfast = courierRow("cc-steadfast", "STEADFAST", "", "ERROR");
  steadfast["lastTestedAt"] = courierIsoAgo(60 * 5);
  steadfast["lastTestOk"] = false;
  steadfast["lastError"] = "Unauthorized: the API key was revoked on the Steadfast panel.";
  Json paperfly = courierRow("cc-paperfly", "PAPERFLY", "", "SUSPENDED");
  paperfly["sandbox"] = true;
  Json manual = courierRow("cc-manual", "MANUAL", "Own rider", "ACTIVE");
  book->rows = {pathao, redxOld, redx, steadfast, paperfly, manual};
  // Each handler looks its row up by id, so the rows must keep these ids for the routes to find
  // them.
  for (const Json& row : book->rows) routeCourier(service, book, row["id"]);

  service.on("GET", "/api/v1/app/shipping/providers", FakeAnswer::json(demoCourierCatalogue()));
  service.on("GET", kCourierPath, [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(Json(book->rows));
  });
  // A plain pointer for the creation handler, which registers further routes; the service must
  // still exist at this address when that handler runs.
  FakeService* routes = &service;
  service.on("POST", kCourierPath, [book, routes](const FakeRequest& r) {
    const Json body = Json::parse(r.body.empty() ? "{}" : r.body, nullptr, false);
    // Covers malformed JSON as well as valid JSON that is not an object, since contains is false
    // for those.
    if (body.is_discarded() || !body.contains("provider"))
      return FakeAnswer::json({{"message", "provider is required"}}, 400);
    for (const auto& [key, value] : body.value("credentials", Json::object()).items())
      if (value.is_string() && value.get<std::string>().find("wrong") != std::string::npos)
        return courierRefusal("The courier refused these keys.", "No merchant account matches this API key.");
    const std::string provider = body["provider"];
    const std::string id = "cc-new-" + provider;
    // The credentials are not copied into the row, so later answers cannot return them.
    Json row = courierRow(id, provider, body.value("label", ""), "ACTIVE");
    row["sandbox"] = body.value("sandbox", false);
    row["lastTestedAt"] = courierIsoAgo(0);
    row["lastTestOk"] = true;
    {
      // The lock covers only the append, which may move the rows other handlers point into;
      // registering the routes needs no access to them.
      std::lock_guard lock(book->mutex);
      book->rows.push_back(row);
    }
    // Without this the new connection would be listed but have no routes for updating, testing or
    // disabling it.
    routeCourier(*routes, book, id);
    return FakeAnswer::json(row, 201);
  });
}

}  // namespace ivrelt::demo
