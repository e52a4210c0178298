#pragma once
// The pay panel's rules: its own state (the quote, the tender rows, the refund choice), the
// changes the cashier makes to it, and what the panel shows and allows, read from that state,
// the till and the counter context on every render.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"
#include "core/ui/tone.h"
#include "features/pos/public/pos_context.h"
#include "features/till/model/pay_math.h"
#include "features/till/model/till_state.h"

namespace ivrelt {

// The tiles in their row, and the tenders behind "More".
const QStringList& mainTenders();
const QStringList& moreTenders();

// One opening of the panel: made new each time, so nothing of an earlier opening survives.
struct PayPanelState {
  std::optional<api::SaleQuoteDto> quote;
  std::optional<ApiProblem> problem;
  QList<TenderRow> rows;
  std::optional<int> activeRow;
  int nextRowId = 1;  // never reused within one opening
  QString refundTender = QStringLiteral("CASH");
  bool busy = false;
  bool padShown = false;
  // The bill as it was priced: the quote holds for that bill alone.
  std::optional<CartState> priced;
};

// Whether two bills price alike: the same lines, quantities, prices, discounts and serials.
bool samePricing(const CartState& a, const CartState& b);

// Who the sale is for, as the panel's rules need it.
struct PayCustomer {
  bool has = false;      // picked, typed in, or carried by the exchange or addition
  bool unnamed = false;  // typed in with a blank name
  bool missing = false;  // the shop asks for one on every sale and there is none (additions exempt)
};
PayCustomer payCustomerOf(const TillState& till, const PosContext& context);

// The figures over the quote's total (0 while unpriced), the exchange's credit and the rows.
PayMath payMathOf(const PayPanelState& state, const TillState& till);

// Whether the sale may be completed now: the pay button and Enter. Never for a bill without
// lines, a bill other than the one priced, or one over the cashier's discount cap.
bool payReady(const PayPanelState& state, const TillState& till, const PosContext& context);

// The totals priced on this device, without tax: offline, or when the service cannot be reached.
api::SaleQuoteDto localQuote(const CartState& cart);

// The quote arrived: kept with the till's bill it prices, and what is owed (less an exchange's
// credit) pre-filled as one cash row, made active.
PayPanelState withQuote(PayPanelState state, const api::SaleQuoteDto& quote, const TillState& till);
// A tile or a "More" entry: activates the tender's row, or adds one.
PayPanelState withTender(PayPanelState state, const QString& code, const TillState& till);
// An omitted value keeps the row's own.
PayPanelState withRowText(PayPanelState state, int rowId, const std::optional<QString>& amount,
                          const std::optional<QString>& reference = std::nullopt);
// A removed active row passes the activity to the first remaining row that is not a due row.
PayPanelState withoutRow(PayPanelState state, int rowId);
// A key of the number pad: the row it types into and that row's new amount; none for no
// active row or a due row.
std::optional<std::pair<int, QString>> keyedAmount(const PayPanelState& state, const QString& key);

struct TenderTile {
  QString code;
  bool selected = false;
  bool enabled = true;
  std::optional<QString> tooltipKey;
  friend bool operator==(const TenderTile&, const TenderTile&) = default;
};

struct PayRowView {
  int id = 0;
  QString tender;
  bool due = false;  // no field: shows the due amount
  Decimal dueAmount{};
  QString hintKey;                          // of the amount field
  std::optional<QString> referenceHintKey;  // none: no reference field
  bool active = false;
};

struct PayWarning {
  QString key;
  Tone tone = Tone::warn;
  friend bool operator==(const PayWarning&, const PayWarning&) = default;
};

// A figure with the tone of its amount; none is the plain text colour.
struct PayFigure {
  QString key;
  Decimal amount{};
  std::optional<Tone> tone;
};

struct PayView {
  bool problem = false;
  bool offline = false;
  bool priced = false;
  Decimal total{};
  std::optional<PayFigure> vat;
  // With an exchange: the credit, then "give back" or "to pay".
  std::optional<Decimal> credit;
  std::optional<PayFigure> balance;
  bool refundChoice = false;
  bool refundDueEnabled = false;
  bool tenders = false;
  QList<TenderTile> tiles;
  QList<TenderTile> more;
  bool moreAccent = false;
  QList<PayRowView> rows;
  bool quickAmounts = false;  // "Exact" and the suggestions
  Decimal exact{};
  QList<Decimal> suggestions;
  bool pad = false;
  bool padButton = false;
  QList<PayWarning> warnings;
  std::optional<PayFigure> footer;  // none while money goes back
  QString payKey;
  // The bill changed after it was priced ("pay.billChanged"), or breaks the cap ("line.capped").
  bool billChanged = false;
  std::optional<int> capped;
  bool ready = false;
  bool backEnabled = true;
};
PayView payViewOf(const PayPanelState& state, const TillState& till, const PosContext& context);

}  // namespace ivrelt
