// The team page in both languages and themes, kept under the build tree for a person to look
// at: the demo team with its invitations, the role dialog with its callout, the invitation
// dialog with an address refused, and the forbidden view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/busy_button.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_team.h"
#include "features/team/ui/team_dialogs.h"
#include "features/team/ui/team_screen.h"
#include "l10n/strings.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Two languages, two themes and two kinds of user give eight rounds. A manager's round saves three
// images and the other round one, so a full run saves sixteen.
TEST(TeamScreenshot, ThePageItsDialogsAndTheForbiddenView) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      // Gives names such as team_page_en_light, so no round overwrites the image of another.
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      for (const bool manager : {true, false}) {
        // Each round has its own session, services and window, so a dialog or a role change from
        // one round cannot show up in the next image.
        test::SessionRig rig;
        platform::PlatformServices services;
        services.add(std::make_unique<platform::InMemorySecureStorage>());
        rig.service.on("GET", "/api/v1/app/me/access",
                       FakeAnswer::json({{"tenantId", "s-1"},
                                         {"role", manager ? "OWNER" : "STAFF"},
                                         {"posOnly", false},
                                         {"permissions", manager ? Json::array({"team.manage"}) : Json::array()}}));
        demo::scriptTeam(rig.service, "u-1");
        QWidget window;
        new PosStringsScope(&window, strings);
        window.resize(1280, 1000);
        rig.startSignedIn({"s-1"}, {override(platformServicesProvider, &services)});
        auto* screen = new TeamScreen(*rig.container, &window);
        screen->resize(window.size());
        window.show();
        // Without the permission there are no rows or dialogs to picture, so the round ends here,
        // after deleting the screen while its session still exists.
        if (!manager) {
          ASSERT_TRUE(spinUntil([&] { return screen->states()->state() == PageState::empty; }));
          test::saveScreenshot(window, QStringLiteral("team_forbidden_") + tag);
          delete screen;
          test::drainEvents();
          continue;
        }
        // Both lists must be filled before the picture is taken, as one may arrive before the
        // other.
        ASSERT_TRUE(spinUntil([&] { return screen->members()->count() == 8 && screen->invitations()->count() == 3; }));
        test::saveScreenshot(window, QStringLiteral("team_page_") + tag);

        QMenu* menu = screen->members()->row(QStringLiteral("m-8"))->findChild<QToolButton*>()->menu();
        // The entry is taken by position because its text differs between the languages; the first
        // one opens the role dialog.
        menu->actions().first()->trigger();
        team::RoleDialog* roles = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (roles = qobject_cast<team::RoleDialog*>(QApplication::activeModalWidget())); }));
        // Choosing a role brings up the callout that the picture is meant to show.
        roles->roles()->choose(QStringLiteral("STAFF"));
        test::saveScreenshot(*roles, QStringLiteral("team_role_") + tag);
        roles->reject();
        // The role dialog must have closed before the next one is looked for among the modal
        // widgets.
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeModalWidget() == nullptr; }));

        screen->inviteButton()->click();
        team::InviteDialog* invite = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (invite = qobject_cast<team::InviteDialog*>(QApplication::activeModalWidget())); }));
        invite->emailField()->setText(QStringLiteral("rafi@cornerstore.bd"));
        invite->roles()->choose(QStringLiteral("CASHIER"));
        invite->sendButton()->click();
        // Waits for the refusal to show and the button to come to rest, so the image does not
        // catch the dialog halfway through sending.
        ASSERT_TRUE(
            spinUntil([&] { return !invite->sendButton()->busy() && invite->problemCallout()->isVisibleTo(invite); }));
        test::saveScreenshot(*invite, QStringLiteral("team_invite_") + tag);
        invite->reject();
        test::drainEvents();
        delete screen;
        test::drainEvents();
      }
    }
  }
  // The theme belongs to the whole application, so the light one is put back for tests that run
  // later in the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
