/*
 * Loads the account's security state through providers and sends its changes through
 * SecurityCommands. The providers watch the API client, while the commands use the client and the
 * session actions they were given. A command takes what it needs into its own coroutine before it
 * waits, so it can finish even if the SecurityCommands object is destroyed meanwhile.
 * writeOwnerOnlyFile() stands apart: it runs synchronously and reports a failure through its
 * return value.
 */
#include "features/security/model/security_data.h"

#include <QFileDevice>
#include <QSaveFile>

#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/account.h"
#include "core/api/generated/models/common.h"
#include "core/async/async.h"
#include "core/auth/session_controller.h"
#include "core/net/http_types.h"
#include "core/providers.h"
#include "features/security/model/security_rules.h"

namespace ivrelt::security {

namespace {

// The client is watched before the first wait. The local shared_ptr keeps that client alive until
// the answer is in, even if the provider moves on to a new one meanwhile.
QCoro::Task<api::TwoFactorStatusDto> loadTwoFactorStatus(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appMeTwoFactorStatus());
}

QCoro::Task<std::vector<api::SessionDto>> loadSessions(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  std::vector<api::SessionDto> sessions = co_await apiCall(client->appMeSessions());
  co_return sortedSessions(std::move(sessions));
}

QCoro::Task<api::ConnectedAccountsDto> loadIdentities(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appMeIdentities());
}

}  // namespace

const FutureProvider<api::TwoFactorStatusDto> twoFactorStatusProvider{"twoFactorStatusProvider", loadTwoFactorStatus,
                                                                      Lifetime::autoDispose};
const FutureProvider<std::vector<api::SessionDto>> sessionsProvider{"sessionsProvider", loadSessions,
                                                                    Lifetime::autoDispose};
const FutureProvider<api::ConnectedAccountsDto> identitiesProvider{"identitiesProvider", loadIdentities,
                                                                   Lifetime::autoDispose};

// The actions hold a bare pointer to the controller, so they must not be called once the container
// has dropped it.
SessionActions sessionActionsOf(ProviderContainer& container) {
  SessionController* controller = &container.notifier(sessionProvider);
  return {.reloadShops = [controller]() -> QCoro::Task<> { co_await controller->reloadShops(); },
          .signOut = [controller]() -> QCoro::Task<> { co_await controller->signOut(); }};
}

SecurityCommands::SecurityCommands(std::shared_ptr<api::AppClient> client, SessionActions session)
    : client_(std::move(client)), session_(std::move(session)) {}

// The strings come by value because a coroutine keeps its own copy of such parameters; a reference
// could dangle once the caller's string is gone. The local client stands in for client_ in the
// same way, so nothing is read from this object after the wait begins.
QCoro::Task<> SecurityCommands::updateName(QString firstName, QString lastName) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::UpdateProfileDto body;
  body.firstName = std::move(firstName);
  body.lastName = std::move(lastName);
  co_await apiCall(client->appMeUpdate(body));
}

QCoro::Task<> SecurityCommands::changePassword(QString current, QString fresh) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::ChangePasswordDto body;
  body.currentPassword = std::move(current);
  body.newPassword = std::move(fresh);
  co_await apiCall(client->appMeChangePassword(body));
}

QCoro::Task<> SecurityCommands::disableTwoFactor(QString password) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::DisableTwoFactorDto body;
  body.password = std::move(password);
  co_await apiCall(client->appMeDisableTwoFactor(body));
}

QCoro::Task<> SecurityCommands::revokeSession(QString id) {
  const std::shared_ptr<api::AppClient> client = client_;
  co_await apiCall(client->appMeRevokeSession(id));
}

QCoro::Task<api::TwoFactorSetupDto> SecurityCommands::setupTwoFactor() {
  const std::shared_ptr<api::AppClient> client = client_;
  co_return co_await apiCall(client->appMeSetupTwoFactor());
}

// The code is sent as given; totpCode() is what turns typed text into six ASCII digits, so it
// belongs before this call.
QCoro::Task<api::RecoveryCodesDto> SecurityCommands::enableTwoFactor(QString code) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::EnableTwoFactorDto body;
  body.code = std::move(code);
  co_return co_await apiCall(client->appMeEnableTwoFactor(body));
}

QCoro::Task<api::AppDeletionStatusDto> SecurityCommands::requestDeletion(QString password, QString idempotencyKey) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::AppDeletionRequestDto body;
  if (!password.isEmpty()) body.password = std::move(password);
  // The key travels beside the body, not in it. None is made here, so a retry must pass the same
  // key again.
  net::RequestExtras extras;
  extras.idempotencyKey = std::move(idempotencyKey);
  co_return co_await apiCall(client->appMeRequestDeletion(body, extras));
}

QCoro::Task<> SecurityCommands::reloadShops() {
  // Copied into the coroutine because the lambda from sessionActionsOf() is itself a coroutine
  // whose capture lives in the closure. The copy keeps that closure alive until the wait ends,
  // even if session_ is gone by then.
  const std::function<QCoro::Task<>()> reload = session_.reloadShops;
  co_await reload();
}

QCoro::Task<> SecurityCommands::signOut() {
  // Copied as in reloadShops(), so this object may be destroyed while the sign-out runs.
  const std::function<QCoro::Task<>()> out = session_.signOut;
  co_await out();
}

std::optional<QString> writeOwnerOnlyFile(const QString& path, const QByteArray& bytes) {
  // The bytes go to a temporary file until commit(), so an early return below leaves an existing
  // file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // Set before the commit, so the codes are never readable by others, not even for a moment.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // A short write is a failure too: 80 of 120 bytes would cut off the list of codes. The message
  // is taken before cancelWriting(), which sets an error text of its own.
  if (file.write(bytes) != bytes.size()) {
    const QString message = file.errorString();
    file.cancelWriting();
    return message;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace ivrelt::security
