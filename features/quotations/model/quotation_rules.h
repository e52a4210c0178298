#pragma once
// The rules of quotations without a screen: a status's label, the list's filter, what the list
// and the detail show, the validity a save proposes, the bodies a save and an edit send, and the
// edit's draft lines.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/format/dates.h"
#include "core/ui/table_model.h"
#include "core/ui/tone.h"
#include "features/till/public/cart.h"
#include "l10n/strings.h"

namespace ivrelt {

inline constexpr int kQuotationsPageSize = 20;
inline constexpr int kQuotationNoteLimit = 1000;
inline constexpr int kQuotationValidityDays = 7;
inline constexpr int kQuotationProductLimit = 8;

struct QuotationStatusLabel {
  QString label;
  Tone tone = Tone::neutral;
  friend bool operator==(const QuotationStatusLabel&, const QuotationStatusLabel&) = default;
};
// A status the client does not know reads as cancelled.
QuotationStatusLabel quotationStatus(const PosStrings& strings, const api::QuotationStatus& status);
// Only open and expired quotations go back on a bill.
bool sellable(const api::QuotationStatus& status);

// One page of the list: each change is a page of its own to fetch.
struct QuotationsFilter {
  int page = 1;
  QString q;                  // trimmed
  std::optional<int> status;  // an api::QuotationStatus member; none for all
  friend bool operator==(const QuotationsFilter&, const QuotationsFilter&) = default;
};
size_t qHash(const QuotationsFilter& filter, size_t seed = 0) noexcept;

// A search or a status goes back to page 1; a page keeps both.
QuotationsFilter withSearch(QuotationsFilter filter, const QString& typed);
QuotationsFilter withStatus(QuotationsFilter filter, const std::optional<api::QuotationStatus>& status);
QuotationsFilter withPage(QuotationsFilter filter, int page);
api::AppPosQuotationListQuery listQuery(const QuotationsFilter& filter);
// The picker's query of one status: page 1, the search only when not empty.
api::AppPosQuotationListQuery pickerQuery(const QString& q, api::QuotationStatus status);

// "Walk-in customer" when the quotation names nobody; else its name and phone joined by " · ".
QString quotationCustomer(const PosStrings& strings, const api::QuotationDto& quotation);

struct QuotationRowView {
  QString id;
  QString number;
  QString createdAt;
  QString customer;  // the name, or the walk-in label
  std::optional<QString> phone;
  QString until;  // "until 20 Dec 2026"
  QuotationStatusLabel status;
  QString total;
  friend bool operator==(const QuotationRowView&, const QuotationRowView&) = default;
};
QuotationRowView quotationRowView(const PosStrings& strings, const api::QuotationDto& quotation);

// The list's columns and a quotation as one row of them.
std::vector<ColumnSpec> quotationColumns();
TableRow quotationTableRow(const QuotationRowView& row);

struct QuotationActions {
  bool print = true;
  bool cancel = false;
  bool edit = false;
  bool sell = false;
  friend bool operator==(const QuotationActions&, const QuotationActions&) = default;
};
QuotationActions quotationActions(const api::QuotationStatus& status);

struct QuotationLineView {
  QString name;
  QString sub;  // variant label, sku and note, those not empty
  QString quantityPrice;
  QString total;
};
struct QuotationInfoLine {
  QString label;
  QString value;
  bool emphasised = false;
  friend bool operator==(const QuotationInfoLine&, const QuotationInfoLine&) = default;
};
struct QuotationDetailView {
  QString title;
  QString subtitle;
  std::optional<QString> expired;  // only for an expired quotation
  std::vector<QuotationLineView> lines;
  QuotationStatusLabel status;
  std::vector<QuotationInfoLine> info;
  QuotationActions actions;
};
QuotationDetailView quotationDetailView(const PosStrings& strings, const api::QuotationDto& quotation);

// The shop-clock day of a quotation's validity; none when unreadable.
std::optional<QDate> validityDay(const QString& validUntil);
// A validity day counts only when it starts after `now`: today or earlier does not.
bool laterThanNow(const QDate& day, const ShopDateTime& now);
// The validity a save proposes: the linked quotation's own day when it is later than today,
// else today plus 7 days.
QDate proposedValidity(const std::optional<CartQuotation>& link, const ShopDateTime& now);

// The body of saving the bill as a quotation (new or update).
api::QuotationInputDto saveBody(const CartState& cart, const QString& note, const QDate& validity);

// The server's messages joined by blanks; a failure without any (no connection, a time-out)
// says what went wrong instead of showing an empty bar.
QString cancelFailureText(const PosStrings& strings, const ApiProblem& problem);

// The customer search text for a quotation's customer: its phone, else its name, else empty.
QString customerSearchText(const api::QuotationDto& quotation);
// The result whose id is the quotation's customer id, if any.
std::optional<api::CounterCustomerDto> matchingCustomer(const api::QuotationDto& quotation,
                                                        const std::vector<api::CounterCustomerDto>& found);

// One editable line of the item editor.
struct DraftLine {
  QString variantId;
  QString name;
  std::optional<QString> label;
  std::int64_t quantity = 1;
  QString shownPrice;
  std::optional<QString> priceOverride;
  std::optional<api::SaleDiscountInputDto> discount;
  std::optional<QString> note;
  friend bool operator==(const DraftLine&, const DraftLine&) = default;
};
std::vector<DraftLine> draftLinesOf(const api::QuotationDto& quotation);
// Above 0 is stored; 0 or less removes the line. No upper bound.
void setDraftQuantity(std::vector<DraftLine>& lines, std::size_t index, std::int64_t quantity);
// One more of a variant already drafted, else a new line at the end.
void addDraftProduct(std::vector<DraftLine>& lines, const api::CounterItemDto& item);
// The PATCH of the edited lines; the quotation's own customer, note and discounts go along, its
// validity only when it is later than today.
api::QuotationInputDto editBody(const api::QuotationDto& quotation, const std::vector<DraftLine>& lines,
                                const ShopDateTime& now);

// "Item · ৳120.00 · Discount" under a draft line's name.
QString draftLineSub(const PosStrings& strings, const DraftLine& line, const QString& currency);
// "Variant · SKU · 4 in stock" under a product result.
QString productResultSub(const PosStrings& strings, const api::CounterItemDto& item);

}  // namespace ivrelt
