/*
 * Gives tests canned JSON replies and a window wired to the fake service. A test constructs
 * PayServiceRig, adds its own routes to rig.service, calls start() to sign in, puts a screen in
 * the window, and then reads what was sent through requests(). The JSON builders keep no state, so
 * a route can call them anew for each request and answer by its query. HeldAnswer keeps one reply
 * back so that a test can look at the screen in between.
 */
#pragma once
// The payments tests' fake shop: signed in to s-1 over the fake service on 127.0.0.1, payments,
// refunds and figures as the service sends them, and the helpers that answer the questions a
// dialog asks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/api/json.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/feedback.h"
#include "l10n/strings.h"
#include "session_rig.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::test {

inline Json payAccessOf(const std::vector<std::string>& permissions) {
  return Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}};
}

inline std::map<std::string, std::string> payQueryMap(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  // Full decoding turns %3A back into a colon. A key given twice keeps its last value, and reading
  // an absent key with [] yields an empty string, which atoi turns into 0.
  const QUrlQuery query(QString::fromStdString(request.query));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

// Answers the first question shown over any window with its confirm or its cancel button.
inline bool answerQuestion(bool yes) {
  // Set inside the wait and used after it. A visible dialog without the wanted button does not end
  // the wait.
  QPushButton* button = nullptr;
  const bool shown = spinUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->objectName() != u"confirmDialog") continue;
      button = w->findChild<QPushButton*>(yes ? QStringLiteral("confirmOk") : QStringLiteral("confirmCancel"));
      if (button != nullptr) return true;
    }
    return false;
  });
  if (!shown) return false;
  button->click();
  return true;
}

// A route whose answer waits until the test lets it go (or 20 s have passed).
struct HeldAnswer {
  // Shared with the handler's lambda, so the flag outlives this object if a request is still
  // waiting. It is atomic because the handler sleeps on its thread while another one calls
  // release().
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
  FakeHandler handler(FakeAnswer answer) const {
    return [flag = released, answer](const FakeRequest&) {
      // The deadline lets a test that never releases the answer end with a late reply instead of
      // hanging.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!flag->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return answer;
    };
  }
  void release() const { released->store(true); }
};

struct PayServiceRig {
  explicit PayServiceRig(std::vector<std::string> permissions = {"payments.read", "payments.refund", "orders.read"},
                         const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    rig.service.on("GET", "/api/v1/app/me/access", FakeAnswer::json(payAccessOf(permissions)));
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1366, 800);
  }

  ProviderContainer& start(std::vector<Override> extra = {}) {
    // Only the address goes in, so this rig must outlive every use of the container.
    extra.push_back(override(platformServicesProvider, &services));
    return rig.startSignedIn({"s-1"}, std::move(extra));
  }

  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      // The path must match whole and the query is held apart from it, so asking for /payments
      // does not count /payments/stats.
      if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
  }

  // Members are destroyed from the last to the first: the window with its child widgets goes while
  // the services and the session still exist. Keep this order.
  SessionRig rig;
  platform::PlatformServices services;
  QWidget window;
};

inline Json refundReplyJson(const std::string& status, const std::string& amount = "1250.50") {
  return Json{{"id", "rf-9"}, {"amount", amount}, {"currency", "BDT"}, {"status", status}};
}

}  // namespace ivrelt::test

namespace ivrelt::test {

// A payment row of the list; the rest as given (null removes a key).
inline Json paymentRowJson(const std::string& id, Json extra = Json::object()) {
  Json out{{"id", id},
           {"orderId", "order-" + id + "-0000"},
           {"orderNumber", "10" + id},
           {"customerName", "Rahim Uddin"},
           {"provider", "BKASH"},
           {"status", "CAPTURED"},
           {"sandbox", false},
           {"attempt", 1},
           {"amount", "1000.00"},
           {"currency", "BDT"},
           {"providerRef", "TRX" + id},
           {"createdAt", "2025-03-01T04:00:00.000Z"}};
  // Each given key replaces the whole default value or adds a new one. Since null erases, a row
  // cannot carry an explicit null.
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().is_null()) {
      out.erase(it.key());
    } else {
      out[it.key()] = it.value();
    }
  }
  return out;
}

inline Json pageMetaJson(int page, int total, int limit = 25) {
  // The page count rounds up: 60 payments at 25 give (60 + 24) / 25 = 3, and none give 0. Page 3
  // has no next page because 3 * 25 is not below 60.
  return Json{{"page", page},
              {"limit", limit},
              {"total", total},
              {"totalPages", (total + limit - 1) / limit},
              {"hasNextPage", page * limit < total},
              {"hasPreviousPage", page > 1}};
}

inline Json paymentsPageJson(int page, int total, int rows) {
  Json data = Json::array();
  // Ids run on across pages of 25, so page 2 starts at p26. The row count is not checked against
  // the total.
  for (int i = 0; i < rows; ++i) data.push_back(paymentRowJson("p" + std::to_string((page - 1) * 25 + i + 1)));
  return Json{{"data", data}, {"meta", pageMetaJson(page, total)}};
}

inline Json statsJson(int days, double oldestSeconds = 2000) {
  // Only days and oldestSeconds vary. Net is gross less fees less refunds, so the totals give 2000
  // - 36 - 300 = 1664. The default 2000 seconds is a little over 33 minutes, which a screen test
  // looks for in the waiting strip.
  return Json{{"days", days},
              {"byProvider", Json::array({Json{{"provider", "BKASH"},
                                               {"attempts", 3},
                                               {"captured", 2},
                                               {"failed", 1},
                                               {"abandoned", 0},
                                               {"conversionRate", 0.6667},
                                               {"grossCaptured", "2000.00"},
                                               {"fees", "0.00"},
                                               {"refunded", "300.00"},
                                               {"net", "1700.00"}}})},
              {"totals",
               {{"attempts", 3},
                {"captured", 2},
                {"grossCaptured", "2000.00"},
                {"fees", "36.00"},
                {"refunded", "300.00"},
                {"net", "1664.00"}}},
              {"pending", {{"count", 1}, {"oldestSeconds", oldestSeconds}}},
              {"series", Json::array()}};
}

inline Json paymentDetailJson(const std::string& id, Json extra = Json::object()) {
  Json out{
      {"id", id},
      {"order", {{"id", "o-1"}, {"orderNumber", "1001"}, {"customerName", "Rahim Uddin"}, {"phone", "01711000001"}}},
      {"provider", "BKASH"},
      {"status", "CAPTURED"},
      {"sandbox", false},
      {"attempt", 1},
      {"amount", "1000.00"},
      {"currency", "BDT"},
      {"providerRef", "TRX1"},
      {"createdAt", "2025-03-01T04:00:00.000Z"},
      {"paidAt", "2025-03-01T04:01:00.000Z"},
      {"events", Json::array({Json{{"event", "payment.created"}, {"at", "2025-03-01T04:00:00Z"}},
                              Json{{"event", "payment.captured"}, {"at", "2025-03-01T04:01:00Z"}}})},
      {"refunds", Json::array()}};
  // Same merge as for a list row, one level deep: giving "order" replaces the whole order, phone
  // included.
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().is_null()) {
      out.erase(it.key());
    } else {
      out[it.key()] = it.value();
    }
  }
  return out;
}

}  // namespace ivrelt::test
