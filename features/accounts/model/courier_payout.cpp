#include "features/accounts/model/courier_payout.h"

#include <QSet>

#include "core/api/api_problem.h"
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

bool payoutOutcomeUnknown(const ApiProblem& problem) { return writeResultOf(problem) == WriteOutcome::Result::unknown; }

bool payoutKeyReused(const ApiProblem& problem) { return writeResultOf(problem) == WriteOutcome::Result::recorded; }

KeyedRequest payoutRequest(const api::CreateSettlementDto& body) {
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/accounting/courier-settlements"), writeBody(body.toJson())};
}

PayoutDraft::PayoutDraft(api::CourierCashDto courier) : courier_(std::move(courier)) {
  for (const api::CourierParcelDto& parcel : courier_.unsettled) picked_.set(parcel.shipmentId, true);
  refillAmount();
}

void PayoutDraft::setPicked(const QString& shipmentId, bool on) {
  if (frozen()) return;
  picked_.set(shipmentId, on);
  refillAmount();
}

QString PayoutDraft::expectedText() const { return expected_ ? expected_->toStringFixed(2) : QString(); }

void PayoutDraft::refillAmount() {
  std::vector<api::CourierParcelDto> chosen;
  chosen.reserve(static_cast<std::size_t>(picked_.count()));
  for (const api::CourierParcelDto& parcel : courier_.unsettled)
    if (picked_.contains(parcel.shipmentId)) chosen.push_back(parcel);
  expected_ = api::sumOfDues(chosen);
  amount_ = expectedText();
}

std::optional<api::CreateSettlementDto> PayoutDraft::bodyFor(const QDate& today) const {
  if (!ready()) return std::nullopt;
  const QString typed = amount_.trimmed();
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

void PayoutDraft::markSent(api::CreateSettlementDto body) {
  key_.take(payoutRequest(body));
  pending_ = std::move(body);
}

void PayoutDraft::release() {
  pending_.reset();
  WriteOutcome refused;
  refused.result = WriteOutcome::Result::refused;
  key_.settle(refused);
}

}  // namespace ivrelt
