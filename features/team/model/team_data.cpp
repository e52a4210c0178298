/*
 * Loads the members and invitations through providers and sends the team's changes through the
 * same kind of client call. A loader gets its client from the container, whereas TeamCommands
 * holds the one it was constructed with. The commands return no data, so a caller learns of
 * success by the task finishing without an exception.
 */
#include "features/team/model/team_data.h"

#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/common.h"
#include "core/api/generated/models/store_team.h"
#include "core/async/async.h"
#include "core/net/http_types.h"
#include "core/providers.h"

namespace ivrelt::team {

namespace {

// Watching the client, not just reading it, makes the list depend on it. The local pointer keeps
// the client alive while the call is awaited.
QCoro::Task<std::vector<api::MemberDto>> loadMembers(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appTeamMembers());
}

QCoro::Task<std::vector<api::InvitationDto>> loadInvitations(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appTeamInvitations());
}

}  // namespace

const FutureProvider<std::vector<api::MemberDto>> membersProvider{"membersProvider", loadMembers,
                                                                  Lifetime::autoDispose};
const FutureProvider<std::vector<api::InvitationDto>> invitationsProvider{"invitationsProvider", loadInvitations,
                                                                          Lifetime::autoDispose};

TeamCommands::TeamCommands(std::shared_ptr<api::AppClient> client) : client_(std::move(client)) {}

// The client is copied into the coroutine and the arguments are taken by value, so the request
// does not need this object or the caller's strings once it is under way. Only the role is set in
// the body; posOnly is left untouched.
QCoro::Task<> TeamCommands::changeRole(QString memberId, QString role) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::UpdateMemberDto body;
  body.role = api::UpdateMemberDtoRole::fromJson(role);
  co_await apiCall(client->appTeamUpdateMember(body, memberId));
}

// Sets posOnly alone, including when it is false, and goes through the same update call as
// changeRole.
QCoro::Task<> TeamCommands::setPosOnly(QString memberId, bool posOnly) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::UpdateMemberDto body;
  body.posOnly = posOnly;
  co_await apiCall(client->appTeamUpdateMember(body, memberId));
}

QCoro::Task<> TeamCommands::remove(QString memberId) {
  const std::shared_ptr<api::AppClient> client = client_;
  co_await apiCall(client->appTeamRemoveMember(memberId));
}

QCoro::Task<> TeamCommands::resend(QString invitationId) {
  const std::shared_ptr<api::AppClient> client = client_;
  co_await apiCall(client->appTeamResendInvitation(invitationId));
}

QCoro::Task<> TeamCommands::revoke(QString invitationId) {
  const std::shared_ptr<api::AppClient> client = client_;
  co_await apiCall(client->appTeamRevokeInvitation(invitationId));
}

// The key travels beside the body in the request extras. A retry must pass the same key again,
// since none is created here.
QCoro::Task<> TeamCommands::invite(api::InviteMemberDto body, QString idempotencyKey) {
  const std::shared_ptr<api::AppClient> client = client_;
  net::RequestExtras extras;
  extras.idempotencyKey = idempotencyKey;
  co_await apiCall(client->appTeamInvite(body, extras));
}

}  // namespace ivrelt::team
