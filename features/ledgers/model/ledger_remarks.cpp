/*
 * Runs one remark edit as a single coroutine: ask, decide whether there is anything to send, save,
 * then invalidate the statements and show a notice. The object can be destroyed during either
 * wait, so a QPointer is tested after each one before members are used again.
 */
#include "features/ledgers/model/ledger_remarks.h"

#include <QPointer>

#include <exception>
#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/ledgers.h"
#include "core/async/async.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/ledgers/public/party_ledger_provider.h"
#include "l10n/strings.h"

namespace ivrelt {

LedgerRemarks::LedgerRemarks(LedgerRemarkDeps deps, LedgerParty party, QString partyId, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), party_(party), partyId_(std::move(partyId)) {}

QCoro::Task<> LedgerRemarks::edit(QString sourceKey, std::optional<QString> current) {
  QPointer<LedgerRemarks> self(this);
  QCoro::Task<std::optional<QString>> question = deps_.ask(current);
  const std::optional<QString> answer = co_await std::move(question);
  // An unset answer means the dialog was closed, while an empty string is a real answer that
  // clears the remark.
  if (!self || !answer) co_return;
  // Clearing a remark that is not there would only bother the service.
  if (answer->isEmpty() && !current) co_return;

  api::LedgerRemarkInputDto body;
  body.partyType = party_ == LedgerParty::customer ? api::LedgerRemarkInputDtoPartyType::customer
                                                   : api::LedgerRemarkInputDtoPartyType::supplier;
  body.partyId = partyId_;
  body.sourceKey = sourceKey;
  body.text = *answer;
  // This copy keeps the client alive during the request even if the object, and deps_ with it,
  // goes away.
  const std::shared_ptr<api::AppPosClient> client = deps_.client;
  try {
    co_await apiCall(client->appLedgersSaveRemark(body));
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
    co_return;
  }
  if (!self) co_return;
  deps_.invalidator.invalidate(partyLedgerProvider);
  deps_.feedback.toast(t(this)(answer->isEmpty() ? "lg.remarkCleared" : "lg.remarkSaved"), ToastTone::good);
}

}  // namespace ivrelt

#include "moc_ledger_remarks.cpp"
