#pragma once
// What the account security page reads of the signed-in user's account, its writes, and the
// recovery codes written to a file. The set-up, the recovery codes and the deletion receipt are
// answers of a single call each, never kept by a provider: they carry secrets.
#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/account_decl.h"
#include "core/state/provider_container.h"

namespace ivrelt::api {
class AppClient;
}

namespace ivrelt::security {

// Each gone once nobody watches it, refetched when the API client is rebuilt.
extern const FutureProvider<api::TwoFactorStatusDto> twoFactorStatusProvider;
// In the page's order (see sortedSessions).
extern const FutureProvider<std::vector<api::SessionDto>> sessionsProvider;
extern const FutureProvider<api::ConnectedAccountsDto> identitiesProvider;

// The session's two commands the page needs, so that a test can stand in for them.
struct SessionActions {
  std::function<QCoro::Task<>()> reloadShops;
  std::function<QCoro::Task<>()> signOut;
};
SessionActions sessionActionsOf(ProviderContainer& container);

// Each fails with an ApiProblem and invalidates nothing.
class SecurityCommands {
 public:
  SecurityCommands(std::shared_ptr<api::AppClient> client, SessionActions session);

  QCoro::Task<> updateName(QString firstName, QString lastName);
  QCoro::Task<> changePassword(QString current, QString fresh);
  QCoro::Task<> disableTwoFactor(QString password);
  QCoro::Task<> revokeSession(QString id);
  QCoro::Task<api::TwoFactorSetupDto> setupTwoFactor();
  QCoro::Task<api::RecoveryCodesDto> enableTwoFactor(QString code);
  // An empty password leaves the key out: the body is then the empty object. Under the key of
  // the request's opening, so that a retry after a lost answer is one request.
  QCoro::Task<api::AppDeletionStatusDto> requestDeletion(QString password, QString idempotencyKey);
  QCoro::Task<> reloadShops();
  QCoro::Task<> signOut();

 private:
  std::shared_ptr<api::AppClient> client_;
  SessionActions session_;
};

// Replaces the file at `path` in one step (a reader sees the old file or the new one, never a
// part), readable and writable by its owner only. The file system's message when it fails.
std::optional<QString> writeOwnerOnlyFile(const QString& path, const QByteArray& bytes);

}  // namespace ivrelt::security
