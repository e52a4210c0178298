#pragma once
// What the signed-in member may do in the active shop, and the shop's own record and currency.
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/account.h"
#include "core/api/generated/models/store.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Permission keys ("orders.read") are compared exactly, case and all.
struct ShopAccess {
  api::AppAccessDto dto;
  // dto.permissions without duplicates.
  QSet<QString> permissions;

  explicit ShopAccess(api::AppAccessDto access);

  bool can(const QString& permission) const { return permissions.contains(permission); }
  // False for an empty list.
  bool canAny(const std::vector<QString>& keys) const;

  friend bool operator==(const ShopAccess& a, const ShopAccess& b) { return a.dto == b.dto; }
};

// Nothing without an active shop (and no request). Else the cached access of that shop when one
// is stored and readable, then the access fetched from the service, which replaces the cached
// one. A failed fetch ends the stream with its ApiProblem (fromHttpError); the cached access
// stays the last value.
extern const StreamProvider<std::optional<ShopAccess>> accessProvider;

// The shop's record, fetched anew whenever the main API client is rebuilt; no cache.
extern const FutureProvider<api::StoreDto> storeProvider;

// The currency of the active shop's last record that storeProvider fetched in this run (also
// while reloading or after a failed reload), else "BDT". A record of another shop never counts.
extern const Provider<QString> currencyProvider;

}  // namespace ivrelt
