#pragma once
// The forms of the shift dialogs and the register dialog: what each field holds, when its button
// is enabled, the body it sends. Each form makes its idempotency key when it is made (the dialog
// opens) and sends that one on every press, so a retry after a lost answer records nothing twice.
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
  OpenShiftForm();
  const QString& key() const { return key_.value(); }
  QString amountText;
  QString noteText;
  // "0" opens; an empty or unreadable amount does not.
  bool canOpen() const;
  std::optional<api::OpenSessionDto> body() const;

 private:
  OpeningKey key_;
};

class CashMovementForm {
 public:
  CashMovementForm();
  const QString& key() const { return key_.value(); }
  api::CashMovementInputDtoType kind = api::CashMovementInputDtoType::payOut;
  QString amountText;
  QString reasonText;
  // An amount above 0 and a reason that is not blank.
  bool ready() const;
  std::optional<api::CashMovementInputDto> body() const;

 private:
  OpeningKey key_;
};

class CloseShiftForm {
 public:
  CloseShiftForm();
  const QString& key() const { return key_.value(); }
  QString countedText;
  QString noteText;
  std::optional<Decimal> counted() const;
  bool canClose() const { return counted().has_value(); }
  std::optional<api::CloseSessionDto> body() const;

 private:
  OpeningKey key_;
};

class NoSaleForm {
 public:
  NoSaleForm();
  const QString& key() const { return key_.value(); }
  QString reasonText;
  bool canOpen() const { return !reasonText.trimmed().isEmpty(); }

 private:
  OpeningKey key_;
};

// The register dialog: adding (no register) or editing one.
class RegisterForm {
 public:
  explicit RegisterForm(std::optional<api::PosRegisterDto> editing = std::nullopt);
  const QString& key() const { return key_.value(); }
  const std::optional<api::PosRegisterDto>& editing() const { return editing_; }
  QString nameText;
  std::optional<QString> locationId;

  // The active locations in the list's order; the first default one (else the first) is chosen
  // when none is chosen yet.
  std::vector<api::LocationDto> offer(const std::vector<api::LocationDto>& all);
  bool canSave(bool saving) const;
  api::CreatePosRegisterDto createBody() const;
  // Name and location only: switching on and off is the card's own request.
  api::UpdatePosRegisterDto updateBody() const;

 private:
  std::optional<api::PosRegisterDto> editing_;
  OpeningKey key_;
};

// The writes, each with the form's key. Arguments are taken by value: they outlive the wait.
QCoro::Task<api::SessionDetailDto> sendOpenShift(std::shared_ptr<api::AppPosClient> client, QString registerId,
                                                 api::OpenSessionDto body, QString key);
QCoro::Task<api::SessionDetailDto> sendCashMovement(std::shared_ptr<api::AppPosClient> client, QString sessionId,
                                                    api::CashMovementInputDto body, QString key);
QCoro::Task<api::SessionDetailDto> sendCloseShift(std::shared_ptr<api::AppPosClient> client, QString sessionId,
                                                  api::CloseSessionDto body, QString key);
QCoro::Task<api::PosRegisterDto> sendNewRegister(std::shared_ptr<api::AppPosClient> client,
                                                 api::CreatePosRegisterDto body, QString key);
QCoro::Task<api::PosRegisterDto> sendRegisterChange(std::shared_ptr<api::AppPosClient> client, QString registerId,
                                                    api::UpdatePosRegisterDto body);

// The shift writes as their dialogs send them, byte for byte on every retry of one opening.
KeyedRequest openShiftRequest(const QString& registerId, const api::OpenSessionDto& body);
KeyedRequest cashMovementRequest(const QString& sessionId, const api::CashMovementInputDto& body);
KeyedRequest closeShiftRequest(const QString& sessionId, const api::CloseSessionDto& body);
// The shift a stored write answered; none when it cannot be read.
std::optional<api::SessionDetailDto> sessionOf(const Json& record);

// The shift dialogs' requests over the counter's client, read once when the dialog acts; each
// write carries its form's key. The dialogs call these and never the service themselves.
class ShiftCommands {
 public:
  explicit ShiftCommands(ProviderContainer& container);
  QCoro::Task<api::SessionDetailDto> openShift(QString registerId, api::OpenSessionDto body, QString key) const;
  QCoro::Task<api::SessionDetailDto> moveCash(QString sessionId, api::CashMovementInputDto body, QString key) const;
  QCoro::Task<api::SessionDetailDto> closeShift(QString sessionId, api::CloseSessionDto body, QString key) const;
  QCoro::Task<api::SessionDetailDto> session(QString sessionId) const;
  QCoro::Task<api::PosRegisterDto> addRegister(api::CreatePosRegisterDto body, QString key) const;
  QCoro::Task<api::PosRegisterDto> changeRegister(QString registerId, api::UpdatePosRegisterDto body) const;
  const std::shared_ptr<api::AppPosClient>& client() const { return client_; }
  // A shift write that answers the shift: a reused key's shift is read again, by the id the
  // refusal names or else `sessionId` (none: nothing to read).
  KeyedWrite sessionWrite(std::optional<QString> sessionId) const;

 private:
  std::shared_ptr<api::AppPosClient> client_;
};

// A no-sale: the drawer first, then the record. A drawer that is not set up or fails stops it
// before anything is sent; offline the opening is not recorded.
struct NoSaleOutcome {
  bool done = false;
  std::optional<QString> error;  // the dialog's error line
};
using DrawerKick = std::function<QCoro::Task<>()>;
QCoro::Task<NoSaleOutcome> runNoSale(DrawerKick kick, std::shared_ptr<api::AppPosClient> client, bool offline,
                                     QString registerId, QString reason, QString key, PosStrings strings);

}  // namespace ivrelt
