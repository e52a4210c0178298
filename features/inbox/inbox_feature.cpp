/*
 * Registers the notification and conversation pages as factories, along with the unread count for
 * the notifications path. Each screen gets a callback that reads the router from the container
 * only when it navigates, so the container must outlive the screens.
 */
#include "features/inbox/inbox_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/inbox/model/notification_summary.h"
#include "features/inbox/ui/inbox_screen.h"
#include "features/inbox/ui/notifications_screen.h"

namespace ivrelt {

void registerInbox(FeatureRegistry& registry) {
  registry.addNavCount(QStringLiteral("/notifications"), unreadNotificationsProvider);
  registry.addPage(QStringLiteral("/notifications"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    ProviderContainer* container = &c;
    return new NotificationsScreen(
        c, [container](const QString& location) { container->read(routerProvider)->go(location); });
  });
  // One factory serves both paths: "/inbox/42" passes thread id 42 to the screen, while an empty
  // id becomes nullopt.
  const auto inbox = [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    ProviderContainer* container = &c;
    const QString id = m.param(QStringLiteral("id"));
    return new InboxScreen(c, id.isEmpty() ? std::nullopt : std::optional<QString>(id),
                           [container](const QString& location) { container->read(routerProvider)->go(location); });
  };
  registry.addPage(QStringLiteral("/inbox"), inbox);
  registry.addPage(QStringLiteral("/inbox/:id"), inbox);
}

}  // namespace ivrelt
