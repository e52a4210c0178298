// The team page against the fake service answering as the demo team: the rows' locks and menus,
// a role change, the point-of-sale limit set and lifted, a removal, resend and revoke, the
// invitation with and without the switch and after a change of role, "Owner" offered only to an
// owner, and the forbidden view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "demo_team.h"
#include "features/team/ui/team_dialogs.h"
#include "features/team/ui/team_screen.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Holds what one team page needs: the signed-in session with its fake service, the platform
// services, a window and the screen. A test builds the rig, may script more answers on
// rig.service, and then calls open(); the helpers below read the page through screen, so they come
// after open().
struct TeamRig {
  explicit TeamRig(const char* role = "OWNER", std::vector<std::string> permissions = {"team.manage"},
                   const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    // The role and permissions passed to the rig go into this answer, so a test looks at the page
    // as an admin or a staff member by changing the constructor's arguments alone.
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", role}, {"posOnly", false}, {"permissions", permissions}}));
    demo::scriptTeam(rig.service, "u-1");
    // The scope takes the window as its parent and is in place before open() builds the screen
    // inside that window.
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 1000);
  }
  ~TeamRig() {
    // The screen goes while the container and services it was built on still exist, and the events
    // its deletion leaves behind are run before the members are destroyed.
    delete screen;
    test::drainEvents();
  }

  // Returns once the page has settled, either on content with at least one member row or on the
  // empty state that a person without the permission gets. The waits use EXPECT because ASSERT
  // cannot be used in a function that returns a value; after a timeout the test goes on with a
  // failure recorded.
  TeamScreen& open() {
    rig.startSignedIn({"s-1"}, {override(platformServicesProvider, &services)});
    screen = new TeamScreen(*rig.container, &window);
    screen->resize(window.size());
    window.show();
    EXPECT_TRUE(spinUntil([&] {
      const PageState s = screen->states()->state();
      return (s == PageState::content && screen->members()->count() > 0) || s == PageState::empty;
    }));
    // The access may come from the cache first: wait for the service's.
    EXPECT_TRUE(spinUntil([&] { return requests("GET", "/api/v1/app/me/access").size() == 1; }));
    // A recorded request does not yet mean that the page has taken its answer, so pending events
    // are run before the test looks at the screen.
    test::drainEvents();
    return *screen;
  }

  // Copies the requests that match both method and path, in the order the service holds them. The
  // size therefore counts the calls and the index picks one, which is how the tests tell a first
  // attempt from a second.
  std::vector<test::FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<test::FakeRequest> out;
    for (const test::FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  QWidget* memberRow(const char* id) const { return screen->members()->row(QString::fromLatin1(id)); }
  // The id must belong to a row on the page, because the row is used without a check.
  QMenu* menuOf(const char* id) const {
    auto* button = memberRow(id)->findChild<QToolButton*>(QStringLiteral("teamMemberMenu"));
    return button ? button->menu() : nullptr;
  }
  // Leaves out hidden actions and separators, so a comparison with the result covers what a person
  // sees in the menu and in which order.
  QStringList entries(const char* id) const {
    QStringList out;
    for (QAction* a : menuOf(id)->actions())
      if (a->isVisible() && !a->isSeparator()) out << a->text();
    return out;
  }
  // Compares the whole text, including the "…" character. Where no entry matches, nothing is
  // triggered and the failure shows up in the caller's next wait.
  void pick(const char* id, const QString& entry) {
    for (QAction* a : menuOf(id)->actions())
      if (a->text() == entry) a->trigger();
  }
  // Waits until the active modal widget is a Dialog; the cast gives null for any other widget, so
  // a dialog of another type is waited past. A timeout records a failure and returns null, which
  // is why callers assert the pointer first. The page must open its dialogs without blocking, or
  // the click before this call would not return.
  template <class Dialog>
  Dialog* modal() {
    Dialog* found = nullptr;
    EXPECT_TRUE(
        spinUntil([&] { return (found = qobject_cast<Dialog*>(QApplication::activeModalWidget())) != nullptr; }));
    return found;
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test then stops at
  // its own wait for the request.
  void confirmQuestion() {
    auto* question = modal<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  }
  QString toast() const {
    const SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }

  // Members are destroyed from the last to the first, so the window goes before the services and
  // the session that its contents use.
  test::SessionRig rig;
  platform::PlatformServices services;
  QWidget window;
  // Becomes null if the window deletes the screen first, and then the delete in the destructor
  // does nothing.
  QPointer<TeamScreen> screen;
};

// Runs as the owner. Each change is followed from the menu entry to the body of the request, and
// most of them on to the row, which has to show the result without the page being opened again.
TEST(TeamScreen, LocksTheOwnerAndOneselfAndChangesRolesAndThePointOfSaleLimit) {
  TeamRig r;
  TeamScreen& screen = r.open();
  ASSERT_EQ(screen.members()->count(), 8);
  // isVisibleTo asks whether the button would show with the screen, so the answer does not depend
  // on the window being on display. Member m-1 is both the owner and the person signed in.
  EXPECT_EQ(r.memberRow("m-1")->findChild<QToolButton*>(QStringLiteral("teamMemberMenu"))->isVisibleTo(&screen), false);
  EXPECT_EQ(r.memberRow("m-1")->findChild<QLabel*>(QStringLiteral("teamMemberName"))->text(), "Demo Owner  (you)");
  EXPECT_EQ(r.entries("m-2"), QStringList({"Change role…", "Limit to the point of sale", "Remove from team"}));
  EXPECT_EQ(r.entries("m-8"), QStringList({"Change role…", "Remove from team"})) << "an accountant cannot be limited";
  EXPECT_EQ(r.memberRow("m-8")->findChild<QLabel*>(QStringLiteral("teamRole"))->text(), "accountant");

  // The accountant's dialog starts with nothing chosen; choosing Staff explains the change.
  r.pick("m-8", "Change role…");
  auto* dialog = r.modal<team::RoleDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());
  EXPECT_TRUE(dialog->roles()->offered().contains("OWNER")) << "an owner may make an owner";
  dialog->roles()->choose(QStringLiteral("STAFF"));
  EXPECT_TRUE(dialog->callout()->textLine()->text().contains("They are accountant today."));
  dialog->confirmButton()->click();
  // The wait must be an ASSERT, as the next line reads element 0 of a list that would be empty
  // after a timeout.
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", "/api/v1/app/team/members/m-8").size() == 1; }));
  EXPECT_EQ(r.requests("POST", "/api/v1/app/team/members/m-8")[0].body, R"({"role":"STAFF"})");
  // The row is looked up again on each turn, so the wait also holds if the list replaces the row's
  // widget after the change.
  ASSERT_TRUE(
      spinUntil([&] { return r.memberRow("m-8")->findChild<QLabel*>(QStringLiteral("teamRole"))->text() == "Staff"; }));

  // Limit the cashier's colleague and free the cashier.
  r.pick("m-3", "Limit to the point of sale");
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", "/api/v1/app/team/members/m-3").size() == 1; }));
  // The body is compared as text, so it also proves that the role is not sent along when only the
  // limit changes.
  EXPECT_EQ(r.requests("POST", "/api/v1/app/team/members/m-3")[0].body, R"({"posOnly":true})");
  // The opposite entry appearing in the menu shows that the page took the new state from the
  // answer, not just that the request went out.
  ASSERT_TRUE(spinUntil([&] { return r.entries("m-3").contains("Allow the full dashboard"); }));
  r.pick("m-7", "Allow the full dashboard");
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", "/api/v1/app/team/members/m-7").size() == 1; }));
  EXPECT_EQ(r.requests("POST", "/api/v1/app/team/members/m-7")[0].body, R"({"posOnly":false})");

  r.pick("m-4", "Remove from team");
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return screen.members()->row(QStringLiteral("m-4")) == nullptr; }));
  EXPECT_EQ(r.requests("DELETE", "/api/v1/app/team/members/m-4").size(), 1u);
}

// Runs as an admin, who may invite but is not offered the owner role. The existing invitations
// come first, then three invitations through the dialog, and last a refused one.
TEST(TeamScreen, ResendsAndRevokesInvitationsAndInvitesWithThePointOfSaleSwitchOnlyWhereItApplies) {
  TeamRig r("ADMIN");
  TeamScreen& screen = r.open();
  EXPECT_EQ(screen.waitingCard()->findChildren<QLabel*>().size() > 0, true);
  QWidget* expired = screen.invitations()->row(QStringLiteral("i-2"));
  ASSERT_NE(expired, nullptr);
  EXPECT_EQ(expired->findChild<StatusBadge*>(QStringLiteral("teamInvitationBadge"))->label(), "Expired");
  expired->findChild<BusyButton*>(QStringLiteral("teamResend"))->click();
  // The badge is found afresh through the list, since the row held in expired may be replaced once
  // the invitation is renewed.
  ASSERT_TRUE(spinUntil([&] {
    return screen.invitations()
               ->row(QStringLiteral("i-2"))
               ->findChild<StatusBadge*>(QStringLiteral("teamInvitationBadge"))
               ->label() == "Waiting";
  }));
  screen.invitations()->row(QStringLiteral("i-1"))->findChild<QPushButton*>(QStringLiteral("teamRevoke"))->click();
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return screen.invitations()->row(QStringLiteral("i-1")) == nullptr; }));

  // One invitation: what is entered in the dialog, in that order, and the exact body expected. A
  // field missing from body must be missing from the request too.
  struct Case {
    const char* email;
    const char* role;
    bool posSwitch;
    const char* thenRole;  // chosen after the switch, or none
    const char* body;
  };
  // With the switch on, a cashier is sent with posOnly true; with it untouched the field is left
  // out instead of being sent as false. In the third case the switch is turned on for a cashier
  // and the role then becomes STAFF, which hides the switch and drops the field.
  const Case cases[] = {
      {"a@shop.bd", "CASHIER", true, nullptr, R"({"email":"a@shop.bd","role":"CASHIER","posOnly":true})"},
      {"b@shop.bd", "CASHIER", false, nullptr, R"({"email":"b@shop.bd","role":"CASHIER"})"},
      {"c@shop.bd", "CASHIER", true, "STAFF", R"({"email":"c@shop.bd","role":"STAFF"})"},
  };
  // Counts the invitations sent so far and so is also the index of the next request. This holds
  // because the empty address tried in the first round sends nothing.
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email);
    screen.inviteButton()->click();
    auto* dialog = r.modal<team::InviteDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->roles()->offered().contains("OWNER")) << "only an owner may make an owner";
    if (sent == 0) {
      // An empty address is refused here.
      dialog->sendButton()->click();
      test::drainEvents();
      EXPECT_EQ(dialog->emailError()->text(), "Enter the email address to send the invitation to.");
      EXPECT_TRUE(r.requests("POST", "/api/v1/app/team/invitations").empty());
    }
    dialog->emailField()->setText(QString::fromLatin1(c.email));
    dialog->roles()->choose(QString::fromLatin1(c.role));
    ASSERT_TRUE(dialog->posSwitch()->isVisibleTo(dialog));
    if (c.posSwitch) dialog->posSwitch()->toggle()->click();
    if (c.thenRole) {
      dialog->roles()->choose(QString::fromLatin1(c.thenRole));
      EXPECT_FALSE(dialog->posSwitch()->isVisibleTo(dialog));
    }
    dialog->sendButton()->click();
    ASSERT_TRUE(spinUntil([&] { return r.requests("POST", "/api/v1/app/team/invitations").size() == sent + 1; }));
    EXPECT_EQ(r.requests("POST", "/api/v1/app/team/invitations")[sent].body, c.body);
    // Only the presence of the key is checked here; the test of a lost answer checks that a repeat
    // carries the same one.
    EXPECT_TRUE(r.requests("POST", "/api/v1/app/team/invitations")[sent].header("idempotency-key").has_value());
    ++sent;
    // The dialog must be gone before the next round, or modal() would find this old one and fill
    // it in again.
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
  }

  // A refusal keeps the dialog open with its problem, the address as typed.
  screen.inviteButton()->click();
  auto* dialog = r.modal<team::InviteDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->emailField()->setText(QStringLiteral("a@shop.bd"));
  dialog->sendButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->problemCallout()->isVisibleTo(dialog); }));
  EXPECT_EQ(dialog->problemCallout()->textLine()->text(), "That address already has an invitation.");
  EXPECT_EQ(dialog->emailField()->text(), "a@shop.bd");
  dialog->reject();
}

// A 503 leaves it unknown whether the invitation was made. The dialog therefore locks its inputs,
// and the second click must repeat the same body under the same key, by which a service can
// recognise a repeat instead of making a second invitation.
TEST(TeamScreen, AnInvitationWhoseAnswerIsLostIsSentAgainAsItWasUnderItsKeyWithTheInputsHeld) {
  TeamRig r;
  TeamScreen& screen = r.open();
  const Json created = {{"id", "i-9"},
                        {"email", "d@shop.bd"},
                        {"role", "CASHIER"},
                        {"posOnly", false},
                        {"expiresAt", "2030-01-08T00:00:00.000Z"},
                        {"createdAt", "2030-01-01T00:00:00.000Z"}};
  r.rig.service.onSequence("POST", "/api/v1/app/team/invitations",
                           {FakeAnswer::json({{"message", "Try again"}}, 503), FakeAnswer::json(created, 201)});
  screen.inviteButton()->click();
  auto* dialog = r.modal<team::InviteDialog>();
  ASSERT_NE(dialog, nullptr);
  // The dialog may be deleted when it closes. The last wait asks this pointer first and touches
  // dialog only while it still exists.
  QPointer<team::InviteDialog> alive(dialog);
  dialog->emailField()->setText(QStringLiteral("d@shop.bd"));
  dialog->roles()->choose(QStringLiteral("CASHIER"));
  dialog->sendButton()->click();
  // The callout alone is not enough: the button must also have stopped being busy before it is
  // clicked a second time.
  ASSERT_TRUE(
      spinUntil([&] { return dialog->problemCallout()->isVisibleTo(dialog) && !dialog->sendButton()->busy(); }));
  EXPECT_TRUE(dialog->emailField()->isReadOnly()) << "the invitation stays as sent while its outcome is unknown";
  EXPECT_FALSE(dialog->roles()->isEnabled());
  dialog->sendButton()->click();
  ASSERT_TRUE(spinUntil([&] { return alive.isNull() || !dialog->isVisible(); }));
  const std::vector<test::FakeRequest> sent = r.requests("POST", "/api/v1/app/team/invitations");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].body, sent[0].body);
  EXPECT_EQ(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
}

// open() accepts the empty state as settled, which is what lets it return here, where no member
// row ever counts. The state is then asserted on its own, since open() would have accepted content
// as well.
TEST(TeamScreen, WithoutTeamManageShowsOnlyTheForbiddenView) {
  TeamRig r("STAFF", {"orders.read"});
  TeamScreen& screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return screen.states()->state() == PageState::empty; }));
  EXPECT_FALSE(screen.inviteButton()->isVisibleTo(&screen));
}

}  // namespace
}  // namespace ivrelt
