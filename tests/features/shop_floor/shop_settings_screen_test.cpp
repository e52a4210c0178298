// The counter settings page over the fake service: the unsaved count through an edit and back,
// what a save sends and what follows it (also when the page closed first), the read-only page,
// reloads with and without unsaved edits, and the percent inputs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "core/form/form_draft.h"
#include "core/ui/busy_button.h"
#include "core/ui/form_rows.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "features/shop_floor/model/shop_settings.h"
#include "features/shop_floor/ui/shop_settings_screen.h"
#include "shop_floor_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kSettings[] = "/api/v1/app/pos/settings";
constexpr char kLocations[] = "/api/v1/app/inventory/locations";

// Serves the settings, the locations and a PATCH that answers like a saving server. A test that
// needs another answer scripts the route again after construction.
struct SettingsRig : test::ShopFloorRig {
  explicit SettingsRig(std::vector<std::string> permissions = {"shop.read", "shop.manage"})
      : ShopFloorRig(std::move(permissions)) {
    rig.service.on("GET", kSettings, FakeAnswer::json(test::shopSettingsJson()));
    rig.service.on("GET", kLocations, FakeAnswer::json(test::locationsJson()));
    // Lays the sent keys over the fixture's settings, so the form gets back what it saved. It
    // starts from the fixture at each call and remembers nothing, so a later GET still gives the
    // original values.
    rig.service.on("PATCH", kSettings, [](const FakeRequest& r) {
      Json saved = test::shopSettingsJson();
      const Json body = Json::parse(r.body);
      for (auto it = body.begin(); it != body.end(); ++it) {
        // A null clears the setting: a body with defaultLocationId null gives an answer without
        // that key, as for a shop that never chose a location.
        if (it.value().is_null())
          saved.erase(it.key());
        else
          saved[it.key()] = it.value();
      }
      return FakeAnswer::json(saved);
    });
  }

  // Returns once the settings are on the page. The locations come from another request and may
  // still be on their way.
  ShopSettingsScreen* open() {
    screen = new ShopSettingsScreen(*rig.container, &window);
    show(screen.data());
    EXPECT_TRUE(spinUntil([&] { return screen->states()->state() == PageState::content; }));
    return screen;
  }

  // Key by key as typed, Bengali digits too (which QTest's key table does not know).
  void type(QLineEdit* input, const QString& text) {
    input->setFocus();
    // With everything selected, the first character typed replaces the old text and is not added
    // to it.
    input->selectAll();
    for (const QChar c : text) {
      // The character travels as the event's text, which is what a line edit inserts; the key code
      // can stay unknown. sendEvent delivers at once, so the input has reacted when type()
      // returns.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(input, &press);
    }
  }

  // Turns null when a test deletes the page itself.
  QPointer<ShopSettingsScreen> screen;
};

TEST(ShopSettingsScreen, TheSaveBarCountsOneEditAndHidesWhenEditedBack) {
  SettingsRig r;
  r.start();
  ShopSettingsScreen* s = r.open();
  EXPECT_EQ(s->saveBar()->count(), 0);
  EXPECT_TRUE(s->saveBar()->isHidden());
  r.type(s->capInput(), QStringLiteral("15"));
  EXPECT_EQ(s->saveBar()->count(), 1);
  s->switches()[0]->toggle()->click();
  // Two fields differ from the loaded settings now, yet the count is still 1: it says that the
  // form is unsaved, not how many fields changed.
  EXPECT_EQ(s->saveBar()->count(), 1);
  s->switches()[0]->toggle()->click();
  // Back to the loaded 10 with the switch back as well, so nothing differs. What counts is the
  // comparison with the loaded values, not that edits took place.
  r.type(s->capInput(), QStringLiteral("10"));
  EXPECT_EQ(s->saveBar()->count(), 0);
  EXPECT_TRUE(s->saveBar()->isHidden());
}

// The draft takes the limited value at once, but the text is left alone until the input is left,
// so that typing is not disturbed. Typing 150 for the cap shows 150, stores 100 and shows 100
// after leaving.
TEST(ShopSettingsScreen, PercentInputsTakeDigitsAndShowTheKeptValueOnLeaving) {
  SettingsRig r;
  r.start();
  ShopSettingsScreen* s = r.open();
  struct Case {
    const char* name;
    QLineEdit* input;
    QString typed;
    QString whileTyping;
    int stored;
    QString afterLeaving;
  };
  // The cases share one page and run in order; type() replaces what the case before left in the
  // input. The cap stops at 100 and the margin at 90.
  const Case cases[] = {
      {"above the cap", s->capInput(), QStringLiteral("150"), QStringLiteral("150"), 100, QStringLiteral("100")},
      {"above the margin", s->marginInput(), QStringLiteral("95"), QStringLiteral("95"), 90, QStringLiteral("90")},
      {"letters and signs never enter", s->capInput(), QStringLiteral("-7x"), QStringLiteral("7"), 7,
       QStringLiteral("7")},
      {"Bengali digits are folded", s->capInput(), QStringLiteral("১২"), QStringLiteral("12"), 12,
       QStringLiteral("12")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.type(c.input, c.typed);
    EXPECT_EQ(c.input->text(), c.whileTyping);
    // The draft is keyed by the setting's name, so the key has to follow the input under test.
    const QString key =
        c.input == s->capInput() ? QStringLiteral("cashierDiscountCap") : QStringLiteral("targetMarginPct");
    EXPECT_EQ(s->draft()->value(key), Json(c.stored));
    // Emitted by hand in place of a real change of focus, which would depend on the window being
    // active.
    emit c.input->editingFinished();
    EXPECT_EQ(c.input->text(), c.afterLeaving);
  }
}

// Two fields are edited, but the save sends the whole set of twelve.
TEST(ShopSettingsScreen, ASaveSendsTheTwelveKeysAndReloadsTheCounter) {
  SettingsRig r;
  r.start();
  ShopSettingsScreen* s = r.open();
  // The location list fills from its own request, so it is awaited apart from the page's content
  // state.
  ASSERT_TRUE(spinUntil([&] { return s->locationChoice()->count() == 3; }));
  EXPECT_EQ(s->locationChoice()->currentText(), QStringLiteral("Store room"));
  (void)r.rig.container->read(posContextProvider);
  // The context has to be built once before the save; without this starting point a count of 2
  // later would not prove a rebuild.
  ASSERT_TRUE(spinUntil([&] { return *r.builds == 1; }));

  s->headerInput()->input()->setPlainText(QStringLiteral("   "));
  s->locationChoice()->setCurrentIndex(0);
  // Qt emits activated only when a person picks an entry, not for setCurrentIndex, so the signal
  // the page listens to is sent by hand.
  emit s->locationChoice()->activated(0);
  EXPECT_EQ(s->saveBar()->count(), 1);
  s->saveBar()->saveButton()->click();
  // The recorded request alone is not enough: the count falls to 0 only after the answer was taken
  // into the form.
  ASSERT_TRUE(spinUntil([&] { return r.count("PATCH", kSettings) == 1 && s->saveBar()->count() == 0; }));
  const Json body = Json::parse(r.requests("PATCH", kSettings)[0].body);
  QStringList keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
  // The order is compared as well. It is not alphabetical, so this relies on Json keeping keys in
  // the order they were sent.
  EXPECT_EQ(keys, (QStringList{"receiptPaper", "receiptHeader", "receiptFooter", "receiptLogo", "receiptBarcode",
                               "cashierDiscountCap", "sellBeyondStock", "requireSaleCustomer", "editItemOnAdd",
                               "targetMarginPct", "priceRoundTo", "defaultLocationId"}));
  // Three spaces are sent as an empty header.
  EXPECT_EQ(body["receiptHeader"], Json(""));
  // The first entry, the main location, goes out as an explicit null: the key is in the list
  // above, so it is not merely left out.
  EXPECT_TRUE(body["defaultLocationId"].is_null());
  EXPECT_EQ(body["editItemOnAdd"], Json(false));
  // The answer is what the form holds now; the till's context is fetched again.
  EXPECT_EQ(s->locationChoice()->currentText(), QStringLiteral("The main location"));
  (void)r.rig.container->read(posContextProvider);
  // The save made the held context stale, and the read just before this line asks for it again,
  // which builds the second one.
  EXPECT_TRUE(spinUntil([&] { return *r.builds == 2; }));
  // Still the one load from opening the page: the form was refilled from the PATCH answer, not by
  // a second GET.
  EXPECT_EQ(r.count("GET", kSettings), 1u);
}

TEST(ShopSettingsScreen, TheCounterReloadsAfterASaveEvenWhenThePageClosedFirst) {
  SettingsRig r;
  // The delay leaves time to delete the page between the request and its answer.
  r.rig.service.on("PATCH", kSettings,
                   FakeAnswer::json(test::shopSettingsJson()).withDelay(std::chrono::milliseconds(300)));
  r.start();
  ShopSettingsScreen* s = r.open();
  (void)r.rig.container->read(posContextProvider);
  ASSERT_TRUE(spinUntil([&] { return *r.builds == 1; }));
  r.type(s->marginInput(), QStringLiteral("25"));
  s->saveBar()->saveButton()->click();
  // Only once the service has the request may the page go; deleted earlier, the test might cover a
  // save that was never sent.
  ASSERT_TRUE(spinUntil([&] { return r.count("PATCH", kSettings) == 1; }));
  // Deleting a child takes it out of the window's list, so the window will not delete it a second
  // time.
  delete s;
  // The answer arrives after the page is gone: no toast, yet the till loads the new settings.
  ASSERT_TRUE(spinUntil([&] {
    (void)r.rig.container->read(posContextProvider);
    // The moment of the answer is not known, so each pass reads the provider again until a read
    // after the save builds the second context.
    return *r.builds == 2;
  }));
}

TEST(ShopSettingsScreen, ControlsAreReadOnlyWhileASaveRuns) {
  SettingsRig r;
  // Holds the answer back long enough to look at the page while the save is running.
  r.rig.service.on("PATCH", kSettings,
                   FakeAnswer::json(test::shopSettingsJson()).withDelay(std::chrono::milliseconds(400)));
  r.start();
  ShopSettingsScreen* s = r.open();
  r.type(s->capInput(), QStringLiteral("20"));
  s->saveBar()->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.count("PATCH", kSettings) == 1; }));
  // The inputs turn read-only, whereas the switches and paper rows are disabled; one of each kind
  // is checked here.
  EXPECT_TRUE(s->capInput()->isReadOnly());
  EXPECT_FALSE(s->switches()[1]->isEnabled());
  EXPECT_FALSE(s->paperRows()[0]->isEnabled());
  // The answer ends the lock, and the switch must be usable again along with the input.
  ASSERT_TRUE(spinUntil([&] { return !s->capInput()->isReadOnly(); }));
  EXPECT_TRUE(s->switches()[1]->isEnabled());
}

// With shop.read alone the settings still load and can be read, but no control takes a change and
// no save bar is offered.
TEST(ShopSettingsScreen, WithoutManageEverythingIsReadOnly) {
  SettingsRig r({"shop.read"});
  r.start();
  ShopSettingsScreen* s = r.open();
  EXPECT_FALSE(s->readOnlyNote()->isHidden());
  EXPECT_TRUE(s->saveBar()->isHidden());
  EXPECT_TRUE(s->capInput()->isReadOnly());
  EXPECT_TRUE(s->headerInput()->input()->isReadOnly());
  for (SettingSwitch* sw : s->switches()) EXPECT_FALSE(sw->isEnabled());
  for (QRadioButton* row : s->paperRows()) EXPECT_FALSE(row->isEnabled());
  EXPECT_FALSE(s->locationChoice()->isEnabled());
  EXPECT_FALSE(s->roundingChoice()->isEnabled());
  // A paper press that still arrives changes nothing.
  s->paperRows()[1]->click();
  EXPECT_EQ(s->draft()->value(QStringLiteral("receiptPaper")), Json(80));
}

TEST(ShopSettingsScreen, WithoutReadThePageAsksNothing) {
  SettingsRig r({"pos.sell"});
  r.start();
  // open() would wait for loaded settings, which never come here, so the page is made and shown
  // directly.
  auto* s = new ShopSettingsScreen(*r.rig.container, &r.window);
  r.show(s);
  ASSERT_TRUE(spinUntil([&] { return s->shownPart() == s->forbidden(); }));
  EXPECT_EQ(r.count("GET", kSettings), 0u);
}

// Follows two values through two reloads. Cap and margin start at 10 and 20; the first reload
// makes the cap 30; with 40 typed as margin, the second reload's 50 and 35 are not taken; discard
// then gives 30 and 20.
TEST(ShopSettingsScreen, AReloadIsTakenOnlyWhileNothingIsUnsaved) {
  SettingsRig r;
  r.start();
  ShopSettingsScreen* s = r.open();
  EXPECT_EQ(s->capInput()->text(), QStringLiteral("10"));

  // Nothing unsaved: the new settings show.
  r.rig.service.on("GET", kSettings, FakeAnswer::json(test::shopSettingsJson({{"cashierDiscountCap", 30}})));
  s->refreshButton()->click();
  ASSERT_TRUE(spinUntil([&] { return s->capInput()->text() == QStringLiteral("30"); }));

  // An unsaved edit stays; discard goes back to what was loaded before.
  r.type(s->marginInput(), QStringLiteral("40"));
  r.rig.service.on("GET", kSettings,
                   FakeAnswer::json(test::shopSettingsJson({{"cashierDiscountCap", 50}, {"targetMarginPct", 35}})));
  s->refreshButton()->click();
  // The third request is the second refresh, after the opening load and the first refresh.
  ASSERT_TRUE(spinUntil([&] { return r.count("GET", kSettings) == 3; }));
  ASSERT_TRUE(spinUntil([&] { return s->states()->state() == PageState::content; }));
  // Lets work still queued run, so that a reload wrongly taken over the edit would show in the
  // checks below.
  test::drainEvents();
  EXPECT_EQ(s->marginInput()->text(), QStringLiteral("40"));
  EXPECT_EQ(s->capInput()->text(), QStringLiteral("30"));
  s->saveBar()->discardButton()->click();
  // The 20 comes from the last settings the form accepted, not from the 35 that arrived while the
  // edit was unsaved.
  EXPECT_EQ(s->marginInput()->text(), QStringLiteral("20"));
  EXPECT_EQ(s->capInput()->text(), QStringLiteral("30"));
  EXPECT_EQ(s->saveBar()->count(), 0);
}

// The page has no choice for a paper of 76 or a rounding of 5. It must select nothing and not fall
// back to a default, since a save sends every key and would overwrite the shop's value.
TEST(ShopSettingsScreen, AnUnknownPaperShowsNoRowAndGoesBackAsSent) {
  SettingsRig r;
  r.rig.service.on("GET", kSettings,
                   FakeAnswer::json(test::shopSettingsJson({{"receiptPaper", 76}, {"priceRoundTo", 5}})));
  r.start();
  ShopSettingsScreen* s = r.open();
  for (QRadioButton* row : s->paperRows()) EXPECT_FALSE(row->isChecked());
  // An index of -1 is how a QComboBox says that no entry is selected.
  EXPECT_EQ(s->roundingChoice()->currentIndex(), -1);
  // An edit elsewhere makes the form unsaved, so that there is something to save while paper and
  // rounding stay untouched.
  s->switches()[0]->toggle()->click();
  s->saveBar()->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.count("PATCH", kSettings) == 1; }));
  const Json body = Json::parse(r.requests("PATCH", kSettings)[0].body);
  EXPECT_EQ(body["receiptPaper"], Json(76));
  EXPECT_EQ(body["priceRoundTo"], Json(5));
  // The answer is loaded before the shop goes away.
  EXPECT_TRUE(spinUntil([&] { return s->saveBar()->count() == 0; }));
}

}  // namespace
}  // namespace ivrelt
