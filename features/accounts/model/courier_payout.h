#pragma once
// The courier payout dialog's state without widgets: the parcels picked in the order picked, the
// amount (replaced by the expected sum on every tick), the reference, the account, and the one
// write of the opening: its key, and the body once sent, resent unchanged while its outcome is
// unknown.
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/form/opening_key.h"
#include "core/list/selection.h"
#include "core/money/decimal.h"

namespace ivrelt {

class ApiProblem;

// Active bank, mobile wallet and cash-in-hand accounts, in the service's order.
std::vector<api::MoneyAccountDto> payoutAccounts(const std::vector<api::MoneyAccountDto>& accounts);

// What a payout attempt came to.
enum class PayoutOutcome {
  notSent,          // no account, no parcel or an amount that does not read: nothing went out
  saved,            // recorded: the dialog closes
  alreadyRecorded,  // the service has this key's payout already: the dialog closes
  unknown,          // no answer that says what happened: the same bytes go again under the same key
  refused,          // refused: the dialog is free again, under a new key
};
// The service may or may not have recorded the write: no answer, a time-out, a failure on its
// side, an answer that did not read.
bool payoutOutcomeUnknown(const ApiProblem& problem);
// A careful service refuses a known key sent with another body.
bool payoutKeyReused(const ApiProblem& problem);
// The payout as it goes over the wire, byte for byte on every retry of one opening.
KeyedRequest payoutRequest(const api::CreateSettlementDto& body);

class PayoutDraft {
 public:
  explicit PayoutDraft(api::CourierCashDto courier);

  const api::CourierCashDto& courier() const { return courier_; }
  // Every parcel is picked when the dialog opens.
  const RowSelection& picked() const { return picked_; }
  bool isPicked(const QString& shipmentId) const { return picked_.contains(shipmentId); }
  // Either way the amount becomes the new expected sum, over anything typed.
  void setPicked(const QString& shipmentId, bool on);

  // The picked parcels' dues added as decimals; none when a due does not read.
  std::optional<Decimal> expected() const { return expected_; }
  // Its plain two-decimal text: "300.30", "0.00" with nothing picked, empty when it does not read.
  QString expectedText() const;

  const QString& amount() const { return amount_; }
  void setAmount(const QString& text) { amount_ = text; }
  const QString& reference() const { return reference_; }
  void setReference(const QString& text) { reference_ = text; }
  const std::optional<QString>& account() const { return account_; }
  void chooseAccount(const std::optional<QString>& id) { account_ = id; }

  // An account and at least one parcel: the button may be pressed.
  bool ready() const { return account_.has_value() && picked_.count() > 0; }
  // The body of the input as it stands; none when not ready or the amount does not read as a
  // number (grouping separators and Bengali digits do not).
  std::optional<api::CreateSettlementDto> bodyFor(const QDate& today) const;

  // The write of this opening.
  const OpeningKey& key() const { return key_; }
  // A body went out and its outcome is unknown: the input is frozen and a retry sends it again.
  const std::optional<api::CreateSettlementDto>& pending() const { return pending_; }
  bool frozen() const { return pending_.has_value(); }
  // Held by the key as the kit holds every write: its bytes go again until an outcome is known.
  void markSent(api::CreateSettlementDto body);
  // A known refusal: the input is free and the next attempt is a new write.
  void release();

 private:
  void refillAmount();

  api::CourierCashDto courier_;
  RowSelection picked_;
  std::optional<Decimal> expected_;
  QString amount_;
  QString reference_;
  std::optional<QString> account_;
  OpeningKey key_;
  std::optional<api::CreateSettlementDto> pending_;
};

}  // namespace ivrelt
