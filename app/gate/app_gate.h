#pragma once
// Whether the service lets this version run: open, in maintenance, or below the oldest
// supported version. Decided from the application configuration and the running version.
#include <QString>

#include <optional>
#include <variant>

#include "core/api/generated/models/config.h"
#include "core/state/provider_container.h"

namespace ivrelt {

struct GateOpen {
  // Set when the service names a newer version for this platform.
  std::optional<QString> latest;
  friend bool operator==(const GateOpen&, const GateOpen&) = default;
};

struct GateMaintenance {
  QString message;  // trimmed, never empty
  friend bool operator==(const GateMaintenance&, const GateMaintenance&) = default;
};

struct GateUpdateRequired {
  friend bool operator==(const GateUpdateRequired&, const GateUpdateRequired&) = default;
};

using AppGate = std::variant<GateOpen, GateMaintenance, GateUpdateRequired>;

// The entry of a per-platform record this build reads: "linux" reads linux, anything else
// windows.
const QString& platformEntry(const api::AppPlatformVersionsDto& versions, const QString& platform);

// No configuration opens the gate; maintenance goes before a required update.
AppGate evaluateGate(const std::optional<api::AppConfigDto>& config, const QString& version, const QString& platform);

// The configuration, fetched once on the bare client (no token); any failure gives none.
// Invalidate it to fetch again (the gate page's retry).
extern const FutureProvider<std::optional<api::AppConfigDto>> appConfigProvider;

// The configuration in use: the last one received (none before the first answer), so a retry
// in flight keeps the previous one.
const std::optional<api::AppConfigDto>& currentConfig(const AsyncValue<std::optional<api::AppConfigDto>>& value);

extern const Provider<AppGate> appGateProvider;

}  // namespace ivrelt
