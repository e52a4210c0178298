#pragma once
// The team page's rules without a screen: the roles it offers and how it names them, who may be
// edited or limited to the point of sale, the search over people, the two counts and the body
// of an invitation.
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

#include "core/api/generated/models/store_team_decl.h"
#include "core/time/instant.h"

namespace ivrelt {
class PosStrings;
}

namespace ivrelt::team {

// A role the pickers offer, and whether a member holding it may be limited to the point of sale.
struct RoleDef {
  const char* role;
  bool posOnlyAllowed;
};

// The eight roles in the order the pickers show them.
std::span<const RoleDef> roleTable();
// What a picker offers to the signed-in member: every role of the table, but "OWNER" only to a
// member who is an owner, since nobody else may make an owner.
std::vector<RoleDef> rolesFor(const QString& ownRole);
// Never for "OWNER" or a role outside the table.
bool canBePosOnly(const QString& role);
// The owner's access moves only by ownership transfer, and nobody edits their own membership.
bool memberEditable(const QString& role, const QString& userId, const QString& signedInUserId);
// The present names joined by one space; else the e-mail, the phone, the fallback.
QString personName(const std::optional<QString>& firstName, const std::optional<QString>& lastName,
                   const std::optional<QString>& email, const std::optional<QString>& phone, const QString& fallback);
QString memberName(const PosStrings& strings, const api::MemberDto& member);
// A role of the table by its text; any other with "_" as spaces in lower case ("ACCOUNTANT" ->
// "accountant").
QString roleLabel(const PosStrings& strings, const QString& role);
QString roleGrants(const PosStrings& strings, const QString& role);
// The query trimmed and lower-cased, found in any present text; an empty query matches all.
bool matchesQuery(const QString& query, std::initializer_list<std::optional<QString>> texts);

// The status badge of a member: the label's key (none for a status the table lacks, shown as
// its raw text) and whether it is good, info or bad.
enum class StatusTone { good, info, bad, neutral };
struct StatusBadge {
  QString text;
  StatusTone tone = StatusTone::neutral;
};
StatusBadge memberStatus(const PosStrings& strings, const QString& status);

bool invitationExpired(const api::InvitationDto& invitation, const Instant& now);

// Over the whole lists, whatever the search and the view show.
struct TeamCounts {
  int active = 0;   // members with status "ACTIVE"
  int admins = 0;   // owners and admins of any status
  int waiting = 0;  // invitations not yet expired
  friend bool operator==(const TeamCounts&, const TeamCounts&) = default;
};
TeamCounts teamCounts(const std::vector<api::MemberDto>& members, const std::vector<api::InvitationDto>& invitations,
                      const Instant& now);

enum class TeamView { all, active, invited };
// The members and invitations a view shows for the search text, in the service's order.
std::vector<const api::MemberDto*> shownMembers(const std::vector<api::MemberDto>& members, const QString& query,
                                                TeamView view);
std::vector<const api::InvitationDto*> shownInvitations(const std::vector<api::InvitationDto>& invitations,
                                                        const QString& query, TeamView view);
// The invitations panel: never in the active view, always in the invited one, else only with rows.
bool invitationsPanelShown(TeamView view, std::size_t shownCount);

// The key of the e-mail field's message, none when the trimmed address may be sent.
std::optional<QString> emailErrorKey(const QString& typed);
// "email" trimmed, "role", and "posOnly" only when the switch is on and the role may be limited:
// a switch left on under a role that cannot be limited sends nothing of it.
api::InviteMemberDto inviteBody(const QString& typedEmail, const QString& role, bool posOnlySwitch);

}  // namespace ivrelt::team
