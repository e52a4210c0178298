#pragma once
// The demo data set: one user with two shops, the configuration, and the sign-in endpoints, so a
// newcomer can run the program without the real service.
#include "support/fake_service.h"

namespace ivrelt::demo {

// Accepted by every sign-in road; one-time and authenticator codes are "123456".
inline constexpr char kDemoIdentifier[] = "demo@ivrelt.test";
inline constexpr char kDemoPassword[] = "demo-password";

void scriptDemo(test::FakeService& service);

}  // namespace ivrelt::demo
