#pragma once
// The courier payout dialog's state without widgets: the parcels picked in the order picked, the
// amount (replaced by the expected sum on every tick), the reference and the account. The
// dialog's write (its key and the bytes it sent) is the form kit's; while those bytes are held the
// draft takes no change, so what it shows is what goes again.
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/form/opening_key.h"
#include "core/list/selection.h"
#include "core/money/decimal.h"

namespace ivrelt {

// Active bank, mobile wallet and cash-in-hand accounts, in the service's order.
std::vector<api::MoneyAccountDto> payoutAccounts(const std::vector<api::MoneyAccountDto>& accounts);

// The payout as it goes over the wire, byte for byte on every retry of one opening.
KeyedRequest payoutRequest(const api::CreateSettlementDto& body);
// The service answers a stored payout with the courier's settlements; anything else did not read.
bool payoutAnswerReads(const Json& answer);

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
  void setAmount(const QString& text);
  const QString& reference() const { return reference_; }
  void setReference(const QString& text);
  const std::optional<QString>& account() const { return account_; }
  void chooseAccount(const std::optional<QString>& id);

  // An account and at least one parcel: the button may be pressed.
  bool ready() const { return account_.has_value() && picked_.count() > 0; }
  // The body of the input as it stands; none when not ready or the amount does not read as a
  // number (grouping separators and Bengali digits do not).
  std::optional<api::CreateSettlementDto> bodyFor(const QDate& today) const;

  // A body went out and its outcome is not known yet: every change is refused, so the input
  // stays what was sent.
  bool held() const { return held_; }
  void setHeld(bool held) { held_ = held; }

 private:
  void refillAmount();

  api::CourierCashDto courier_;
  RowSelection picked_;
  std::optional<Decimal> expected_;
  QString amount_;
  QString reference_;
  std::optional<QString> account_;
  bool held_ = false;
};

}  // namespace ivrelt
