#include "features/pos/model/pos_context.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>

namespace ivrelt {

int PosContext::discountCap() const {
  const api::JsonNumber& cap = settings.cashierDiscountCap;
  if (cap.isInteger()) return int(std::clamp<std::int64_t>(cap.toInt64(), INT_MIN, INT_MAX));
  const double d = cap.toDouble();
  if (std::isnan(d)) return 0;
  // A cast of a double outside int's range is undefined: clamp before dropping the fraction.
  return int(std::trunc(std::clamp(d, double(INT_MIN), double(INT_MAX))));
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

PosContext PosContext::withRegisters(std::vector<api::PosRegisterDto> list) const {
  PosContext copy = *this;
  copy.registers = std::move(list);
  return copy;
}

}  // namespace ivrelt
