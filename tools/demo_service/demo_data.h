#pragma once
// The demo data set: one user with two shops, the configuration, the sign-in endpoints and each
// shop's counter (demo_shop.h), so a newcomer can run the program without the real service.
#include <memory>

#include "demo_shop.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

// Accepted by every sign-in road; one-time and authenticator codes are "123456".
inline constexpr char kDemoIdentifier[] = "demo@ivrelt.test";
inline constexpr char kDemoPassword[] = "demo-password";

// Answers with a shop of its own, or with `shop`, which another service may have answered with
// before; returns the shop.
std::shared_ptr<DemoShop> scriptDemo(test::FakeService& service, std::shared_ptr<DemoShop> shop = nullptr);

}  // namespace ivrelt::demo
