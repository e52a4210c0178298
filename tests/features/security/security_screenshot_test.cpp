// The account security page in both languages and themes, kept under the build tree for a
// person to look at: two-factor off and on, the enrol view with a refused code and the codes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/busy_button.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_account.h"
#include "features/security/ui/security_screen.h"
#include "features/security/ui/two_factor_dialog.h"
#include "l10n/strings.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Four passes, one for each pairing of locale and brightness, walk a fresh account from two-factor
// off, through enrolment, to two-factor on, and save four pictures on the way. The steps build on
// each other, so a wait that fails its ASSERT ends the whole test, and the later passes write no
// pictures.
TEST(SecurityScreenshot, ThePageWithTwoFactorOffAndOnAndTheEnrolAndCodesViews) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      // The tag keeps the passes apart: the dark Bangla pass gives bn_dark, so its first picture
      // is security_off_bn_dark and overwrites none of the others.
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      test::SessionRig rig;
      platform::PlatformServices services;
      services.add(std::make_unique<platform::InMemorySecureStorage>());
      rig.service.on(
          "GET", "/api/v1/app/me/access",
          FakeAnswer::json({{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", {}}}));
      rig.service.on("GET", "/api/v1/app/me/shops", FakeAnswer::json(test::shopsJson({"s-1"})));
      demo::scriptAccount(rig.service, {.user = {{"id", "u-1"},
                                                 {"status", "ACTIVE"},
                                                 {"twoFactorEnabled", false},
                                                 {"emailVerified", true},
                                                 {"email", "rina@shop.bd"},
                                                 {"phone", "+8801712345678"},
                                                 {"firstName", "Rina"},
                                                 {"lastName", "Akter"}}});
      QWidget window;
      new PosStringsScope(&window, strings);
      window.resize(1100, 1040);
      rig.startSignedIn({"s-1"}, {override(platformServicesProvider, &services)});
      // The profile shows the name the service holds.
      test::run(rig.controller().reloadShops());
      auto* screen = new SecurityScreen(*rig.container, &window);
      screen->resize(window.size());
      window.show();
      // The turn-on button appearing is the sign that the page has learnt that two-factor is off;
      // a picture taken sooner could catch it still loading.
      ASSERT_TRUE(spinUntil([&] { return screen->turnOnButton()->isVisibleTo(screen); }));
      test::saveScreenshot(window, QStringLiteral("security_off_") + tag);

      screen->turnOnButton()->click();
      security::TwoFactorDialog* dialog = nullptr;
      // Nothing hands the dialog back, so it is looked up as the active modal widget. The cast
      // gives null for another kind of widget, and the step check keeps waiting until the enrol
      // view is up.
      ASSERT_TRUE(spinUntil([&] {
        dialog = qobject_cast<security::TwoFactorDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->step() == security::TwoFactorDialog::Step::enrol;
      }));
      // A code other than the demo one goes in first, so that the enrol picture shows the refusal.
      dialog->codeField()->setText(QStringLiteral("12345"));
      dialog->enableButton()->click();
      test::drainEvents();
      test::saveScreenshot(*dialog, QStringLiteral("security_enrol_") + tag);
      dialog->codeField()->setText(QString::fromLatin1(demo::kDemoTotpCode));
      dialog->enableButton()->click();
      ASSERT_TRUE(spinUntil([&] { return dialog->step() == security::TwoFactorDialog::Step::codes; }));
      test::saveScreenshot(*dialog, QStringLiteral("security_codes_") + tag);
      dialog->savedButton()->click();
      ASSERT_TRUE(spinUntil([&] { return screen->turnOffButton()->isVisibleTo(screen); }));
      test::saveScreenshot(window, QStringLiteral("security_on_") + tag);
      // Deleting a child takes it off its parent's list, so window does not delete the screen
      // again. Draining afterwards lets leftover events run while the rig and the services still
      // exist.
      delete screen;
      test::drainEvents();
    }
  }
  // The theme is not tied to one window, so the light, non-Bangla one is put back for tests that
  // follow in the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
