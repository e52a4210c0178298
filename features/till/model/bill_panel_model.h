#pragma once
// What the bill panel shows of the till's bill and drafts, and the check of a typed bill
// discount. The panel keeps nothing of its own: every value is read from the till on render.
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "core/money/decimal.h"
#include "features/pos/public/pos_context.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/cart.h"
#include "features/till/model/till_state.h"

namespace ivrelt {

// The customer chip's text: the addition's customer, the picked customer's name, phone or
// e-mail, the typed name, then the typed phone or e-mail; none without any.
std::optional<QString> customerLabel(const CartState& cart, const std::optional<AddToDraft>& addTo);

// A typed bill discount against its base (what the line discounts leave) and the cashier's cap.
struct DiscountCheck {
  std::optional<Decimal> value;
  double percent = 0;  // of the base taken off
  bool overCap = false;
  bool valid = false;
};
DiscountCheck checkDiscount(const QString& text, DiscountType type, const Decimal& base, std::optional<int> cap);

// The cashier's discount cap over the bill as it stands, not only over the edit that made a
// discount: a "−" on a line with an amount off, or a line removed under a bill discount, raises
// its share. Every line's reduction below its list price and the bill discount's share of what
// the lines leave are held to it. None for a manager, and for a bill sold from a quotation,
// whose prices and discounts are the quotation's.
std::optional<int> capOver(const CartState& cart, const PosContext& context);

// Why the till refuses a change of the bill now, as a text key: "bill.frozen" while a payment of
// the bill went out without a known outcome, else "bill.whilePaying" while the pay panel is open;
// none while it takes changes.
std::optional<QString> billRefusal(const TillState& till);

struct BillLineView {
  const CartLine* line = nullptr;
  Decimal unitPrice{};
  bool overridden = false;
  Decimal discount{};  // shown when above 0
  Decimal total{};
  std::optional<int> shortOnShelf;  // the stock here, when below the quantity
  bool scanSerials = false;         // fewer serials than units
};

struct BillView {
  bool pending = false;  // the bill has lines
  bool dateChip = false;
  bool dateStrip = false;
  std::optional<QString> billDate;
  std::optional<QString> customer;
  // "Selling quotation ..." with its day, held or expired.
  bool quotation = false;
  bool quotationUpdate = false;
  QString emptyKey;  // shown without lines
  QList<BillLineView> lines;
  // The bill discount editor, when the member may discount and the bill has lines.
  bool discountEditor = false;
  Decimal discountBase{};
  std::optional<int> cap;  // none for a manager
  // The bill breaks the cashier's cap ("line.capped" with the cap): it cannot be paid.
  std::optional<int> capped;
  bool canPay = false;
  Decimal subtotal{};
  std::int64_t units = 0;
  Decimal discount{};  // line and bill discounts together
  std::optional<Decimal> credit;
  QString totalKey;
  Decimal total{};  // never negative: what an exchange gives back is shown as its size
  bool buttons = false;
};
// The view holds pointers into `till`'s bill: it lives no longer than that state.
BillView billViewOf(const TillState& till, const PosContext& context);

// A quotation's valid-until day on the shop clock, "5 Mar 2025"; the text itself when unreadable.
QString quotationDay(const QString& isoDateTime);

// The register's name for the preview; none when the till's register is not in the list.
std::optional<QString> registerNameOf(const TillState& till, const PosContext& context);

}  // namespace ivrelt
