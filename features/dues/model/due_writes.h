#pragma once
// The rules of the two writes of a due ledger: a payment towards the due (cash into a drawer
// with an open shift, or any other method) and a manager's correction of what is owed. Each
// dialog sends its write under one key made when it opens.
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/ledgers.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/form/opening_key.h"
#include "core/money/decimal.h"
#include "features/pos/public/pos_context.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

inline constexpr int kDueNoteMax = 250;

// A register with an open shift: the only drawers cash can go into.
struct DueDrawer {
  QString id;
  QString name;
  friend bool operator==(const DueDrawer&, const DueDrawer&) = default;
};
std::vector<DueDrawer> dueDrawers(const PosContext& context);

struct DuePayForm {
  QString amount;
  api::DuePaymentInputDtoMethod method = api::DuePaymentInputDtoMethod::cash;
  std::optional<QString> registerId;  // kept across methods, sent only with cash
  QString note;
};
// Cash into the first drawer when there is one, else bKash.
DuePayForm duePayStart(const std::vector<DueDrawer>& drawers);
// Cash first and only with a drawer, then every other method in the service's order.
std::vector<api::DuePaymentInputDtoMethod> dueMethodChoices(bool withDrawers);
QString dueMethodValue(api::DuePaymentInputDtoMethod method);
// "tender." and the method's value when the texts have it, else the value itself.
QString dueMethodLabel(const PosStrings& strings, api::DuePaymentInputDtoMethod method);

struct DuePayCheck {
  Decimal owed;
  std::optional<Decimal> amount;
  bool tooMuch = false;
  bool canReceive = false;
};
DuePayCheck duePayCheck(const DuePayForm& form, const QString& dueBalance);
// What "All of it" writes: the owed amount as a plain decimal, "1250.00" as "1250".
QString dueAllOfIt(const QString& dueBalance);

api::DuePaymentInputDto duePayBody(const DuePayForm& form);
KeyedRequest duePayRequest(const QString& customerId, const DuePayForm& form);

// "Payment from {name}" with the name, else the phone, else "customer".
QString duePayTitle(const PosStrings& strings, const api::DueCustomerDto& customer);
// The toast of a recorded payment: paid off, or how much is still owed.
QString duePayDone(const PosStrings& strings, const api::DueCustomerDto& customer, const Decimal& received,
                   const QString& newBalance, const QString& currency);

// How the two writes go out: an answer is read only with the balance after it, and a write the
// service already holds under the key is looked up as the customer's balance now.
KeyedWrite dueKeyedWrite(std::shared_ptr<api::AppPosClient> client, const QString& customerId);
// The balance an answer (or that look-up) names; none when it names none.
std::optional<QString> dueBalanceOf(const Json& record);

struct DueAdjustForm {
  bool add = false;  // false takes off what they owe
  QString amount;
  QString reason;
};
// The typed amount above 0, else none.
std::optional<Decimal> dueAdjustAmount(const DueAdjustForm& form);
bool dueAdjustReady(const DueAdjustForm& form);
// The amount signed: negative to take off.
api::DueAdjustInputDto dueAdjustBody(const DueAdjustForm& form);
KeyedRequest dueAdjustRequest(const QString& customerId, const DueAdjustForm& form);

}  // namespace ivrelt
