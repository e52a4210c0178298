#pragma once
// The forms of the shift dialogs and the register dialog: what each field holds, when its button
// is enabled, the request it sends, and how each write is read. The key and the bytes of a write
// are the dialog's (the form kit's): made when it opens, the same bytes sent again under the same
// key while an outcome is unknown, so a retry after a lost answer records nothing twice.
#include <QString>
#include <QValidator>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/form/opening_key.h"
#include "core/format/money_input.h"
#include "core/money/decimal.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}
class ProviderContainer;

// The money field of the shift dialogs: Bengali digits typed or pasted become Latin ones, then the
// till's money rule keeps at most one point and two decimals.
class ShiftAmountValidator : public MoneyValidator {
  Q_OBJECT
 public:
  using MoneyValidator::MoneyValidator;
  State validate(QString& input, int& pos) const override;
};

// An optional note as sent: trimmed, none when blank.
std::optional<QString> noteOf(const QString& text);

class OpenShiftForm {
 public:
  QString amountText;
  QString noteText;
  // "0" opens; an empty or unreadable amount does not.
  bool canOpen() const;
  std::optional<api::OpenSessionDto> body() const;
};

class CashMovementForm {
 public:
  api::CashMovementInputDtoType kind = api::CashMovementInputDtoType::payOut;
  QString amountText;
  QString reasonText;
  // An amount above 0 and a reason that is not blank.
  bool ready() const;
  std::optional<api::CashMovementInputDto> body() const;
};

class CloseShiftForm {
 public:
  QString countedText;
  QString noteText;
  std::optional<Decimal> counted() const;
  bool canClose() const { return counted().has_value(); }
  std::optional<api::CloseSessionDto> body() const;
};

class NoSaleForm {
 public:
  QString reasonText;
  bool canOpen() const { return !reasonText.trimmed().isEmpty(); }
};

// The register dialog: adding (no register) or editing one.
class RegisterForm {
 public:
  explicit RegisterForm(std::optional<api::PosRegisterDto> editing = std::nullopt);
  const std::optional<api::PosRegisterDto>& editing() const { return editing_; }
  QString nameText;
  std::optional<QString> locationId;

  // The active locations in the list's order; the first default one (else the first) is chosen
  // when none is chosen yet.
  std::vector<api::LocationDto> offer(const std::vector<api::LocationDto>& all);
  bool canSave() const;
  api::CreatePosRegisterDto createBody() const;
  // Name and location only: switching on and off is the card's own request.
  api::UpdatePosRegisterDto updateBody() const;

 private:
  std::optional<api::PosRegisterDto> editing_;
};

// A register's name and location changed: an update, the same whenever it is sent again.
QCoro::Task<api::PosRegisterDto> sendRegisterChange(std::shared_ptr<api::AppPosClient> client, QString registerId,
                                                    api::UpdatePosRegisterDto body);

// The shift writes as their dialogs send them, byte for byte on every retry of one opening.
KeyedRequest openShiftRequest(const QString& registerId, const api::OpenSessionDto& body);
KeyedRequest cashMovementRequest(const QString& sessionId, const api::CashMovementInputDto& body);
KeyedRequest closeShiftRequest(const QString& sessionId, const api::CloseSessionDto& body);
KeyedRequest newRegisterRequest(const api::CreatePosRegisterDto& body);
// The reason as sent: trimmed.
KeyedRequest noSaleRequest(const QString& registerId, const QString& reason);
// The shift a stored write answered; none when it cannot be read.
std::optional<api::SessionDetailDto> sessionOf(const Json& record);

// The shift dialogs' requests over the counter's client, read once when the dialog acts. The
// dialogs call these and never the service themselves.
class ShiftCommands {
 public:
  explicit ShiftCommands(ProviderContainer& container);
  QCoro::Task<api::SessionDetailDto> session(QString sessionId) const;
  QCoro::Task<api::PosRegisterDto> changeRegister(QString registerId, api::UpdatePosRegisterDto body) const;
  // A shift write that answers the shift: a reused key's shift is read again, by the id the
  // refusal names or else `sessionId` (none: nothing to read).
  KeyedWrite sessionWrite(std::optional<QString> sessionId) const;
  // A new register: its answer is the register; a reused key's register is looked up in the
  // list by the id the refusal names.
  KeyedWrite registerWrite() const;
  // The no-sale's record, whose answer is not read: any 2xx stored it.
  KeyedWrite noSaleWrite() const;

 private:
  std::shared_ptr<api::AppPosClient> client_;
};

// A no-sale: the drawer first, then the record. A drawer that is not set up or fails stops it
// before anything is sent; offline the opening is not recorded. Every press pulses the drawer,
// also the retry of a record whose outcome is unknown (it goes again as it went).
struct NoSaleOutcome {
  bool done = false;
  std::optional<QString> error;  // the drawer's failure for the dialog's error line
};
using DrawerKick = std::function<QCoro::Task<>()>;
// One attempt of the record (the dialog's write); true once it is known stored. A failure is the
// attempt's own to show.
using NoSaleRecord = std::function<QCoro::Task<bool>(KeyedRequest made)>;
QCoro::Task<NoSaleOutcome> runNoSale(DrawerKick kick, NoSaleRecord record, bool offline, QString registerId,
                                     QString reason, PosStrings strings);

}  // namespace ivrelt
