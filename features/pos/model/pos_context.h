#pragma once
// What every counter screen knows about the signed-in member in the active shop.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/pos_counter.h"

namespace ivrelt {

// The shop block printed on receipts.
struct TillStore {
  QString name;
  std::optional<QString> phone;
  QString currency = QStringLiteral("BDT");
  std::optional<QString> facebook;
  std::optional<QString> slug;
};

// The label key and link of a receipt's QR code.
struct ReceiptQr {
  QString labelKey;
  QString link;
  friend bool operator==(const ReceiptQr&, const ReceiptQr&) = default;
};

struct PosContext {
  QString tenantId;
  QString tenantName;
  QString tenantSlug;
  QString memberName;
  bool posOnly = false;
  // Kept in the order the access record lists them; `can` looks up exact keys.
  QStringList permissions;
  api::ShopSettingsDto settings;
  TillStore store;
  std::vector<api::PosRegisterDto> registers;
  std::optional<QString> storefrontUrl;
  // Set only when read back from this device's offline snapshot: when it was saved.
  std::optional<QDateTime> snapshotAt;

  bool can(const QString& key) const { return permissions.contains(key); }
  bool canSell() const { return can(QStringLiteral("pos.sell")); }
  bool canRefund() const { return can(QStringLiteral("pos.refund")); }
  bool canDiscount() const { return can(QStringLiteral("pos.discount")); }
  bool canDrawer() const { return can(QStringLiteral("pos.drawer")); }
  bool canAddProducts() const { return can(QStringLiteral("products.create")); }
  bool isManager() const { return can(QStringLiteral("shop.manage")); }

  // The cashier's discount cap in whole percent (fraction dropped; out-of-range values clamped).
  int discountCap() const;
  std::vector<api::PosRegisterDto> activeRegisters() const;
  std::optional<ReceiptQr> receiptQr() const;
  PosContext withRegisters(std::vector<api::PosRegisterDto> list) const;
};

}  // namespace ivrelt
