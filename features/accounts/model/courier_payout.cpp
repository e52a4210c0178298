/*
 * Turns a courier's unsettled parcels into a payout request and keeps the user's input for it.
 * PayoutDraft starts with every parcel picked; a changed pick recomputes the expected sum and
 * writes it over the amount, and bodyFor() then turns the draft into the body that payoutRequest()
 * serialises. While the draft is held, the setters for picks, amount, reference and account change
 * nothing. payoutAnswerReads() checks the shape of the reply.
 */
#include "features/accounts/model/courier_payout.h"

#include <QSet>

#include "core/api/courier_dues.h"
#include "core/format/day_range.h"

namespace ivrelt {

std::vector<api::MoneyAccountDto> payoutAccounts(const std::vector<api::MoneyAccountDto>& accounts) {
  using Kind = api::MoneyAccountDtoKind;
  std::vector<api::MoneyAccountDto> out;
  for (const api::MoneyAccountDto& account : accounts) {
    const bool receives =
        account.kind == Kind::bank || account.kind == Kind::mobileWallet || account.kind == Kind::cashInHand;
    if (account.isActive && receives) out.push_back(account);
  }
  return out;
}

KeyedRequest payoutRequest(const api::CreateSettlementDto& body) {
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/accounting/courier-settlements"), writeBody(body.toJson())};
}

// An empty array reads as an answer too, since only elements that are there get parsed. One
// element that throws fails the whole answer, and the exception goes no further.
bool payoutAnswerReads(const Json& answer) {
  if (!answer.is_array()) return false;
  try {
    for (const Json& settlement : answer) (void)api::CourierSettlementDto::fromJson(settlement);
  } catch (...) {
    return false;
  }
  return true;
}

PayoutDraft::PayoutDraft(api::CourierCashDto courier) : courier_(std::move(courier)) {
  for (const api::CourierParcelDto& parcel : courier_.unsettled) picked_.set(parcel.shipmentId, true);
  refillAmount();
}

void PayoutDraft::setPicked(const QString& shipmentId, bool on) {
  if (held_) return;
  picked_.set(shipmentId, on);
  refillAmount();
}

void PayoutDraft::setAmount(const QString& text) {
  if (!held_) amount_ = text;
}

void PayoutDraft::setReference(const QString& text) {
  if (!held_) reference_ = text;
}

void PayoutDraft::chooseAccount(const std::optional<QString>& id) {
  if (!held_) account_ = id;
}

QString PayoutDraft::expectedText() const { return expected_ ? expected_->toStringFixed(2) : QString(); }

void PayoutDraft::refillAmount() {
  std::vector<api::CourierParcelDto> chosen;
  chosen.reserve(static_cast<std::size_t>(picked_.count()));
  for (const api::CourierParcelDto& parcel : courier_.unsettled)
    if (picked_.contains(parcel.shipmentId)) chosen.push_back(parcel);
  // Only picked parcels are summed, in the courier's order: dues of 100.10 and 200.20 give 300.30,
  // which becomes the amount's text.
  expected_ = api::sumOfDues(chosen);
  amount_ = expectedText();
}

std::optional<api::CreateSettlementDto> PayoutDraft::bodyFor(const QDate& today) const {
  if (!ready()) return std::nullopt;
  const QString typed = amount_.trimmed();
  // Blank text and text that does not parse both end without a body, so a missing amount is not
  // sent as zero.
  const std::optional<Decimal> amount = typed.isEmpty() ? std::nullopt : Decimal::parse(typed);
  if (!amount) return std::nullopt;
  api::CreateSettlementDto body;
  body.provider = courier_.provider;
  body.intoMoneyAccountId = *account_;
  body.settledOn = apiDay(today);
  for (const QString& id : picked_.all()) body.shipmentIds.push_back(id);
  body.netReceived = api::DecimalNumber(amount->toString());
  const QString reference = reference_.trimmed();
  if (!reference.isEmpty()) body.reference = reference;
  return body;
}

}  // namespace ivrelt
