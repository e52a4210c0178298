/*
 * Turns the choices made on a return sheet into a refund split and a request body. The constructor
 * derives returnable lines, sold serials, open drawers and a starting tender from the sale; later
 * the picked quantities and the tender drive every amount. refundTotal() prices the picks,
 * paidPart() caps what is handed back at what was paid, and duePart() is the rest. ReturnCommands
 * and returnRequest() then supply the keyed write and its bytes, and returnResultOf() decides
 * whether an answer counts as readable.
 */
#include "features/sales/model/return_draft.h"

#include <algorithm>
#include <utility>

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "features/till/public/bill_math.h"

namespace ivrelt {

namespace {

// Lines with nothing picked are left out. Serials are added only where some were chosen, and the
// register only for cash, so a drawer chosen before switching to card is not sent.
api::ReturnInputDto makeBody(const ReturnDraft& draft) {
  api::ReturnInputDto body;
  for (const ReturnLine& line : draft.lines()) {
    const int quantity = draft.picked(line.id);
    if (quantity < 1) continue;
    api::ReturnLineInputDto out;
    out.orderItemId = line.id;
    out.quantity = quantity;
    const QStringList serials = draft.pickedSerials(line.id);
    if (!serials.isEmpty()) out.serials = std::vector<QString>(serials.begin(), serials.end());
    body.lines.push_back(std::move(out));
  }
  body.restock = draft.restock();
  body.refundTender = draft.tender();
  body.reason = draft.reason().trimmed();
  if (draft.tender() == api::ReturnInputDtoRefundTender::cash && draft.drawer()) body.registerId = draft.drawer();
  return body;
}

}  // namespace

// lines_ is built from the member sale_, not from the moved-from parameter. This relies on sale_
// being declared before lines_ in the class.
ReturnDraft::ReturnDraft(api::SaleDetailDto sale, const PosContext& context)
    : sale_(std::move(sale)), lines_(returnableLines(sale_)) {
  for (const ReturnLine& line : lines_) {
    const QStringList serials = soldSerials(sale_, line.id);
    if (!serials.isEmpty()) serials_.insert(line.id, serials);
  }
  // Whether the register is switched on does not matter: an open shift has a drawer to pay from.
  for (const api::PosRegisterDto& reg : context.registers) {
    if (reg.openSession) drawers_.push_back({reg.id, reg.name});
  }
  if (!drawers_.empty()) drawer_ = drawers_.front().id;
  // When a known customer has no paid money left to get back, the refund can only lower the due,
  // so that is the starting tender. Otherwise it is cash if a drawer is open, and card if not.
  if (hasCustomer() && paidLeft() <= Decimal(0)) {
    tender_ = Tender::due;
  } else {
    tender_ = drawers_.empty() ? Tender::card : Tender::cash;
  }
}

bool ReturnDraft::hasCustomer() const { return sale_.customerId && !sale_.customerId->isEmpty(); }

std::vector<ReturnDraft::Tender> ReturnDraft::tenderChoices() const {
  std::vector<Tender> out;
  if (!drawers_.empty()) out.push_back(Tender::cash);
  for (Tender t : {Tender::card, Tender::bkash, Tender::nagad, Tender::rocket, Tender::bankTransfer, Tender::other}) {
    out.push_back(t);
  }
  if (hasCustomer()) out.push_back(Tender::due);
  return out;
}

QString ReturnDraft::tenderLabel(const PosStrings& strings, Tender tender) {
  if (tender == Tender::due) return strings("ret.offDue");
  return strings.tender(QString::fromStdString(tender.toJson().get<std::string>()));
}

// An unknown line id gives false, so more() ignores it. With 3 left on a line, the third pick is
// allowed and a fourth is refused.
bool ReturnDraft::canMore(const QString& lineId) const {
  const auto line = std::find_if(lines_.begin(), lines_.end(), [&](const ReturnLine& l) { return l.id == lineId; });
  return line != lines_.end() && picked(lineId) < line->left;
}

void ReturnDraft::more(const QString& lineId) {
  if (canMore(lineId)) picked_[lineId] = picked(lineId) + 1;
}

void ReturnDraft::less(const QString& lineId) {
  if (canLess(lineId)) picked_[lineId] = picked(lineId) - 1;
}

// The quantity is recomputed from the chosen list instead of being stepped, so the two can't drift
// apart. Choosing serials A and B gives 2; toggling A again leaves B and a quantity of 1.
void ReturnDraft::toggleSerial(const QString& lineId, const QString& serial) {
  QStringList chosen = pickedSerials(lineId);
  if (chosen.contains(serial)) {
    chosen.removeAll(serial);
  } else {
    chosen.push_back(serial);
  }
  pickedSerials_.insert(lineId, chosen);
  picked_[lineId] = static_cast<int>(chosen.size());
}

void ReturnDraft::setReason(const QString& text) { reason_ = text.left(kReturnReasonLength); }

// With 200 paid at the sale, 150 paid later on the due and 50 already refunded, 300 is left. A
// negative result becomes 0, so paidPart() never goes below zero through it.
Decimal ReturnDraft::paidLeft() const {
  const Decimal left = parseMoney(sale_.totalPaid) + parseMoney(sale_.duePaid) - parseMoney(sale_.totalRefunded);
  return left.isNegative() ? Decimal(0) : left;
}

// The qualified name calls the free function; unqualified, it would find this member instead.
Decimal ReturnDraft::refundTotal() const { return ivrelt::refundTotal(lines_, picked_); }

// For a refund of 500 with 300 left from paidLeft(), 300 goes back by the tender and duePart()
// gives the other 200. With the due tender this is 0 and the whole refund comes off the due.
Decimal ReturnDraft::paidPart() const {
  if (tender_ == Tender::due) return Decimal(0);
  return std::min(refundTotal(), paidLeft());
}

Decimal ReturnDraft::duePart() const { return round2(refundTotal() - paidPart()); }

// Uses "split" when both parts are above zero, as in 300 and 200, and "unpaid" when nothing was
// left to hand back although a tender was chosen.
std::optional<QString> ReturnDraft::splitNote(const PosStrings& strings) const {
  if (tender_ == Tender::due) return std::nullopt;
  const Decimal due = duePart();
  if (due <= Decimal(0)) return std::nullopt;
  const QString dueText = money(due, sale_.currency);
  const Decimal paid = paidPart();
  if (paid > Decimal(0)) {
    return strings("ret.split",
                   {{QStringLiteral("paid"), money(paid, sale_.currency)}, {QStringLiteral("due"), dueText}});
  }
  return strings("ret.unpaid", {{QStringLiteral("due"), dueText}});
}

bool ReturnDraft::showsDrawerChoice() const { return tender_ == Tender::cash && paidPart() > Decimal(0); }

// Needs a refund above zero and a reason that is more than spaces. A drawer is demanded only when
// cash will really leave it; a cash tender whose paid part is 0 passes without one.
bool ReturnDraft::canSubmit() const {
  if (refundTotal() <= Decimal(0)) return false;
  if (reason_.trimmed().isEmpty()) return false;
  return !(tender_ == Tender::cash && paidPart() > Decimal(0) && !drawer_);
}

api::ReturnInputDto ReturnDraft::body() const { return makeBody(*this); }

// Worded from the amounts in the service's answer, not from the draft's own split.
QString returnDoneText(const PosStrings& strings, const api::ReturnResultDto& result, const QString& currency) {
  const Decimal paidBack = parseMoney(result.paidBack);
  const Decimal offDue = parseMoney(result.offDue);
  if (paidBack <= Decimal(0)) return strings("ret.toastDue", {{QStringLiteral("amount"), money(offDue, currency)}});
  if (offDue > Decimal(0)) {
    return strings("ret.toastSplit", {{QStringLiteral("paid"), money(paidBack, currency)},
                                      {QStringLiteral("due"), money(offDue, currency)}});
  }
  return strings("ret.toastGiveBack", {{QStringLiteral("amount"), money(paidBack, currency)}});
}

ReturnCommands::ReturnCommands(ProviderContainer& container) : client_(container.read(posApiProvider)) {}

KeyedWrite ReturnCommands::write() const {
  KeyedWrite write;
  write.send = keyedSender(client_->httpClient());
  // An answer that does not parse as a return result is reported as unreadable to the keyed write.
  write.readable = [](const Json& answer) { return returnResultOf(answer).has_value(); };
  return write;
}

KeyedRequest returnRequest(const ReturnDraft& draft) {
  return KeyedRequest{
      "POST",
      QStringLiteral("/api/v1/app/pos/sales/") + api::detail::pathSegment(draft.sale().id) + QStringLiteral("/returns"),
      writeBody(draft.body().toJson())};
}

// Any parsing failure becomes an empty result, so callers never see an exception from here.
std::optional<api::ReturnResultDto> returnResultOf(const Json& answer) {
  try {
    return api::ReturnResultDto::fromJson(answer);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace ivrelt
