// The phone order page offscreen over the fake service: who may see it, where the focus goes,
// the search wired to the items, Ctrl+Enter, the phone's record under the field; and the page
// and the extraction dialog drawn in both languages and themes for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/row_list.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme_fonts.h"
#include "features/orders/model/order_extraction.h"
#include "features/orders/ui/order_extraction_dialog.h"
#include "features/orders/ui/order_items_panel.h"
#include "features/orders/ui/phone_order_screen.h"
#include "phone_fixtures.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::spinUntil;

// Puts the real screen in a window on top of PhoneOrderRig, using its service, container and
// clock. The screen makes its own model, so tests go through screen->model(); r.open() is not
// called here and r.model stays null. The window gets its own strings scope because the screen is
// a child of `window`, not of r.host.
struct PhoneScreenRig {
  explicit PhoneScreenRig(std::vector<std::string> permissions = test::kPhoneOrderRights, const char* lang = "en")
      : r(std::move(permissions)) {
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 860);
    // The same three variants answer any search text: v1 sold out, v2 with 12 left, v3 without a
    // limit. The first one that can be sold is therefore v2, not the first in the list.
    r.rig.service.on("GET", "/api/v1/app/orders/variants",
                     FakeAnswer::json(Json::array({test::pickJson("v1", "1250.00", 0, {{"variantName", "Red / M"}}),
                                                   test::pickJson("v2", "990.00", 12, {{"variantName", "Blue / L"}}),
                                                   test::pickJson("v3", "450.00")})));
  }
  // The screen goes before the window and the container it was built on. The QPointer turns null
  // if the window has already deleted it, and deleting null does nothing.
  ~PhoneScreenRig() { delete screen; }

  PhoneOrderScreen& open(std::optional<QString> thread = std::nullopt, std::optional<QString> name = std::nullopt) {
    screen = new PhoneOrderScreen(*r.rig.container, std::move(thread), std::move(name), &window);
    // The window has no layout, so the screen does not follow its size and has to be resized by
    // hand, here and after each later change of the window.
    screen->resize(window.size());
    window.show();
    test::drainEvents();
    return *screen;
  }
  // An empty string stands for no snack bar at all, so a test can compare with QString() to say
  // that nothing was shown.
  QString shownMessage() const {
    SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }
  void search(const QString& text) {
    screen->items()->searchField()->setText(text);
    // Moves the clock past the pause after typing; the answer itself comes over the fake service
    // in real time, hence the spin. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    r.clock->advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(spinUntil([&] { return screen->items()->results()->count() > 0; }));
  }

  test::PhoneOrderRig r;
  QWidget window;
  QPointer<PhoneOrderScreen> screen;
};

TEST(PhoneOrderScreen, OnlyForMembersWhoMayCreateOrders) {
  struct Case {
    const char* name;
    std::vector<std::string> rights;
    bool form;
  };
  const Case cases[] = {{"may create", test::kPhoneOrderRights, true}, {"may only read", {"orders.read"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneScreenRig s(c.rights);
    PhoneOrderScreen& screen = s.open();
    // The forbidden part is compared with the part actually shown, so the check covers which page
    // is up as well as the button below.
    EXPECT_EQ(screen.shownPart() != screen.forbidden(), c.form);
    EXPECT_EQ(screen.placeButton()->isVisible(), c.form);
    screen.items()->searchField()->setFocus();
    // The key is sent on the forbidden page too: a hidden button alone would not prove that the
    // shortcut does nothing there.
    QTest::keyClick(screen.items()->searchField(), Qt::Key_Return, Qt::ControlModifier);
    test::drainEvents();
    // Ctrl+Enter: the empty order's toast for a member who may place it, nothing otherwise.
    EXPECT_EQ(s.shownMessage(), c.form ? QStringLiteral("Add at least one item.") : QString());
  }
}

TEST(PhoneOrderScreen, TheFocusAtOpening) {
  struct Case {
    const char* name;
    std::optional<QString> thread;
    bool phone;
  };
  const Case cases[] = {{"plain", std::nullopt, false}, {"from a chat", QStringLiteral("t-1"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneScreenRig s;
    // QApplication::focusWidget() reports a widget only while one of the application's windows is
    // active, so the window asks for activation before the focus is looked at.
    s.window.activateWindow();
    PhoneOrderScreen& screen = s.open(c.thread, QStringLiteral("Rupa"));
    test::drainEvents();
    QWidget* focused = QApplication::focusWidget();
    // Both fields are checked in both cases, so focus on some third widget fails as well. The name
    // is filled in with or without a thread.
    EXPECT_EQ(focused == screen.row(phone_field::phone)->input(), c.phone);
    EXPECT_EQ(focused == screen.items()->searchField(), !c.phone);
    EXPECT_EQ(screen.row(phone_field::name)->input()->text(), "Rupa");
  }
}

TEST(PhoneOrderScreen, SearchingAddsLinesAndTheirFigures) {
  PhoneScreenRig s;
  PhoneOrderScreen& screen = s.open();
  // One letter asks nothing.
  screen.items()->searchField()->setText(QStringLiteral("s"));
  // The same 300 ms that search() uses, so the missing request is due to the single letter and not
  // to a pause still running.
  s.r.clock->advance(std::chrono::milliseconds(300));
  test::drainEvents();
  EXPECT_TRUE(s.r.requests("GET", "/api/v1/app/orders/variants").empty());
  s.search(QStringLiteral("sh"));
  EXPECT_EQ(screen.items()->results()->count(), 3);
  // Row 0 is v1 with 0 available: it is listed but cannot be chosen, which is why Enter passes
  // over it to v2 below.
  EXPECT_FALSE(screen.items()->results()->rowAt(0)->isEnabled());
  // Enter adds the first that can be sold and empties the search.
  QTest::keyClick(screen.items()->searchField(), Qt::Key_Return);
  ASSERT_EQ(screen.model()->lines().size(), 1u);
  EXPECT_EQ(screen.model()->lines()[0].pick.variantId, "v2");
  EXPECT_TRUE(screen.items()->searchField()->text().isEmpty());
  EXPECT_EQ(screen.items()->lineRows()->count(), 1);
  auto* more = screen.items()->lineRows()->rowAt(0)->findChild<QToolButton*>(QStringLiteral("lineMore"));
  ASSERT_NE(more, nullptr);
  more->click();
  // One from Enter and one from the plus button make 2, within the 12 available.
  EXPECT_EQ(screen.model()->lines()[0].quantity, 2);
  s.r.clock->advance(kQuotePause);
  ASSERT_TRUE(spinUntil([&] { return screen.model()->quote().has_value(); }));
  // The wait above ends when the model has the quote; the events still pending are run so that the
  // panel has caught up before its figures are read.
  test::drainEvents();
  const auto figures = screen.items()->shownFigures();
  ASSERT_EQ(figures.size(), 3u);
  // The subtotal comes from the lines, 2 × 990.00 = 1,980.00, while the total is the fixed 1060.00
  // of the rig's quote. The two are not meant to add up; they show which source each figure has.
  // The COD fee of 0.00 gets no row, so there are three and the total is at index 2.
  EXPECT_EQ(figures[0].second, QString::fromUtf8("৳1,980.00"));
  EXPECT_EQ(figures[2].second, QString::fromUtf8("৳1,060.00"));
}

TEST(PhoneOrderScreen, ThePhonesRecordShowsUnderTheField) {
  PhoneScreenRig s;
  PhoneOrderScreen& screen = s.open();
  EXPECT_FALSE(screen.phoneBadge()->isVisible());
  QTest::keyClicks(screen.row(phone_field::phone)->input(), QStringLiteral("01712345678"));
  ASSERT_TRUE(spinUntil([&] { return screen.phoneBadge()->isVisible(); }));
  EXPECT_FALSE(screen.phoneBadge()->label().isEmpty());
  // Ten digits are left, no longer a full mobile number. The badge is checked without a wait, so
  // it has to hide within the key press itself.
  QTest::keyClick(screen.row(phone_field::phone)->input(), Qt::Key_Backspace);
  EXPECT_FALSE(screen.phoneBadge()->isVisible());
}

// One item for each status: matched carries a variantId, choose has candidates but no variantId,
// and notFound has neither. Of the two candidates to choose from, blue has 12 left and green is
// sold out.
Json sampleExtraction() {
  // This v1 has 4 available, although the rig's search answers 0 for the same id; the extraction
  // brings its own figures.
  const Json red = test::pickJson("v1", "1250.00", 4, {{"variantName", "Red / M"}});
  const Json blue = test::pickJson("v2", "990.00", 12, {{"variantName", "Blue / L"}});
  const Json green = test::pickJson("v4", "990.00", 0, {{"variantName", "Green / L"}});
  return Json{{"items", Json::array({{{"text", "lal panjabi M"},
                                      {"quantity", 2},
                                      {"options", Json::array()},
                                      {"status", "matched"},
                                      {"candidates", Json::array({red})},
                                      {"variantId", "v1"}},
                                     {{"text", "panjabi L"},
                                      {"quantity", 1},
                                      {"options", Json::array({"L"})},
                                      {"status", "choose"},
                                      {"candidates", Json::array({blue, green})}},
                                     {{"text", "tupi"},
                                      {"quantity", 1},
                                      {"options", Json::array()},
                                      {"status", "notFound"},
                                      {"candidates", Json::array()}}})},
              {"contactName", "Rupa Akter"},
              {"phone", "01712345678"},
              {"line1", "House 12, Road 5, Block C"},
              {"area", "Mirpur 10"},
              {"district", "Dhaka"},
              {"deliveryArea", "INSIDE_DHAKA"},
              {"note", "Call before coming"},
              {"statedAmount", 3500}};
}

TEST(PhoneOrderScreenshot, ThePageWithItemsAndAQuoteAndTheExtractionDialog) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // Applied before the rig is built, so the widgets are created under the theme they are drawn
      // in.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      // store.update is what makes the dialog's set-up button visible further down; the rig's
      // default rights do not include it.
      PhoneScreenRig s({"orders.read", "orders.create", "shipments.read", "store.update"}, locale);
      // Takes the place of the answer PhoneOrderRig installed for this path, and has to be in
      // before the clock is moved and the quote is asked for.
      s.r.rig.service.on("POST", "/api/v1/app/orders/phone-quote",
                         FakeAnswer::json(test::quoteJson(true, "70.00", "25.00", "3585.00")));
      s.window.resize(1280, 1180);
      PhoneOrderScreen& screen = s.open();
      screen.model()->apply(api::ExtractedOrderDto::fromJson(sampleExtraction()));
      screen.model()->add(test::pick("v3", "450.00"));
      screen.model()->chooseZone(DeliveryZone::insideDhaka);
      // Choosing the zone that is already chosen clears it, so the pair ends where it began,
      // whether that was no zone or inside Dhaka.
      screen.model()->chooseZone(DeliveryZone::insideDhaka);
      s.r.clock->advance(kQuotePause);
      // The quote and the phone's record arrive separately, and both have to be there before the
      // picture is taken.
      ASSERT_TRUE(spinUntil([&] { return screen.model()->quote().has_value() && screen.phoneBadge()->isVisible(); }));
      s.search(QStringLiteral("pan"));
      test::saveScreenshot(s.window, QStringLiteral("phone_order_") + tag);

      // The narrow page: the customer card under the items.
      s.window.resize(900, 1500);
      screen.resize(s.window.size());
      test::saveScreenshot(s.window, QStringLiteral("phone_order_narrow_") + tag);

      // With this code in a 422 the dialog shows its notice about the missing key, which is the
      // state drawn here.
      s.r.rig.service.on("POST", "/api/v1/app/orders/ai-extract",
                         FakeAnswer::json(Json{{"code", "AI_NOT_CONFIGURED"}, {"message", "No key"}}, 422));
      auto answer = std::make_unique<DialogAnswer>();
      auto result = std::make_shared<std::optional<api::ExtractedOrderDto>>();
      // The dialog gets a bare pointer to `answer`, which stays owned here. Deleting the dialog at
      // the end of the round makes it go before `answer` and before the folder with the pictures.
      auto* dialog = new OrderExtractionDialog(*s.r.rig.container, &s.window, answer.get(), result);
      QTemporaryDir shots;
      std::vector<media::PickedFile> picked;
      for (const char* name :
           {"chat 1.png", "a long screenshot name from the phone gallery, 16 Dec 2026 at 10.42.png"}) {
        QImage shot(QSize(360, 720), QImage::Format_RGB32);
        shot.fill(QColor(230, 240, 250));
        const QString path = shots.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(shot.save(path, "PNG"));
        picked.push_back({path, QString::fromUtf8(name)});
      }
      dialog->model()->addPicked(picked);
      dialog->pasteField()->setPlainText(QString::fromUtf8("ভাই ২টা লাল পাঞ্জাবি M সাইজ, মিরপুর ১০\n01712345678"));
      dialog->show();
      test::run(dialog->readConversation());
      ASSERT_TRUE(dialog->needsKey()->isVisible());
      EXPECT_TRUE(dialog->setUpButton()->isVisible());
      test::saveScreenshot(*dialog, QStringLiteral("phone_order_extraction_") + tag);
      delete dialog;
    }
  }
  // The theme is set for the whole application and outlives the loop, so later tests get the
  // light, non-Bangla one back.
  applyTheme(buildTheme(Brightness::light, false));
}

TEST(PhoneOrderScreen, TheDialogAsksOnlyOwnersToSetUpTheKey) {
  // No store.update among these rights, so the notice names the shop owner and the set-up button
  // stays hidden.
  PhoneScreenRig s({"orders.read", "orders.create"});
  s.open();
  s.r.rig.service.on("POST", "/api/v1/app/orders/ai-extract",
                     FakeAnswer::json(Json{{"code", "AI_NOT_CONFIGURED"}, {"message", "No key"}}, 422));
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<api::ExtractedOrderDto>>();
  auto* dialog = new OrderExtractionDialog(*s.r.rig.container, &s.window, answer.get(), result);
  dialog->show();
  // The notice is not there from the start; it appears only once the service has answered that no
  // key is set.
  EXPECT_FALSE(dialog->needsKey()->isVisible());
  dialog->pasteField()->setPlainText(QStringLiteral("2 shirts"));
  test::run(dialog->readConversation());
  EXPECT_TRUE(dialog->needsKey()->isVisible());
  EXPECT_EQ(dialog->needsKey()->textLine()->text(), QString::fromUtf8("Ask the shop owner to add the shop’s AI key."));
  EXPECT_FALSE(dialog->setUpButton()->isVisible());
  // The chosen files' button goes at five and comes back when one goes.
  dialog->model()->addPicked({{"C:\\a.png", "a.png"}, {"C:\\b.png", "b.png"}});
  EXPECT_TRUE(dialog->pickButton()->isVisible());
  dialog->model()->addPicked({{"C:\\c.png", "c.png"}, {"C:\\d.png", "d.png"}, {"C:\\e.png", "e.png"}});
  // 2 + 3 = 5 files, and the button goes. Removing one leaves 4, which is below the limit again.
  EXPECT_FALSE(dialog->pickButton()->isVisible());
  EXPECT_EQ(dialog->chips()->count(), 5);
  dialog->model()->removeFile(1);
  EXPECT_TRUE(dialog->pickButton()->isVisible());
  // Cancel closes with nothing.
  dialog->cancelButton()->click();
  test::drainEvents();
  // The result is shared with the dialog, so it can still be read after the dialog has closed.
  // After a cancel it has to hold no order.
  EXPECT_FALSE(result->has_value());
}

TEST(PhoneOrderScreen, PastingTextAndAScreenshot) {
  PhoneScreenRig s;
  s.open();
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<api::ExtractedOrderDto>>();
  auto* dialog = new OrderExtractionDialog(*s.r.rig.container, &s.window, answer.get(), result);
  dialog->show();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("  2 red shirts "));
  dialog->pasteButton()->click();
  clipboard->setText(QStringLiteral("Mirpur 10"));
  dialog->pasteButton()->click();
  // Each pasted text is trimmed, and the second goes on a line of its own instead of replacing the
  // first.
  EXPECT_EQ(dialog->pasteField()->toPlainText(), "2 red shirts\nMirpur 10");
  QImage shot(QSize(40, 80), QImage::Format_RGB32);
  shot.fill(Qt::green);
  // Setting an image replaces the clipboard's text, so the same button now adds a file and leaves
  // the text field as it was.
  clipboard->setImage(shot);
  dialog->pasteButton()->click();
  ASSERT_EQ(dialog->model()->files().size(), 1u);
  EXPECT_EQ(dialog->model()->files()[0].name, "pasted-1.png");
  // Read back from disk: a QImage that cannot be loaded has size 0 × 0, so 40 × 80 shows that the
  // pasted picture was really written to that path.
  EXPECT_EQ(QImage(dialog->model()->files()[0].path).size(), QSize(40, 80));
  EXPECT_EQ(dialog->pasteField()->toPlainText(), "2 red shirts\nMirpur 10");
  delete dialog;
}

}  // namespace
}  // namespace ivrelt
