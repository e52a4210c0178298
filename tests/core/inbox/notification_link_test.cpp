// A notification's link opens one of the app's own pages or nothing.
#include <gtest/gtest.h>

#include "app/router/routes.h"
#include "core/inbox/notification_link.h"

namespace ivrelt::inbox {
namespace {

// The patterns of every page inside the shell.
std::vector<QString> shellPatterns() {
  std::vector<QString> out;
  for (const RouteInfo& route : routeTable()) {
    // Pages outside the shell are left out of the list, so a link to /sign-in is refused simply
    // because no pattern matches it.
    if (route.placement != RoutePlacement::outsideShell) out.push_back(route.path);
  }
  return out;
}

// A link opens only if it is a path from the root that matches a pattern. The query is kept and a
// trailing slash is removed. An escaped slash stays escaped, so o%2F1 remains one segment and
// still matches as an id, while a real extra segment such as /refund does not.
TEST(NotificationLink, OnlyAPathOfTheAppsOwnRouteTableOpens) {
  const auto patterns = shellPatterns();
  const struct {
    const char* name;
    std::optional<QString> link;
    const char* opens;  // nullptr: ignored
  } cases[] = {
      {"an order with its query", QStringLiteral("/orders/o-1?tab=payments"), "/orders/o-1?tab=payments"},
      {"an id with an escaped slash", QStringLiteral("/orders/o%2F1"), "/orders/o%2F1"},
      {"a list page, trailing slash", QStringLiteral("/inventory/"), "/inventory"},
      {"a counter page", QStringLiteral("/pos/sales/s-1"), "/pos/sales/s-1"},
      {"no link", std::nullopt, nullptr},
      {"empty", QString(), nullptr},
      {"a full address", QStringLiteral("https://evil.test/orders/1"), nullptr},
      {"a scheme-relative address", QStringLiteral("//evil.test/orders/1"), nullptr},
      {"a script", QStringLiteral("javascript:alert(1)"), nullptr},
      {"a file", QStringLiteral("file:///etc/passwd"), nullptr},
      {"a relative path", QStringLiteral("orders/1"), nullptr},
      {"a backslash", QStringLiteral("/\\evil.test"), nullptr},
      {"a blank inside", QStringLiteral("/orders/o 1"), nullptr},
      {"a fragment", QStringLiteral("/orders/o-1#x"), nullptr},
      {"dot segments", QStringLiteral("/orders/../sign-in"), nullptr},
      {"a page outside the shell", QStringLiteral("/sign-in"), nullptr},
      {"a path no route has", QStringLiteral("/orders/o-1/refund"), nullptr},
      {"a web page the app lacks", QStringLiteral("/marketing/campaigns"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto opens = notificationLocation(c.link, patterns);
    if (c.opens) {
      // An empty result compares unequal to the wanted text, so a refused link fails here without
      // being dereferenced.
      EXPECT_EQ(opens, QString::fromUtf8(c.opens));
    } else {
      // The message is evaluated only when the expectation fails, which is when a value exists to
      // dereference.
      EXPECT_FALSE(opens) << opens->toStdString();
    }
  }
}

}  // namespace
}  // namespace ivrelt::inbox
