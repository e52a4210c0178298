#pragma once
// What every counter screen knows about the signed-in member in the active shop.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/json.h"

namespace ivrelt {

// The shop block printed on receipts.
struct TillStore {
  QString name;
  std::optional<QString> phone;
  QString currency = QStringLiteral("BDT");
  std::optional<QString> facebook;
  std::optional<QString> slug;

  // Every key, absent values as null (the till's stored form).
  Json toJson() const;
  // Never fails: a missing or null name reads as empty, a missing currency as "BDT".
  static TillStore fromJson(const Json& json);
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
  // Without duplicates, in the order the access record lists them; `can` looks up exact keys.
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

  // The cashier's discount cap in whole percent: the fraction dropped, within 0 to INT_MAX.
  int discountCap() const;
  std::vector<api::PosRegisterDto> activeRegisters() const;
  std::optional<ReceiptQr> receiptQr() const;
  PosContext withRegisters(std::vector<api::PosRegisterDto> list) const;

  // The offline snapshot's form; snapshotAt is not part of it (it is the entry's saved time).
  Json toJson() const;
  // Reads the snapshot back with the entry's saved time; a missing or mistyped key throws
  // api::ModelReadError. Settings stored before "requireSaleCustomer" existed read it as false.
  static PosContext fromJson(const Json& json, const QDateTime& savedAt);
};

// The keys without repeats, first occurrence first.
QStringList permissionSet(const std::vector<QString>& keys);

}  // namespace ivrelt
