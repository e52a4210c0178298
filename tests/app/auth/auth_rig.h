/*
 * Supplies the sign-in tests with canned answers and a way to see both ends of an exchange. A test
 * sets the service's answers, hands the client and the sink to a controller, then compares the
 * request bodies that arrived and the user ids that the sink recorded.
 */
#pragma once
// The sign-in controllers over a real bare client to the fake service; finished sign-ins are
// collected instead of reaching a session.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/auth/second_factor.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/auth.h"
#include "core/api/json.h"
#include "core/net/qt_http_client.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::test {

inline Json sessionJson(const std::string& userId = "u-1") {
  return Json{
      {"accessToken", "access-1"},
      {"expiresIn", 900},
      {"tokenType", "Bearer"},
      {"user", {{"id", userId}, {"status", "ACTIVE"}, {"twoFactorEnabled", false}, {"emailVerified", true}}},
      {"tenants",
       Json::array({{{"id", "s-1"}, {"slug", "s-1"}, {"name", "One"}, {"role", "OWNER"}, {"status", "ACTIVE"}}})},
      {"refreshToken", "refresh-1"},
      {"refreshExpiresAt", "2099-01-01T00:00:00.000Z"}};
}

// The error body of the service.
inline FakeAnswer problemAnswer(int status, const char* code, Json details = Json::object(),
                                const char* message = nullptr) {
  Json body{{"code", code}, {"details", std::move(details)}};
  // Left out rather than sent as null when there is none, so tests can set a service that words
  // its refusal against one that gives just a code.
  if (message != nullptr) body["message"] = message;
  return FakeAnswer::json(body, status);
}

class AuthRig {
 public:
  AuthRig()
      : api(std::make_shared<api::AppClient>(std::make_shared<net::QtHttpClient>(
            net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test"))))) {}

  SessionSink sink() {
    // Captures the rig by pointer, so a controller holding the sink must not outlive the rig.
    return [this](api::AppSessionDto session) -> QCoro::Task<> {
      signedIn.push_back(session.user.id);
      co_return;
    };
  }
  static StringsSource english() {
    return [] { return PosStrings(QStringLiteral("en")); };
  }
  static QString en(const char* key) { return PosStrings(QStringLiteral("en"))(QString::fromUtf8(key)); }

  // The JSON bodies sent to `path`, in order.
  std::vector<Json> bodiesTo(const std::string& path) const {
    std::vector<Json> out;
    for (const auto& r : service.requests()) {
      // A request without a body becomes a null Json, so the size of the result still counts the
      // requests.
      if (r.path == path) out.push_back(r.body.empty() ? Json() : Json::parse(r.body));
    }
    return out;
  }

  // Declared before api because members are built in this order and api's initialiser asks the
  // service for its base URL.
  FakeService service;
  std::shared_ptr<api::AppClient> api;
  std::vector<QString> signedIn;
};

}  // namespace ivrelt::test
