#pragma once
// The signed-in user's own account: the profile and its name change, the password, two-factor
// set-up with a fixed key (the code "123456" turns it on), the four signed-in devices, the
// identities (with or without a password) and the deletion request.
#include <string>

#include "support/fake_service.h"

namespace ivrelt::demo {

// The code the demo's authenticator "shows", and the recovery codes turning it on gives.
inline constexpr char kDemoTotpCode[] = "123456";

struct DemoAccountOptions {
  Json user;                               // the profile GET "/me" answers, changed by a name change
  std::string password = "demo-password";  // empty: an account without one
};

void scriptAccount(test::FakeService& service, DemoAccountOptions options);

}  // namespace ivrelt::demo
