/*
 * Plays the payment connections of the demo shop: listing, connecting, changing, testing and
 * disconnecting gateways. The rows live as JSON in one book that the handlers share and lock, so
 * what is stored is also what is answered. Three connections are set up at the start, each with
 * its own routes by id; connecting a new one adds a row and then its routes. Refusals come either
 * from a marked credential or from the provider of the row, so the same request leads to the same
 * outcome.
 */
#include "demo_connections.h"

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

constexpr char kConnectionsPath[] = "/api/v1/app/payments/connections";

// Counts back from now in UTC, so the demo's times stay fresh at each start: 180 gives three hours
// ago, 60 * 24 * 40 gives forty days ago.
std::string connectionsIsoAgo(std::int64_t minutes) {
  const std::int64_t ms = QDateTime::currentMSecsSinceEpoch() - minutes * 60 * 1000;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// The mutex guards rows and made. The handlers hold the book by shared_ptr, which keeps it alive
// after the scripting function returns.
struct ConnectionsBook {
  std::mutex mutex;
  std::vector<Json> rows;
  int made = 0;
};

// The fields a row starts with. Keys such as lastError, lastTestedAt and webhookUrl are left out
// here and are set by the callers that need them.
Json connectionRow(const std::string& id, const std::string& provider, const std::string& label, int position) {
  return Json{{"id", id},
              {"provider", provider},
              {"label", label},
              {"displayName", ""},
              {"status", "ACTIVE"},
              {"enabled", true},
              {"sandbox", false},
              {"position", position},
              {"settings", Json::object()},
              {"credentialHint", ""},
              {"setupNotes", ""},
              {"egressIp", "203.0.113.24"},
              {"createdAt", connectionsIsoAgo(60 * 24 * 40)}};
}

// Null when no row has the id. The pointer goes into the vector, so it may be used only under the
// lock and until rows are added or removed.
Json* connectionIn(ConnectionsBook& book, const std::string& id) {
  const auto it = std::find_if(book.rows.begin(), book.rows.end(), [&](const Json& r) { return r["id"] == id; });
  return it == book.rows.end() ? nullptr : &*it;
}

FakeAnswer refusal(const std::string& message, const std::string& detail) {
  return FakeAnswer::json(
      {{"statusCode", 422}, {"code", "GATEWAY_REJECTED"}, {"message", message}, {"details", {{"detail", detail}}}},
      422);
}

// Looks at the top-level text values only and minds the case: a value "my-wrong-key" is refused,
// "Wrong" is not.
bool holdsWrongKey(const Json& credentials) {
  if (!credentials.is_object()) return false;
  for (const auto& [key, value] : credentials.items())
    if (value.is_string() && value.get<std::string>().find("wrong") != std::string::npos) return true;
  return false;
}

// Each handler keeps the id and searches the book at every request. When a row has been replaced
// by a newer connection, its old routes therefore answer 404.
void routeConnection(FakeService& service, const std::shared_ptr<ConnectionsBook>& book, const std::string& id) {
  const std::string path = std::string(kConnectionsPath) + "/" + id;
  service.on("POST", path, [book, id](const FakeRequest& r) {
    const Json change = Json::parse(r.body.empty() ? "{}" : r.body, nullptr, false);
    std::lock_guard lock(book->mutex);
    Json* row = connectionIn(*book, id);
    if (row == nullptr || change.is_discarded()) return FakeAnswer::json({{"message", "Not found"}}, 404);
    // Checked before the row is touched, so refused keys leave the stored connection unchanged.
    if (change.contains("credentials") && holdsWrongKey(change["credentials"]))
      return refusal("The gateway refused these keys.", "Invalid app secret for this merchant account.");
    // Only these keys are copied from the request. The credentials are not among them, so they are
    // not stored in the row or sent back.
    for (const char* key : {"displayName", "sandbox", "enabled", "position", "settings"})
      if (change.contains(key)) (*row)[key] = change[key];
    if (change.contains("credentials") || change.contains("sandbox")) {
      (*row)["status"] = "ACTIVE";
      (*row).erase("lastError");
      (*row)["lastTestedAt"] = connectionsIsoAgo(0);
    }
    return FakeAnswer::json(*row);
  });
  service.on("DELETE", path, [book, id](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    // Disconnecting keeps the row and marks it, so it still shows in the list.
    Json* row = connectionIn(*book, id);
    if (row == nullptr) return FakeAnswer::json({{"message", "Not found"}}, 404);
    (*row)["status"] = "DISABLED";
    (*row)["enabled"] = false;
    return FakeAnswer::json(*row);
  });
  service.on("POST", path + "/test", [book, id](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    Json* row = connectionIn(*book, id);
    if (row == nullptr) return FakeAnswer::json({{"message", "Not found"}}, 404);
    const std::string provider = (*row)["provider"];
    // The provider decides the result of a test: one is refused as unreachable, one answers
    // normally with ok false, and others pass.
    if (provider == "SSLCOMMERZ")
      return refusal("The gateway could not be reached.", "Store credential validation timed out after 30 s.");
    (*row)["lastTestedAt"] = connectionsIsoAgo(0);
    if (provider == "NAGAD")
      return FakeAnswer::json({{"ok", false}, {"detail", "Merchant ID is not active for online payments."}});
    return FakeAnswer::json({{"ok", true}, {"detail", "Token granted for merchant 01770-618575."}});
  });
}

}  // namespace

void scriptPaymentConnections(FakeService& service) {
  auto book = std::make_shared<ConnectionsBook>();
  Json bkash = connectionRow("pc-bkash", "BKASH", "bKash", 0);
  bkash["credentialHint"] = "01770-618575";
  bkash["webhookUrl"] = "https://api.example.com/webhooks/bkash/s-1";
  bkash["lastTestedAt"] = connectionsIsoAgo(180);
  bkash["lastTestOk"] = true;
  bkash["lastWebhookAt"] = connectionsIsoAgo(12);
  bkash["settings"] = {{"minAmount", 10}, {"maxAmount", 50000}};
  Json nagad = connectionRow("pc-nagad", "NAGAD", "Nagad", 1);
  nagad["enabled"] = false;
  nagad["displayName"] = "Nagad wallet";
  nagad["sandbox"] = true;
  nagad["credentialHint"] = "683002007104225";
  Json ssl = connectionRow("pc-ssl", "SSLCOMMERZ", "SSLCommerz", 2);
  ssl["status"] = "ERROR";
  ssl["lastError"] = "Store password rejected on the last payment check (2 hours ago).";
  ssl["lastTestedAt"] = connectionsIsoAgo(60 * 26);
  ssl["lastTestOk"] = false;
  ssl["webhookUrl"] = "https://api.example.com/webhooks/sslcommerz/s-1";
  ssl["settings"] = {{"emiEnabled", true}, {"theme", "dark"}};
  book->rows = {bkash, nagad, ssl};
  for (const Json& row : book->rows) routeConnection(service, book, row["id"]);

  service.on("GET", kConnectionsPath, [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(Json(book->rows));
  });
  FakeService* routes = &service;
  service.on("POST", kConnectionsPath, [book, routes](const FakeRequest& r) {
    const Json body = Json::parse(r.body.empty() ? "{}" : r.body, nullptr, false);
    // A body that is valid JSON but not an object holds no provider key, so it is refused here
    // too.
    if (body.is_discarded() || !body.contains("provider"))
      return FakeAnswer::json({{"message", "provider is required"}}, 400);
    if (holdsWrongKey(body.value("credentials", Json::object())))
      return refusal("The gateway refused these keys.", "Invalid app secret for this merchant account.");
    std::string id;
    Json row;
    {
      // The lock covers the id, the new row and the removal of the old one, so a listing sees
      // either the old connection or the new one.
      std::lock_guard lock(book->mutex);
      const std::string provider = body["provider"];
      id = "pc-new-" + std::to_string(++book->made);
      row = connectionRow(id, provider, provider, static_cast<int>(book->rows.size()));
      row["enabled"] = body.value("enabled", false);
      row["sandbox"] = body.value("sandbox", false);
      row["displayName"] = body.value("displayName", "");
      row["settings"] = body.value("settings", Json::object());
      row["lastTestedAt"] = connectionsIsoAgo(0);
      row["lastTestOk"] = true;
      // A provider connected again replaces its old connection.
      std::erase_if(book->rows, [&](const Json& old) { return old["provider"] == provider; });
      book->rows.push_back(row);
    }
    // Done after the lock is released. The row is a local copy, so it can be answered without
    // reading the book again.
    routeConnection(*routes, book, id);
    return FakeAnswer::json(row, 201);
  });
}

}  // namespace ivrelt::demo
