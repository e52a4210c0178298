#include "features/inbox/inbox_feature.h"

#include "app/registry/feature_registry.h"
#include "features/inbox/model/notification_summary.h"

namespace ivrelt {

void registerInbox(FeatureRegistry& registry) {
  registry.addNavCount(QStringLiteral("/notifications"), unreadNotificationsProvider);
}

}  // namespace ivrelt
