/*
 * Converts the counter context to JSON and back, and answers questions derived from it: the
 * discount cap, the active registers and the receipt's QR link. The controller writes toJson() to
 * the offline snapshot and rebuilds the context with fromJson() when the service can't be reached.
 * Reading is strict for the context's own fields, where a bad one throws ModelReadError, and
 * lenient for the shop block, where a bad one counts as absent. A key added to toJson() therefore
 * needs a matching read that copes with snapshots saved before it.
 */
#include "features/pos/public/pos_context.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "core/api/model_read_error.h"

namespace ivrelt {

namespace {

const QString kContextModel = QStringLiteral("PosContext");

Json textOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

// A missing key, a null and a value of another type all give nullopt, so a damaged optional field
// never stops the read.
std::optional<QString> optionalText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

[[noreturn]] void failRead(const char* key, const char* cause, const Json& json) {
  throw api::ModelReadError(kContextModel, QString::fromLatin1(key), QString::fromLatin1(cause), json);
}

// Null is reported as missing and is tested before the type, so the error names the real cause.
// The returned reference points into json, which must stay alive while it is used.
const Json& member(const Json& json, const char* key, bool (Json::*isType)() const noexcept, const char* cause) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) failRead(key, "missing", json);
  if (!((*it).*isType)()) failRead(key, cause, json);
  return *it;
}

QString text(const Json& json, const char* key) {
  return QString::fromStdString(member(json, key, &Json::is_string, "not a text").get<std::string>());
}

}  // namespace

Json TillStore::toJson() const {
  return Json{{"name", name.toStdString()},
              {"phone", textOrNull(phone)},
              {"currency", currency.toStdString()},
              {"facebook", textOrNull(facebook)},
              {"slug", textOrNull(slug)}};
}

// Nothing here throws for a bad field: a missing name becomes an empty string and a missing
// currency becomes BDT, the same default the struct has.
TillStore TillStore::fromJson(const Json& json) {
  TillStore store;
  store.name = optionalText(json, "name").value_or(QString());
  store.phone = optionalText(json, "phone");
  store.currency = optionalText(json, "currency").value_or(QStringLiteral("BDT"));
  store.facebook = optionalText(json, "facebook");
  store.slug = optionalText(json, "slug");
  return store;
}

// The result lies between 0 and INT_MAX, with no upper limit of 100 applied. A cap of 12.9 gives
// 12, -3.5 gives 0 and 1e12 gives 2147483647.
int PosContext::discountCap() const {
  const api::JsonNumber& cap = settings.cashierDiscountCap;
  // A cap below zero would count every bill, even one without a discount, as over it.
  if (cap.isInteger()) return int(std::clamp<std::int64_t>(cap.toInt64(), 0, INT_MAX));
  const double d = cap.toDouble();
  // NaN compares false with both limits, so the clamp below would pass it on, and casting NaN to
  // int is undefined.
  if (std::isnan(d)) return 0;
  // A cast of a double outside int's range is undefined: clamp before dropping the fraction.
  return int(std::trunc(std::clamp(d, 0.0, double(INT_MAX))));
}

std::vector<api::PosRegisterDto> PosContext::activeRegisters() const {
  std::vector<api::PosRegisterDto> out;
  std::copy_if(registers.begin(), registers.end(), std::back_inserter(out),
               [](const api::PosRegisterDto& r) { return r.isActive; });
  return out;
}

std::optional<ReceiptQr> PosContext::receiptQr() const {
  static const QRegularExpression facebookLink(QStringLiteral("^https?://"));
  if (store.facebook && facebookLink.match(*store.facebook).hasMatch())
    return ReceiptQr{QStringLiteral("receipt.qrFacebook"), *store.facebook};
  if (storefrontUrl && storefrontUrl->startsWith(QLatin1String("https://")))
    return ReceiptQr{QStringLiteral("receipt.qrShop"), *storefrontUrl};
  return std::nullopt;
}

// Leaves this object as it was, so reloadRegisters() can prepare the next context in full before
// it publishes it with setData().
PosContext PosContext::withRegisters(std::vector<api::PosRegisterDto> list) const {
  PosContext copy = *this;
  copy.registers = std::move(list);
  return copy;
}

// snapshotAt is left out on purpose of the format: the save time is kept with the database entry
// and comes back through fromJson()'s savedAt. Inactive registers are written too.
Json PosContext::toJson() const {
  Json keys = Json::array();
  for (const QString& key : permissions) keys.push_back(key.toStdString());
  Json list = Json::array();
  for (const api::PosRegisterDto& r : registers) list.push_back(r.toJson());
  return Json{{"tenantId", tenantId.toStdString()},
              {"tenantName", tenantName.toStdString()},
              {"tenantSlug", tenantSlug.toStdString()},
              {"memberName", memberName.toStdString()},
              {"posOnly", posOnly},
              {"permissions", std::move(keys)},
              {"settings", settings.toJson()},
              {"store", store.toJson()},
              {"registers", std::move(list)},
              {"storefrontUrl", textOrNull(storefrontUrl)}};
}

// Throws on the first bad field, so a half-filled context is never returned.
// PosContextController::build() calls this outside its try block, so the error becomes the result
// of the build.
PosContext PosContext::fromJson(const Json& json, const QDateTime& savedAt) {
  if (!json.is_object()) throw api::ModelReadError(kContextModel, {}, QStringLiteral("not an object"), json);
  PosContext c;
  c.tenantId = text(json, "tenantId");
  c.tenantName = text(json, "tenantName");
  c.tenantSlug = text(json, "tenantSlug");
  c.memberName = text(json, "memberName");
  c.posOnly = member(json, "posOnly", &Json::is_boolean, "not a boolean").get<bool>();
  std::vector<QString> keys;
  for (const Json& key : member(json, "permissions", &Json::is_array, "not a list")) {
    if (!key.is_string()) failRead("permissions", "holds a value that is not a text", json);
    keys.push_back(QString::fromStdString(key.get<std::string>()));
  }
  c.permissions = permissionSet(keys);
  // Snapshots from before the setting existed lack the key; a stored value wins.
  Json settings{{"requireSaleCustomer", false}};
  // The object check comes first because update() on anything else would throw the JSON library's
  // own error instead of ModelReadError.
  settings.update(member(json, "settings", &Json::is_object, "not an object"));
  c.settings = api::ShopSettingsDto::fromJson(settings);
  c.store = TillStore::fromJson(member(json, "store", &Json::is_object, "not an object"));
  for (const Json& r : member(json, "registers", &Json::is_array, "not a list")) {
    c.registers.push_back(api::PosRegisterDto::fromJson(r));
  }
  // Optional, unlike the fields above: toJson() writes null when there is no storefront, so null
  // and a missing key both mean none, while any other non-text value is an error.
  if (const auto it = json.find("storefrontUrl"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) failRead("storefrontUrl", "not a text", json);
    c.storefrontUrl = QString::fromStdString(it->get<std::string>());
  }
  c.snapshotAt = savedAt;
  return c;
}

// Drops repeats and keeps the first place of each key: pos.sell, shop.read, pos.sell becomes
// pos.sell, shop.read. The set is there for quick lookup only; the list carries the order.
QStringList permissionSet(const std::vector<QString>& keys) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& key : keys) {
    if (!seen.contains(key)) {
      seen.insert(key);
      out.push_back(key);
    }
  }
  return out;
}

}  // namespace ivrelt
