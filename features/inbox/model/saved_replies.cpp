/*
 * Checks, words and writes the changes to saved replies. Creating goes through a keyed request
 * that the editor sends, with created() called once it is known stored, while update and remove
 * call the client themselves. All three end by invalidating the list of replies, and a write
 * already sent does so even if the dialog has closed meanwhile.
 */
#include "features/inbox/model/saved_replies.h"

#include <QPointer>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/screen/invalidator.h"
#include "features/inbox/model/threads_state.h"

namespace ivrelt {

bool savedReplyReady(const QString& title, const QString& body) {
  return !title.trimmed().isEmpty() && !body.trimmed().isEmpty();
}

QString savedReplyEditorTitle(const PosStrings& strings, const std::optional<api::SavedReplyDto>& editing) {
  return editing ? editing->title : strings("desk.threads.newReply");
}

ConfirmRequest deleteReplyQuestion(const PosStrings& strings, const api::SavedReplyDto& reply) {
  return ConfirmRequest{.confirmLabel = strings("desk.inbox.delete"),
                        .title = strings("desk.threads.deleteReplyTitle", {{QStringLiteral("title"), reply.title}}),
                        .body = strings("desk.threads.deleteReplyBody"),
                        .danger = true};
}

SavedReplyCommands::SavedReplyCommands(SavedReplyDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {}

KeyedRequest newSavedReplyRequest(const QString& title, const QString& body) {
  api::CreateSavedReplyDto reply;
  reply.title = title.trimmed();
  reply.body = body.trimmed();
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/threads/saved-replies"), writeBody(reply.toJson())};
}

KeyedWrite SavedReplyCommands::createWrite() const {
  KeyedWrite write;
  write.send = keyedSender(deps_.client->httpClient());
  // Parsing serves only as a test: the reply is dropped, and a throw becomes false instead of
  // leaving the lambda.
  write.readable = [](const Json& answer) {
    try {
      (void)api::SavedReplyDto::fromJson(answer);
      return true;
    } catch (...) {
      return false;
    }
  };
  return write;
}

void SavedReplyCommands::created() { deps_.invalidator->invalidate(savedRepliesProvider); }

QCoro::Task<bool> SavedReplyCommands::update(QString id, QString title, QString body) {
  if (!savedReplyReady(title, body)) co_return false;
  QPointer<SavedReplyCommands> self(this);
  // Copies for the time after the await, when this object and its deps_ may be gone.
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const std::shared_ptr<Invalidator> invalidator = deps_.invalidator;
  std::exception_ptr problem;
  try {
    api::UpdateSavedReplyDto change;
    change.title = title.trimmed();
    change.body = body.trimmed();
    co_await apiCall(client->appInboxAdminUpdateSavedReply(id, change));
  } catch (const ApiProblem&) {
    // Kept for later, because the list and the dialog's existence are dealt with first. Exceptions
    // other than ApiProblem pass on to the awaiting caller.
    problem = std::current_exception();
  }
  // Stands before the test of self: the reply is stored whether or not the dialog is still open.
  if (!problem) invalidator->invalidate(savedRepliesProvider);
  if (!self) co_return !problem;
  if (problem) {
    deps_.feedback.problem(problem);
    co_return false;
  }
  co_return true;
}

QCoro::Task<> SavedReplyCommands::remove(api::SavedReplyDto reply) {
  QPointer<SavedReplyCommands> self(this);
  const ConfirmRequest question = deleteReplyQuestion(t(this), reply);
  const bool sure = co_await deps_.feedback.confirm(question);
  // If the dialog closes while the question is open, nothing is deleted, even after a yes.
  if (!sure || !self) co_return;
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const std::shared_ptr<Invalidator> invalidator = deps_.invalidator;
  const QString id = reply.id;
  try {
    co_await apiCall(client->appInboxAdminDeleteSavedReply(id));
  } catch (const ApiProblem&) {
    if (self) deps_.feedback.problem(std::current_exception());
    co_return;
  }
  // Goes through the local copy, since self is not tested on this path.
  invalidator->invalidate(savedRepliesProvider);
}

}  // namespace ivrelt

#include "moc_saved_replies.cpp"
