/*
 * Turns the service's configuration into a gate by the first rule that matches.
 */
#include "app/gate/app_gate.h"

#include "core/api/generated/models/config.h"
#include "core/config/semver.h"

namespace ivrelt {

const QString& platformEntry(const api::AppPlatformVersionsDto& versions, const QString& platform) {
  return platform == QLatin1String("linux") ? versions.linux : versions.windows;
}

AppGate evaluateGate(const std::optional<api::AppConfigDto>& config, const QString& version, const QString& platform) {
  if (!config) return GateOpen{};
  if (config->maintenance) {
    QString message = config->maintenance->trimmed();
    // A message of spaces alone counts as no maintenance.
    if (!message.isEmpty()) return GateMaintenance{std::move(message)};
  }
  // With 2.0.0 as the oldest supported and 2.3.0 as the latest, 1.9.0 must update, 2.1.0 opens
  // with 2.3.0 on offer, and 2.3.0 opens without one.
  if (compareVersions(version, platformEntry(config->minSupported, platform)) < 0) return GateUpdateRequired{};
  const QString& latest = platformEntry(config->latest, platform);
  if (compareVersions(version, latest) < 0) return GateOpen{latest};
  return GateOpen{};
}

// The result refers into value or to the static none, so value must outlive it.
const std::optional<api::AppConfigDto>& currentConfig(const AsyncValue<std::optional<api::AppConfigDto>>& value) {
  static const std::optional<api::AppConfigDto> none;
  const auto* config = value.valueOrPrevious();
  return config ? *config : none;
}

}  // namespace ivrelt
