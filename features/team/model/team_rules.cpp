/*
 * Decides what the team page may offer, show and send, as functions of their arguments without
 * stored state. One constant role table feeds the pickers, the point-of-sale limit and the choice
 * between a translated role text and a fallback. Member search builds on personName and
 * matchesQuery, the counts on invitationExpired, and the invitation body on canBePosOnly, so a
 * change to one of these helpers reaches its callers too.
 */
#include "features/team/model/team_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

#include "core/api/generated/models/store_team.h"
#include "l10n/strings.h"

namespace ivrelt::team {

namespace {

// The flag decides canBePosOnly: "MANAGER" may be limited, "STAFF" may not. Each role listed here
// also needs its texts under "desk.settings.role.", because a listed role is looked up there
// without a fallback.
constexpr std::array<RoleDef, 8> kRoles{{
    {"OWNER", false},
    {"ADMIN", true},
    {"MANAGER", true},
    {"ORDER_MANAGER", true},
    {"INVENTORY_MANAGER", false},
    {"MARKETING", false},
    {"STAFF", false},
    {"CASHIER", true},
}};

// The match is exact and case-sensitive, and null means the role is not in the table. The pointer
// refers to the constant table, so it stays valid.
const RoleDef* roleDef(const QString& role) {
  for (const RoleDef& def : kRoles)
    if (role == QLatin1String(def.role)) return &def;
  return nullptr;
}

}  // namespace

std::span<const RoleDef> roleTable() { return kRoles; }

// "OWNER" gets all eight roles; "ADMIN", or an unknown role, gets the seven others.
std::vector<RoleDef> rolesFor(const QString& ownRole) {
  const bool owner = ownRole == u"OWNER";
  std::vector<RoleDef> out;
  for (const RoleDef& def : kRoles)
    if (owner || QLatin1String(def.role) != QLatin1String("OWNER")) out.push_back(def);
  return out;
}

bool canBePosOnly(const QString& role) {
  if (role == u"OWNER") return false;
  const RoleDef* def = roleDef(role);
  return def != nullptr && def->posOnlyAllowed;
}

bool memberEditable(const QString& role, const QString& userId, const QString& signedInUserId) {
  if (role == u"OWNER") return false;
  return userId != signedInUserId;
}

// A single name gives no stray space, and names made up only of spaces trim to nothing and fall
// through to the e-mail. First "Rina" without a last name gives "Rina".
QString personName(const std::optional<QString>& firstName, const std::optional<QString>& lastName,
                   const std::optional<QString>& email, const std::optional<QString>& phone, const QString& fallback) {
  QStringList names;
  if (firstName) names << *firstName;
  if (lastName) names << *lastName;
  const QString joined = names.join(QLatin1Char(' ')).trimmed();
  if (!joined.isEmpty()) return joined;
  if (email) return *email;
  if (phone) return *phone;
  return fallback;
}

QString memberName(const PosStrings& strings, const api::MemberDto& member) {
  return personName(member.firstName, member.lastName, member.email, member.phone,
                    strings("desk.settings.team.thisMember"));
}

// The fallback works on a copy because replace changes the string in place: "STOCK_CLERK" becomes
// "stock clerk".
QString roleLabel(const PosStrings& strings, const QString& role) {
  if (roleDef(role) != nullptr) return strings(QStringLiteral("desk.settings.role.") + role);
  return QString(role).replace(QLatin1Char('_'), QLatin1Char(' ')).toLower();
}

QString roleGrants(const PosStrings& strings, const QString& role) {
  if (roleDef(role) != nullptr)
    return strings(QStringLiteral("desk.settings.role.") + role + QStringLiteral(".grants"));
  return strings("desk.settings.role.unknownGrants");
}

// Absent texts are skipped. The query is matched as one piece, so "ana li" needs those words next
// to each other in a single text.
bool matchesQuery(const QString& query, std::initializer_list<std::optional<QString>> texts) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::optional<QString>& text) { return text && text->toLower().contains(q); });
}

// A known status picks both the translated text and the tone; an unknown one is shown neutral, so
// a new status from the service still gets a badge.
StatusBadge memberStatus(const PosStrings& strings, const QString& status) {
  struct Row {
    const char* status;
    StatusTone tone;
  };
  static constexpr Row kStatuses[] = {{"ACTIVE", StatusTone::good},
                                      {"INVITED", StatusTone::info},
                                      {"SUSPENDED", StatusTone::bad},
                                      {"REVOKED", StatusTone::bad}};
  for (const Row& row : kStatuses)
    if (status == QLatin1String(row.status))
      return {strings(QStringLiteral("desk.settings.team.status.") + status), row.tone};
  return {status, StatusTone::neutral};
}

// The comparison is strict: an invitation expiring exactly at now still counts as waiting.
bool invitationExpired(const api::InvitationDto& invitation, const Instant& now) { return invitation.expiresAt < now; }

// The two member counts overlap: an active "OWNER" adds one to both, a suspended "ADMIN" adds one
// to admins alone.
TeamCounts teamCounts(const std::vector<api::MemberDto>& members, const std::vector<api::InvitationDto>& invitations,
                      const Instant& now) {
  TeamCounts counts;
  for (const api::MemberDto& m : members) {
    if (m.status == u"ACTIVE") ++counts.active;
    if (m.role == u"OWNER" || m.role == u"ADMIN") ++counts.admins;
  }
  for (const api::InvitationDto& i : invitations)
    if (!invitationExpired(i, now)) ++counts.waiting;
  return counts;
}

// The pointers refer into the caller's vector, which must outlive the result and not be resized
// meanwhile. The invited view gives no members at all.
std::vector<const api::MemberDto*> shownMembers(const std::vector<api::MemberDto>& members, const QString& query,
                                                TeamView view) {
  std::vector<const api::MemberDto*> out;
  if (view == TeamView::invited) return out;
  // The display name is searched as shown, so "first last" finds a member with both names.
  for (const api::MemberDto& m : members) {
    if (view == TeamView::active && m.status != u"ACTIVE") continue;
    // The empty fallback keeps the placeholder name out of the search, so a member without name,
    // e-mail or phone matches an empty query alone.
    if (matchesQuery(query, {personName(m.firstName, m.lastName, m.email, m.phone, QString()), m.email, m.phone}))
      out.push_back(&m);
  }
  return out;
}

// Returns pointers into the caller's vector, as shownMembers does. Expired invitations are kept
// here, although teamCounts leaves them out of waiting.
std::vector<const api::InvitationDto*> shownInvitations(const std::vector<api::InvitationDto>& invitations,
                                                        const QString& query, TeamView view) {
  std::vector<const api::InvitationDto*> out;
  if (view == TeamView::active) return out;
  for (const api::InvitationDto& i : invitations)
    if (matchesQuery(query, {i.email})) out.push_back(&i);
  return out;
}

bool invitationsPanelShown(TeamView view, std::size_t shownCount) {
  if (view == TeamView::active) return false;
  return view == TeamView::invited || shownCount > 0;
}

// The pattern asks for one "@" with text before it and a dot with text on both sides after it, and
// no spaces. It is a check of shape, not proof that the mailbox exists. The pattern object is
// static, so it is built once.
std::optional<QString> emailErrorKey(const QString& typed) {
  static const QRegularExpression kEmail(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  const QString email = typed.trimmed();
  if (email.isEmpty()) return QStringLiteral("desk.settings.team.emailRequired");
  if (!kEmail.match(email).hasMatch()) return QStringLiteral("m.emailInvalid");
  return std::nullopt;
}

// Leaves posOnly unset rather than false when it does not apply. The address is trimmed but not
// checked, so emailErrorKey has to run first.
api::InviteMemberDto inviteBody(const QString& typedEmail, const QString& role, bool posOnlySwitch) {
  api::InviteMemberDto body;
  body.email = typedEmail.trimmed();
  body.role = api::InviteMemberDtoRole::fromJson(role);
  if (posOnlySwitch && canBePosOnly(role)) body.posOnly = true;
  return body;
}

}  // namespace ivrelt::team
