/*
 * Plays the account part of a web service from memory, by registering handlers on a FakeService
 * for the profile, password, two-factor, identities, sessions and deletion routes. Except for the
 * two-factor setup route, which has a fixed answer, the handlers share one AccountBook, so a
 * change made through one route shows in the others: a new password is the one that disabling
 * two-factor then asks for. Each call to scriptAccount starts a new book, and nothing is saved
 * beyond it.
 */
#include "demo_account.h"

#include <memory>
#include <mutex>
#include <utility>

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

// The account's changing state. Handlers hold mutex whenever they read or write another field;
// only the first filling in scriptAccount goes without it, before a handler exists.
struct AccountBook {
  std::mutex mutex;
  Json user;
  // Empty means the account has no password: identities then reports Google as connected, and a
  // deletion request needs no password.
  std::string password;
  bool twoFactor = false;
  // Moves together with twoFactor: 8 when it is turned on, 0 when it is turned off.
  int codesLeft = 0;
  // One entry is current, which a password change relies on to know what to keep. Some entries
  // leave out ip, deviceLabel or lastUsedAt, so a client meets sessions with those fields missing.
  // The ids must match the list that registers the DELETE routes.
  Json sessions = Json::array({
      {{"id", "sess-here"},
       {"createdAt", "2026-01-10T08:00:00.000Z"},
       {"expiresAt", "2026-07-10T08:00:00.000Z"},
       {"current", true},
       {"ip", "103.48.16.2"},
       {"deviceLabel", "Ivrelt desk on Windows"},
       {"lastUsedAt", "2026-03-01T09:30:00.000Z"}},
      {{"id", "sess-phone"},
       {"createdAt", "2026-02-02T10:00:00.000Z"},
       {"expiresAt", "2026-08-02T10:00:00.000Z"},
       {"current", false},
       {"ip", "103.48.16.77"},
       {"deviceLabel", "Ivrelt on Android (Pixel 7)"},
       {"lastUsedAt", "2026-03-02T18:05:00.000Z"}},
      {{"id", "sess-tablet"},
       {"createdAt", "2026-02-20T12:00:00.000Z"},
       {"expiresAt", "2026-08-20T12:00:00.000Z"},
       {"current", false},
       {"deviceLabel", "Safari on iOS (iPad)"}},
      {{"id", "sess-old"},
       {"createdAt", "2025-11-01T07:00:00.000Z"},
       {"expiresAt", "2026-05-01T07:00:00.000Z"},
       {"current", false},
       {"ip", "27.147.200.9"},
       {"lastUsedAt", "2025-12-24T16:40:00.000Z"}},
  });
};

// With exceptions turned off, a malformed body parses to a discarded value, which is not an
// object, so accountText reads every key of it as empty.
Json accountBody(const FakeRequest& r) { return Json::parse(r.body, nullptr, false); }

FakeAnswer accountRefused(int status, const char* code, const char* message) {
  return FakeAnswer::json({{"statusCode", status}, {"code", code}, {"message", message}}, status);
}

// Gives an empty string for a missing key, a value that is not a string or a body that is not an
// object. A code sent as the number 123456 therefore reads as empty, just like no code.
std::string accountText(const Json& body, const char* key) {
  const auto it = body.is_object() ? body.find(key) : body.end();
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void scriptAccount(test::FakeService& service, DemoAccountOptions options) {
  // Each handler copies this pointer, which keeps the book alive after this function returns.
  auto book = std::make_shared<AccountBook>();
  book->user = std::move(options.user);
  book->password = std::move(options.password);
  const std::string me = "/api/v1/app/me";
  service.on("GET", me, [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    // Works on a copy, so the flag is derived from twoFactor at each read and never stored in the
    // user.
    Json user = book->user;
    user["twoFactorEnabled"] = book->twoFactor;
    return FakeAnswer::json(user);
  });
  service.on("PATCH", me, [book](const FakeRequest& r) {
    const Json body = accountBody(r);
    // Passing this check proves that body is an object with a string firstName, which the const
    // lookup below needs, since it must not be used on a missing key.
    if (accountText(body, "firstName").empty()) return accountRefused(400, "INVALID_BODY", "A first name is needed.");
    std::lock_guard lock(book->mutex);
    book->user["firstName"] = body["firstName"];
    book->user["lastName"] = body.value("lastName", "");
    return FakeAnswer::json(book->user);
  });
  service.on("POST", me + "/password", [book](const FakeRequest& r) {
    const Json body = accountBody(r);
    std::lock_guard lock(book->mutex);
    // On an account without a password, a missing currentPassword matches because both are empty,
    // and the request sets the first password.
    if (accountText(body, "currentPassword") != book->password)
      return accountRefused(400, "INVALID_PASSWORD", "The current password is not right.");
    book->password = accountText(body, "newPassword");
    // Only the current session survives a password change: of the four at the start, sess-here
    // stays and the other three go.
    Json kept = Json::array();
    for (const Json& s : book->sessions)
      if (s.value("current", false)) kept.push_back(s);
    book->sessions = kept;
    return FakeAnswer::json({{"message", "Password changed"}});
  });
  service.on("GET", me + "/2fa", [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    Json status = {{"enabled", book->twoFactor}, {"recoveryCodesRemaining", book->codesLeft}};
    if (book->twoFactor) {
      status["enrolledAt"] = "2026-03-01T10:00:00.000Z";
      status["method"] = "TOTP";
    }
    return FakeAnswer::json(status);
  });
  // Changes no state: two-factor stays off until the enable route accepts a code.
  service.on("POST", me + "/2fa/setup",
             FakeAnswer::json(
                 {{"secret", "JBFHX9CSUMMI2IFV"},
                  {"otpauthUrl", "otpauth://totp/Ivrelt:demo%40ivrelt.test?secret=JBFHX9CSUMMI2IFV&issuer=Ivrelt"}}));
  service.on("POST", me + "/2fa/enable", [book](const FakeRequest& r) {
    if (accountText(accountBody(r), "code") != kDemoTotpCode)
      return accountRefused(400, "TOTP_INVALID", "That code is not right. Try the newest one.");
    std::lock_guard lock(book->mutex);
    book->twoFactor = true;
    // Must equal the number of recovery codes in the answer below, as the status route reports it
    // as the codes remaining.
    book->codesLeft = 8;
    return FakeAnswer::json(
        {{"recoveryCodes",
          {"7KQ2-M9XD", "P4TA-8WRE", "ZC61-HN3B", "Q8YV-2LKS", "F3MJ-X7PE", "W9RC-5DGA", "B2NH-K6TU", "L5EX-1QZW"}}});
  });
  service.on("POST", me + "/2fa/disable", [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    if (accountText(accountBody(r), "password") != book->password)
      return accountRefused(400, "INVALID_PASSWORD", "That password is not right.");
    book->twoFactor = false;
    book->codesLeft = 0;
    return FakeAnswer::json({{"message", "Two-factor is off"}});
  });
  service.on("GET", me + "/identities", [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    // The connection is the reverse of having a password: with none, hasPassword is false and
    // connected is true, so the account always shows one way to sign in.
    Json providers =
        Json::array({{{"provider", "GOOGLE"}, {"configured", true}, {"connected", book->password.empty()}}});
    return FakeAnswer::json({{"hasPassword", !book->password.empty()}, {"providers", providers}});
  });
  service.on("GET", me + "/sessions", [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(book->sessions);
  });
  // Each starting session gets a route of its own, which stays after the session is gone. A
  // repeated DELETE finds nothing to drop and gives the same answer.
  for (const char* id : {"sess-here", "sess-phone", "sess-tablet", "sess-old"}) {
    const std::string target = id;
    service.on("DELETE", me + "/sessions/" + target, [book, target](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      Json kept = Json::array();
      for (const Json& s : book->sessions)
        if (s.value("id", "") != target) kept.push_back(s);
      book->sessions = kept;
      return FakeAnswer::json({{"message", "Signed out"}});
    });
  }
  // Checks the password but records nothing, so repeated requests get the same answer, with a
  // deadline thirty days after the request time.
  service.on("POST", me + "/deletion-request", [book](const FakeRequest& r) {
    const Json body = accountBody(r);
    std::lock_guard lock(book->mutex);
    if (!book->password.empty() && accountText(body, "password") != book->password)
      return accountRefused(400, "INVALID_PASSWORD", "That password is not right.");
    return FakeAnswer::json({{"status", "PENDING"},
                             {"requestedAt", "2026-03-01T10:00:00.000Z"},
                             {"deadlineAt", "2026-03-31T10:00:00.000Z"},
                             {"confirmationCode", "DEL-7F3K-29QA"}});
  });
}

}  // namespace ivrelt::demo
