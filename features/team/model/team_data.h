#pragma once
// What the team page reads (the members and the invitations) and its writes. Each write fails
// with an ApiProblem and invalidates nothing: the caller does, after a success.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/api/generated/models/store_team_decl.h"
#include "core/state/provider_container.h"

namespace ivrelt::api {
class AppClient;
}
namespace ivrelt::net {
struct RequestExtras;
}

namespace ivrelt::team {

// In the service's order; each gone once nobody watches it.
extern const FutureProvider<std::vector<api::MemberDto>> membersProvider;
extern const FutureProvider<std::vector<api::InvitationDto>> invitationsProvider;

class TeamCommands {
 public:
  explicit TeamCommands(std::shared_ptr<api::AppClient> client);

  QCoro::Task<> changeRole(QString memberId, QString role);
  QCoro::Task<> setPosOnly(QString memberId, bool posOnly);
  QCoro::Task<> remove(QString memberId);
  QCoro::Task<> resend(QString invitationId);
  QCoro::Task<> revoke(QString invitationId);
  // Under the invitation dialog's key: a retry after a lost answer is recorded once.
  QCoro::Task<> invite(api::InviteMemberDto body, QString idempotencyKey);

 private:
  std::shared_ptr<api::AppClient> client_;
};

}  // namespace ivrelt::team
