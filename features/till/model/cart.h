#pragma once
// The bill rung up at the till and a held bill: immutable values, changed only by copies.
// Their JSON is what the till keeps on the device between runs, so the readers accept what
// earlier versions wrote and fill defaults for missing keys.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/json.h"
#include "core/api/model_support.h"
#include "core/money/decimal.h"

namespace ivrelt {

enum class DiscountType { percent, amount };

// A bill or line discount: percent points for `percent` (10 = 10 %), money for `amount`.
struct CartDiscount {
  DiscountType type = DiscountType::amount;
  Decimal value{};

  Json toJson() const;
  // Never fails: anything but an object gives none, an unknown type an amount, an unreadable value 0.
  static std::optional<CartDiscount> fromJson(const Json& json);
};

struct CartLine {
  QString variantId{};
  QString name{};
  std::optional<QString> label{};
  QString sku{};
  std::optional<QString> imageUrl{};
  Decimal listPrice{};
  // Typed over the list price; none: the list price applies.
  std::optional<Decimal> unitPrice{};
  int quantity = 1;
  // Shelf units at the register's location when the line was made.
  std::optional<int> stockHere{};
  bool tracked = false;
  QString note{};
  std::optional<CartDiscount> discount{};
  bool trackSerials = false;
  QStringList serials{};  // in the order chosen
  std::optional<QString> costPrice{};

  struct Changes {
    api::Tristate<Decimal> unitPrice{};
    api::Tristate<CartDiscount> discount{};
    api::Tristate<QString> costPrice{};
    std::optional<QString> note{};
    std::optional<QStringList> serials{};
  };
  // The quantity is always given. The copy holds at most `quantity` serials: lowering the
  // quantity drops those at the end.
  CartLine copyWith(int quantity, const Changes& changes) const;
  CartLine copyWith(int quantity) const;

  bool serialsShort() const { return trackSerials && serials.size() < quantity; }

  Json toJson() const;
  // Throws api::ModelReadError on a missing "variantId" or a key of the wrong kind.
  static CartLine fromJson(const Json& json);
};

// A customer typed in at the till rather than picked from the shop's customers.
struct NewCustomer {
  QString phone{};
  QString email{};  // lower case
  QString name{};
  // Identified by e-mail (or a bare name) rather than by phone.
  bool byEmail = false;
  // Typed into a blank form.
  bool manual = false;

  struct Changes {
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> name{};
  };
  NewCustomer copyWith(const Changes& changes) const;

  const QString& contact() const { return phone.isEmpty() ? email : phone; }

  Json toJson() const;
  static NewCustomer fromJson(const Json& json);
};

// The quotation a bill was loaded from.
struct CartQuotation {
  QString id{};
  QString number{};
  QString validUntil{};  // as the service sent it
  // Open when loaded: its prices and discounts were kept.
  bool held = false;
  std::optional<QString> note{};

  Json toJson() const;
  // None for anything but an object; throws api::ModelReadError on a "note" that is neither text nor null.
  static std::optional<CartQuotation> fromJson(const Json& json);
};

struct CartState {
  QList<CartLine> lines{};                 // newest first
  std::optional<CartDiscount> discount{};  // taken after the line discounts
  std::optional<api::CounterCustomerDto> customer{};
  std::optional<NewCustomer> newCustomer{};
  // Sent with the sale when not blank; no till command edits it.
  QString note{};
  std::optional<QString> billDate{};  // "yyyy-MM-dd" of a back-dated bill
  std::optional<CartQuotation> quotation{};

  // A field left out keeps its value, api::null clears it. A quotation link can only be
  // dropped here; a bill gets one from a loaded quotation or from storage.
  struct Changes {
    std::optional<QList<CartLine>> lines{};
    api::Tristate<CartDiscount> discount{};
    api::Tristate<api::CounterCustomerDto> customer{};
    api::Tristate<NewCustomer> newCustomer{};
    api::Tristate<QString> billDate{};
    bool dropQuotation = false;
  };
  CartState copyWith(const Changes& changes) const;

  bool isEmpty() const { return lines.isEmpty(); }

  Json toJson() const;
  // Throws api::ModelReadError (also the customer model's) on anything it cannot read whole.
  static CartState fromJson(const Json& json);
};

// A bill put aside under a label.
struct ParkedCart {
  QString id{};          // milliseconds since the epoch when it was held
  QDateTime parkedAt{};  // local time
  QString label{};
  CartState cart{};
  // The key of a payment of this bill that went out without a known outcome: paying the bill
  // again must use it, or a sale the service already made would be made twice.
  std::optional<QString> payKey{};

  Json toJson() const;
  // An absent or unreadable "parkedAt" reads as `readAt`; an absent or null "payKey" as none.
  // Throws api::ModelReadError on a missing "id" or "cart".
  static ParkedCart fromJson(const Json& json, const QDateTime& readAt = QDateTime::currentDateTime());
};

// A JSON count with its fraction cut off toward zero, clamped to int's range first (casting a
// double beyond it is undefined); none for NaN, so that the caller's default applies.
std::optional<int> wholeCount(const api::JsonNumber& number);

// A replacement that sets the field to the value, or clears it when there is none.
template <class T>
api::Tristate<T> replaceWith(const std::optional<T>& value) {
  if (value) return api::Tristate<T>(*value);
  return api::null;
}

}  // namespace ivrelt
