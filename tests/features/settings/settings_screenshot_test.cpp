// The demo shop's store settings in both languages and themes, kept under the build tree for a
// person to look at: each tab with errors showing, an upload running on the Branding tab, and
// every tab read-only. Asserted: no label runs past the right edge of the page.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include "core/ui/form_rows.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/settings/ui/ai_settings_screen.h"
#include "features/settings/ui/branding_tab.h"
#include "features/settings/ui/checkout_tab.h"
#include "features/settings/ui/general_tab.h"
#include "settings_screen_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Takes pictures of the settings pages in each pair of language and theme, and fails when a
// visible label runs past the page's right edge. This function gathers the texts of such labels,
// and an empty result means a good page. The tests first bring the widgets into the wanted state,
// waiting for whatever loads by itself, because a picture holds only what is on screen at that
// moment. The theme belongs to the whole application, so it is applied before each rig is built
// and set back at the end.
std::vector<std::string> settingsCutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    // isVisibleTo asks about visibility inside the page, so labels on tabs that are not in front
    // are skipped. Each tab must therefore be brought forward to be checked.
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    // One pixel over is allowed: on a page 1280 wide, an edge at 1281 passes and one at 1282 is
    // reported.
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

// Needs r.open() first, since r.screen is null until then. The tabs are 0 General, 1 Branding and
// 2 Checkout. EXPECT_EQ lets the run go on after a cut-off label, so the remaining pictures are
// still taken.
void shootTab(test::SettingsScreenRig& r, int tab, const QString& name) {
  r.screen->tabs()->setCurrentIndex(tab);
  test::saveScreenshot(r.window, name);
  EXPECT_EQ(settingsCutOff(*r.screen), std::vector<std::string>{}) << name.toStdString();
}

TEST(StoreSettingsScreenshot, TheThreeTabsWithErrorsAnUploadAndReadOnly) {
  // Label widths depend on the font, so the fonts must be registered before anything is laid out
  // and measured.
  ASSERT_TRUE(registerFonts());
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("logo.png"));
  QImage logo(64, 64, QImage::Format_ARGB32);
  logo.fill(Qt::darkCyan);
  ASSERT_TRUE(logo.save(picture));
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      {
        // Each rig lives in a block of its own, so the editor's window and page are gone before
        // the reader's are made.
        test::SettingsScreenRig r(test::settingsEditor(), locale);
        // The upload never gets its answer, so the slot stays busy for the picture.
        r.rig.service.on("POST", "/api/v1/app/media/presign", FakeAnswer::hanging());
        r.dialogs->answer = {picture};
        StoreSettingsScreen& screen = r.open();
        settings::GeneralTab* general = screen.general();
        ASSERT_TRUE(spinUntil([&] { return general->channelPanel()->isVisibleTo(general); }));
        general->row("name")->input()->setText(QStringLiteral("C"));
        general->row("email")->input()->setText(QStringLiteral("hello@corner"));
        shootTab(r, 0, QStringLiteral("settings_general_errors_") + tag);
        // A scroll bar limits the value to its maximum, so this oversized number means the bottom
        // however long the tab is.
        general->findChild<QScrollArea*>()->verticalScrollBar()->setValue(100000);
        shootTab(r, 0, QStringLiteral("settings_general_status_") + tag);

        settings::CheckoutTab* checkout = screen.checkout();
        checkout->addZoneButton()->click();
        checkout->row("codFee")->input()->setText(QStringLiteral("12.3"));
        checkout->row("messengerId")->input()->setText(QStringLiteral("facebook.com/corner"));
        // The new zone is blank and shows its errors only after a refused save, so Save is pressed
        // for the picture.
        checkout->saveBar()->saveButton()->click();
        ASSERT_TRUE(spinUntil([&] { return checkout->showsAllErrors(); }));
        shootTab(r, 2, QStringLiteral("settings_checkout_errors_") + tag);
        checkout->findChild<QScrollArea*>()->verticalScrollBar()->setValue(100000);
        shootTab(r, 2, QStringLiteral("settings_checkout_dock_") + tag);

        settings::BrandingTab* branding = screen.branding();
        ASSERT_TRUE(spinUntil([&] { return branding->seoContent()->isVisibleTo(branding); }));
        branding->slotBox(settings::ImageSlot::cover)->uploadButton()->click();
        ASSERT_TRUE(spinUntil([&] { return branding->slotBox(settings::ImageSlot::cover)->busy(); }));
        branding->titleRow()->input()->setText(QString(64, QLatin1Char('T')));
        // The logo's address is looked up separately; waiting for it keeps the picture from being
        // taken before it is known.
        ASSERT_TRUE(spinUntil([&] { return branding->slotBox(settings::ImageSlot::logo)->url().has_value(); }));
        shootTab(r, 1, QStringLiteral("settings_branding_upload_") + tag);
        branding->findChild<QScrollArea*>()->verticalScrollBar()->setValue(100000);
        shootTab(r, 1, QStringLiteral("settings_branding_seo_") + tag);
      }
      {
        test::SettingsScreenRig r({"store.read"}, locale);
        StoreSettingsScreen& screen = r.open();
        ASSERT_TRUE(spinUntil([&] { return screen.branding()->seoContent()->isVisibleTo(screen.branding()); }));
        shootTab(r, 0, QStringLiteral("settings_general_readonly_") + tag);
        shootTab(r, 1, QStringLiteral("settings_branding_readonly_") + tag);
        shootTab(r, 2, QStringLiteral("settings_checkout_readonly_") + tag);
      }
    }
  }
  // The last round leaves the dark Bangla theme on the application, so later tests in the same
  // process get the light one back.
  applyTheme(buildTheme(Brightness::light, false));
}

// The AI key page with a key saved and a too-short key refused, and as a reader sees it.
TEST(StoreSettingsScreenshot, TheAiKeyPageForAnEditorAndAReader) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      for (const bool editor : {true, false}) {
        test::SettingsScreenRig r(editor ? test::settingsEditor() : std::vector<std::string>{"store.read"}, locale);
        // signIn makes no store page, so r.screen stays null and shootTab cannot be used; the
        // picture and the label check are done directly below.
        r.signIn();
        // The page is a child of the rig's window. That window is declared after the session rig
        // and so is destroyed before it, which means the page goes while its container still
        // exists.
        auto* page = new AiSettingsScreen(*r.rig.container, &r.window);
        page->resize(r.window.size());
        // A child added to a window that is already shown stays hidden until it is shown itself.
        page->show();
        ASSERT_TRUE(spinUntil([&] { return page->states()->state() == PageState::content; }));
        if (editor) {
          page->keyField()->setText(QStringLiteral("short-key"));
          page->saveButton()->click();
        }
        test::saveScreenshot(r.window, QStringLiteral("settings_ai_%1_").arg(editor ? u"editor" : u"reader") + tag);
        EXPECT_EQ(settingsCutOff(*page), std::vector<std::string>{}) << tag.toStdString();
      }
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
