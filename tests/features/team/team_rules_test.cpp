// The team page's rules by table: the roles offered and their labels, who may be limited or
// edited, the names and the search, the counts over the whole lists, the views, the e-mail check
// and the invitation body.
#include <gtest/gtest.h>

#include "core/api/generated/models/store_team.h"
#include "features/team/model/team_rules.h"
#include "l10n/strings.h"

namespace ivrelt::team {
namespace {

// A fixed moment to compare expiry times with, so the results don't depend on the day the tests
// run.
const Instant kNow = *Instant::parseIso8601(u"2026-03-10T12:00:00Z");

// The user id is made from the member id, so member 1 is user u-1. Fields in `extra` replace the
// defaults or add the names, e-mail and phone that are absent here.
api::MemberDto teamMember(const char* id, const char* role, const char* status, const Json& extra = Json::object()) {
  Json j = {{"id", id},
            {"userId", std::string("u-") + id},
            {"role", role},
            {"status", status},
            {"permissions", Json::array()},
            {"deniedPermissions", Json::array()},
            {"effectivePermissions", Json::array()},
            {"posOnly", false},
            {"createdAt", "2026-01-01T00:00:00Z"}};
  for (const auto& [k, v] : extra.items()) j[k] = v;
  return api::MemberDto::fromJson(j);
}

// The role is the same for each invitation because the tests tell them apart by id, address and
// expiry only.
api::InvitationDto teamInvitation(const char* id, const char* email, const char* expiresAt) {
  return api::InvitationDto::fromJson({{"id", id},
                                       {"email", email},
                                       {"role", "STAFF"},
                                       {"posOnly", false},
                                       {"expiresAt", expiresAt},
                                       {"createdAt", "2026-03-01T00:00:00Z"}});
}

TEST(TeamRoles, OfferOwnerOnlyToAnOwnerAndLimitOnlyTheRolesTheTableAllows) {
  QStringList ownerSees;
  for (const RoleDef& r : rolesFor(QStringLiteral("OWNER"))) ownerSees << QString::fromLatin1(r.role);
  EXPECT_EQ(ownerSees, QStringList({"OWNER", "ADMIN", "MANAGER", "ORDER_MANAGER", "INVENTORY_MANAGER", "MARKETING",
                                    "STAFF", "CASHIER"}));
  // An admin, a manager and someone with no known role are all offered the eight roles less OWNER,
  // which leaves seven, beginning with ADMIN.
  for (const char* own : {"ADMIN", "MANAGER", ""}) {
    SCOPED_TRACE(own);
    const std::vector<RoleDef> roles = rolesFor(QString::fromLatin1(own));
    ASSERT_EQ(roles.size(), 7u);
    EXPECT_STREQ(roles.front().role, "ADMIN");
  }

  struct Case {
    const char* role;
    bool posOnly;
  };
  // Only four roles can be limited to the point of sale. A role outside the table cannot, and the
  // comparison minds capitals, so "cashier" is treated as unknown although CASHIER is allowed.
  const Case cases[] = {
      {"OWNER", false},     {"ADMIN", true},  {"MANAGER", true}, {"ORDER_MANAGER", true}, {"INVENTORY_MANAGER", false},
      {"MARKETING", false}, {"STAFF", false}, {"CASHIER", true}, {"ACCOUNTANT", false},   {"cashier", false},
      {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(canBePosOnly(QString::fromLatin1(c.role)), c.posOnly);
  }
}

// A role missing from the table still gets a readable label: STOCK_CLERK is put in lower case and
// its underscore becomes a space. Its grants fall back to a general sentence.
TEST(TeamRoles, LabelATableRoleByItsTextAndAnyOtherInLowerCaseWords) {
  const PosStrings en(QStringLiteral("en"));
  EXPECT_EQ(roleLabel(en, QStringLiteral("ORDER_MANAGER")), "Order manager");
  EXPECT_EQ(roleLabel(en, QStringLiteral("ACCOUNTANT")), "accountant");
  EXPECT_EQ(roleLabel(en, QStringLiteral("STOCK_CLERK")), "stock clerk");
  EXPECT_EQ(roleGrants(en, QStringLiteral("STAFF")),
            "read products, orders, customers and stock, and change none of them");
  EXPECT_EQ(roleGrants(en, QStringLiteral("ACCOUNTANT")), "use whatever that role allows");
  // Every role of the table has its three texts in both languages.
  for (const PosStrings& s : {en, PosStrings(QStringLiteral("bn"))})
    for (const RoleDef& r : roleTable())
      for (const char* suffix : {"", ".desc", ".grants"}) {
        const QString key = QStringLiteral("desk.settings.role.") + QString::fromLatin1(r.role) + QLatin1String(suffix);
        SCOPED_TRACE(key.toStdString());
        // Relies on a missing text coming back as its own key, so a result that differs from the
        // key means the text exists. The trace names the key that failed.
        EXPECT_NE(s(key), key);
      }
}

TEST(TeamRoles, LockTheOwnerAndOneselfOnly) {
  struct Case {
    const char* name;
    const char* role;
    const char* userId;
    bool editable;
  };
  // Two separate locks are tested: the owner is closed to everybody, and the signed-in user, u-me,
  // cannot edit their own entry whatever the role. A role outside the table locks nothing.
  const Case cases[] = {{"the owner", "OWNER", "u-2", false},
                        {"oneself", "ADMIN", "u-me", false},
                        {"another admin", "ADMIN", "u-2", true},
                        {"an accountant", "ACCOUNTANT", "u-3", true},
                        {"oneself as owner", "OWNER", "u-me", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(memberEditable(QString::fromLatin1(c.role), QString::fromLatin1(c.userId), QStringLiteral("u-me")),
              c.editable);
  }
}

TEST(TeamPeople, NameByThePresentNamesThenEmailPhoneAndFallback) {
  using O = std::optional<QString>;
  struct Case {
    const char* name;
    O first, last, email, phone;
    const char* want;
  };
  // The order is names, e-mail, phone, then the fallback text. Names made of blanks count as
  // missing, so the third case goes on to the e-mail, and a last name alone comes out without a
  // space in front.
  const Case cases[] = {
      {"both names", "Rina", "Akter", "r@x.bd", "017", "Rina Akter"},
      {"last only", std::nullopt, "Akter", "r@x.bd", std::nullopt, "Akter"},
      {"blank names", " ", "", "r@x.bd", "017", "r@x.bd"},
      {"phone", std::nullopt, std::nullopt, std::nullopt, "01711", "01711"},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "This member"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(personName(c.first, c.last, c.email, c.phone, QStringLiteral("This member")), c.want);
  }
}

TEST(TeamPeople, SearchTrimmedInAnyCaseOverNameEmailAndPhone) {
  struct Case {
    const char* name;
    const char* query;
    bool matches;
  };
  // Only the ends of the query are trimmed. "  RINA " matches, but two spaces inside "rina  akter"
  // are kept and don't match the single space of the full name. Part of a value is enough: 5678 is
  // found within 01712345678. An empty query matches everyone.
  const Case cases[] = {{"empty", "", true},
                        {"capitals with spaces", "  RINA ", true},
                        {"first and last", "rina akter", true},
                        {"e-mail part", "SHOP.BD", true},
                        {"phone digits", "5678", true},
                        {"two spaces between", "rina  akter", false},
                        {"absent", "karim", false}};
  const api::MemberDto m =
      teamMember("1", "STAFF", "ACTIVE",
                 {{"firstName", "Rina"}, {"lastName", "Akter"}, {"email", "rina@shop.bd"}, {"phone", "01712345678"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownMembers({m}, QString::fromUtf8(c.query), TeamView::all).size(), c.matches ? 1u : 0u);
  }
  // A missing value in the list is passed over, and the search goes on to the next one.
  EXPECT_TRUE(matchesQuery(QStringLiteral(" NEW@"), {std::nullopt, QStringLiteral("new@shop.bd")}));
}

TEST(TeamLists, CountOverTheWholeListsAndShowEachViewItsRows) {
  const std::vector<api::MemberDto> members = {
      teamMember("1", "OWNER", "ACTIVE"), teamMember("2", "ADMIN", "SUSPENDED"), teamMember("3", "CASHIER", "ACTIVE"),
      teamMember("4", "STAFF", "INVITED"), teamMember("5", "ACCOUNTANT", "REVOKED")};
  const std::vector<api::InvitationDto> invitations = {
      teamInvitation("i-1", "a@x.bd", "2026-03-17T00:00:00Z"),
      teamInvitation("i-2", "b@x.bd", "2026-03-09T00:00:00Z"),   // expired
      teamInvitation("i-3", "c@x.bd", "2026-03-10T12:00:00Z")};  // expires this instant: still waiting
  // Members 1 and 3 are active. Admins are counted by role and not by status, so the owner and the
  // suspended admin make 2. Of the three invitations only i-2 has expired, which leaves 2 waiting.
  // The counts take no search or view, so they stay the same while the user filters.
  EXPECT_EQ(teamCounts(members, invitations, kNow), (TeamCounts{.active = 2, .admins = 2, .waiting = 2}));
  EXPECT_TRUE(invitationExpired(invitations[1], kNow));
  EXPECT_FALSE(invitationExpired(invitations[2], kNow));

  struct Case {
    const char* name;
    TeamView view;
    const char* query;
    std::size_t members, invitations;
    bool panel;
  };
  // Expired invitations are still listed, hence 3 here against 2 waiting. The invited view shows
  // invitations and no members, not even member 4, whose status is INVITED. With no match, the
  // panel disappears from the view of all but stays in the invited view, where it is the only
  // content.
  const Case cases[] = {{"all", TeamView::all, "", 5, 3, true},
                        {"active hides invited and suspended", TeamView::active, "", 2, 0, false},
                        {"invited", TeamView::invited, "", 0, 3, true},
                        {"all with no invitation matching", TeamView::all, "zzz", 0, 0, false},
                        {"invited keeps its panel", TeamView::invited, "zzz", 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString q = QString::fromLatin1(c.query);
    EXPECT_EQ(shownMembers(members, q, c.view).size(), c.members);
    const std::size_t shown = shownInvitations(invitations, q, c.view).size();
    EXPECT_EQ(shown, c.invitations);
    EXPECT_EQ(invitationsPanelShown(c.view, shown), c.panel);
  }

  const PosStrings en(QStringLiteral("en"));
  EXPECT_EQ(memberStatus(en, QStringLiteral("REVOKED")).text, "Removed");
  EXPECT_EQ(memberStatus(en, QStringLiteral("SUSPENDED")).tone, StatusTone::bad);
  // A status the page doesn't know is shown as it was received, in a neutral tone, instead of
  // being hidden or given a wrong meaning.
  EXPECT_EQ(memberStatus(en, QStringLiteral("PAUSED")).text, "PAUSED");
  EXPECT_EQ(memberStatus(en, QStringLiteral("PAUSED")).tone, StatusTone::neutral);
}

TEST(TeamInvite, CheckTheAddressAndSendPosOnlyOnlyWhenTheRoleAllowsIt) {
  using O = std::optional<QString>;
  struct EmailCase {
    const char* typed;
    O key;
  };
  // The result is the key of the error text, or nothing when the address is fine. Spaces at the
  // ends are forgiven, a space inside is not, and the part after the @ needs a dot, so rina@shop
  // fails.
  const EmailCase emails[] = {{"", QStringLiteral("desk.settings.team.emailRequired")},
                              {"   ", QStringLiteral("desk.settings.team.emailRequired")},
                              {"rina@shop", QStringLiteral("m.emailInvalid")},
                              {"rina shop@x.bd", QStringLiteral("m.emailInvalid")},
                              {" rina@shop.bd ", std::nullopt}};
  for (const EmailCase& c : emails) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(emailErrorKey(QString::fromLatin1(c.typed)), c.key);
  }

  struct BodyCase {
    const char* name;
    const char* role;
    bool posSwitch;
    Json want;
  };
  // posOnly goes out only when the switch is on and the role can be limited. Otherwise the field
  // is left out, not sent as false, so a switch still on from an earlier choice has no effect for
  // STAFF.
  const BodyCase bodies[] = {
      {"cashier limited", "CASHIER", true, {{"email", "new@shop.bd"}, {"role", "CASHIER"}, {"posOnly", true}}},
      {"cashier free", "CASHIER", false, {{"email", "new@shop.bd"}, {"role", "CASHIER"}}},
      {"switch left on under staff", "STAFF", true, {{"email", "new@shop.bd"}, {"role", "STAFF"}}},
  };
  for (const BodyCase& c : bodies) {
    SCOPED_TRACE(c.name);
    // The whole body is compared, so a field that should have been left out fails the test just as
    // a wrong value does.
    EXPECT_EQ(inviteBody(QStringLiteral(" new@shop.bd "), QString::fromLatin1(c.role), c.posSwitch).toJson(), c.want);
  }
}

}  // namespace
}  // namespace ivrelt::team
