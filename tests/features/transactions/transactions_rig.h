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
  const QUrlQuery query(QString::fromStdString(request.query));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

// Answers the first question shown over any window with its confirm or its cancel button.
inline bool answerQuestion(bool yes) {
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
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
  FakeHandler handler(FakeAnswer answer) const {
    return [flag = released, answer](const FakeRequest&) {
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
    extra.push_back(override(platformServicesProvider, &services));
    return rig.startSignedIn({"s-1"}, std::move(extra));
  }

  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
  }

  SessionRig rig;
  platform::PlatformServices services;
  QWidget window;
};

inline Json refundReplyJson(const std::string& status, const std::string& amount = "1250.50") {
  return Json{{"id", "rf-9"}, {"amount", amount}, {"currency", "BDT"}, {"status", status}};
}

}  // namespace ivrelt::test
