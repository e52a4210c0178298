// The stock locations: what a code takes, the two bodies a save sends, the row's badges, the
// form's checks and refresh against the fake service, who may add and edit, and the
// screenshots of the list and the form in both languages and themes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/row_list.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme_fonts.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/model/location_form.h"
#include "features/inventory/ui/locations_dialog.h"
#include "inventory_fixtures.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// These checks run without a fake service or a window: request() only builds a path and a body, so
// a form can be filled by hand and its result compared directly.
TEST(LocationForm, ACodeTakesOnlyItsCharactersAndEachSaveSendsItsBody) {
  struct Case {
    const char* name;
    const char* typed;
    const char* kept;
  };
  // The filter drops characters and never changes case, so "main-1" stays lower case here.
  // Upper-casing happens later, when the request is built.
  const Case cases[] = {
      {"lower case and a hyphen", "main-1", "main-1"},
      {"a space and a dot never enter", "ma in.2", "main2"},
      {"a letter outside A to Z", "caf\u00e9_1", "caf_1"},
      {"a pasted line", "SHOP 2\n", "SHOP2"},
      {"only blanks", "   ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codeFilter(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept));
  }

  // An empty optional gives the form for a new location. The name is trimmed on the way out and a
  // phone of blanks counts as not given, so its key is left out instead of being sent empty.
  LocationForm adding = LocationForm::of(std::nullopt);
  adding.name = QStringLiteral("  Back store ");
  adding.code = QStringLiteral("main-1");
  adding.phone = QStringLiteral("  ");
  adding.online = false;
  KeyedRequest sent = adding.request();
  EXPECT_EQ(sent.path, QStringLiteral("/api/v1/app/inventory/locations"));
  // Comparing parsed JSON ignores key order and spacing but fails on any extra key, which is how
  // the absence of the phone and the active flag is proved.
  EXPECT_EQ(Json::parse(sent.body.toStdString()),
            (Json{{"name", "Back store"}, {"code", "MAIN-1"}, {"fulfillsOnlineOrders", false}}))
      << "no phone when none is given, no active flag";

  // The phone is filled in so that clearing it below is a real change to a stored value.
  const api::LocationDto stored = api::LocationDto::fromJson([] {
    Json j = test::locationJson("loc-2", "Back store");
    j["phone"] = "01700000000";
    return j;
  }());
  LocationForm editing = LocationForm::of(stored);
  EXPECT_TRUE(editing.activeShown());
  // An emptied phone is treated differently by the two bodies: adding leaves it out, editing sends
  // "" so that the stored number is removed.
  editing.phone.clear();
  editing.code = QStringLiteral("CHANGED");
  sent = editing.request();
  EXPECT_EQ(sent.path, QStringLiteral("/api/v1/app/inventory/locations/loc-2"));
  EXPECT_EQ(Json::parse(sent.body.toStdString()),
            (Json{{"name", "Back store"}, {"phone", ""}, {"isActive", true}, {"fulfillsOnlineOrders", true}}))
      << "an empty phone clears it; the code is never sent";
  EXPECT_FALSE(
      LocationForm::of(api::LocationDto::fromJson(test::locationJson("loc-1", "Main", true, true))).activeShown())
      << "the default location is never switched off here";

  const PosStrings en(QStringLiteral("en"));
  // The third argument of the helper is the active flag and the fourth the default flag, so this
  // location is both inactive and the default. With online orders turned off as well, it earns all
  // three badges at once.
  api::LocationDto closed = api::LocationDto::fromJson(test::locationJson("loc-3", "Old", false, true));
  closed.fulfillsOnlineOrders = false;
  // The vectors are compared in order, so the sequence default, inactive, online orders is part of
  // what is checked.
  EXPECT_EQ(locationBadges(en, closed),
            (std::vector<LocationBadge>{
                {"Default", Tone::brand}, {"Inactive", Tone::neutral}, {"Not for online orders", Tone::warn}}));
  EXPECT_EQ(locationDetail(en, stored), QStringLiteral("loc-2 · 01700000000 · 3 variants here"));
}

// The rig is declared before the window, so it is destroyed after it. The dialog works on the
// rig's container and must not outlive it.
class LocationsDialogTest : public ::testing::Test {
 protected:
  void start(bool posOnly) {
    rig.service.on("GET", "/api/v1/app/inventory/locations",
                   FakeAnswer::json(Json::array({test::locationJson("loc-1", "Main shop", true, true),
                                                 test::locationJson("loc-2", "Back store")})));
    // The role and permissions are the same for both values of posOnly, so that flag alone decides
    // whether adding and editing are offered.
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json({{"tenantId", "s-1"},
                                     {"role", "MANAGER"},
                                     {"posOnly", posOnly},
                                     {"permissions", {"inventory.read", "inventory.adjust"}}}));
    rig.startSignedIn({"s-1"});
    new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    window_.resize(1000, 800);
    window_.show();
    // The access answer must be in before the dialog is built. Otherwise hidden buttons could
    // merely mean that the permissions had not loaded yet.
    ASSERT_TRUE(spinUntil([&] { return rig.container->read(accessProvider).valueOrPrevious() != nullptr; }));
    dialog_ = new LocationsDialog(&window_, *rig.container);
    dialog_->show();
    ASSERT_TRUE(spinUntil([&] { return dialog_->rows()->count() == 2; }));
  }
  // The button is found by its object name, so renaming it in the dialog makes this return null.
  QPushButton* editOf(int row) const { return dialog_->rows()->rowAt(row)->findChild<QPushButton*>("locationEdit"); }

  test::SessionRig rig;
  QWidget window_;
  LocationsDialog* dialog_ = nullptr;
};

// The hidden buttons are dereferenced here, so a member who may not edit must get buttons that
// exist but are hidden, not rows built without them.
TEST_F(LocationsDialogTest, ACounterOnlyMemberSeesNoAddAndNoEdit) {
  start(true);
  EXPECT_FALSE(dialog_->addButton()->isVisibleTo(dialog_));
  EXPECT_FALSE(editOf(0)->isVisibleTo(dialog_));
  EXPECT_FALSE(editOf(1)->isVisibleTo(dialog_));
}

TEST_F(LocationsDialogTest, ASaveChecksItsFieldsThenWritesRefreshesAndCloses) {
  rig.service.on("POST", "/api/v1/app/inventory/locations",
                 FakeAnswer::json(test::locationJson("loc-9", "Shelf", true)));
  start(false);
  ASSERT_TRUE(dialog_->addButton()->isVisibleTo(dialog_));
  dialog_->addButton()->click();
  LocationFormDialog* form = nullptr;
  // The lambda stores the form as it searches, so once the wait ends the pointer is set and the
  // form is on screen.
  ASSERT_TRUE(spinUntil([&] { return (form = dialog_->findChild<LocationFormDialog*>()) && form->isVisible(); }));
  EXPECT_FALSE(form->activeSwitch()->isVisibleTo(form)) << "a new location has no active switch";
  form->tail()->actionButton()->click();
  // Pending events are run first, so that a request started by mistake has a chance to show up in
  // the count below.
  test::drainEvents();
  EXPECT_TRUE(form->nameError()->isVisibleTo(form));
  EXPECT_TRUE(form->codeError()->isVisibleTo(form));
  size_t writes = 0;
  for (const FakeRequest& r : rig.service.requests()) writes += r.method == "POST" ? 1 : 0;
  EXPECT_EQ(writes, 0u) << "nothing goes out before both are filled";

  form->nameField()->setText(QStringLiteral("Shelf"));
  // Typing key by key puts each character through the field's filter: the dot and the space are
  // dropped and "sh.1 x" becomes "sh1x".
  QTest::keyClicks(form->codeField(), QStringLiteral("sh.1 x"));
  EXPECT_EQ(form->codeField()->text(), QStringLiteral("sh1x"));
  // The count is taken before the save. The POST accounts for one more request, so a total above
  // this plus one means something was fetched after it: with 3 before, the save makes 4 and the
  // reload 5.
  const size_t pagesBefore = rig.service.requests().size();
  // Closing may delete the form, and the guarded pointer then turns null. The raw pointer must not
  // be used once the save has gone through.
  const QPointer<LocationFormDialog> shown(form);
  form->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !shown || !shown->isVisible(); }));
  std::vector<FakeRequest> posts;
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.method == "POST" && r.path == "/api/v1/app/inventory/locations") posts.push_back(r);
  }
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(Json::parse(posts[0].body), (Json{{"name", "Shelf"}, {"code", "SH1X"}, {"fulfillsOnlineOrders", true}}));
  // A missing header and an empty one both fail this check.
  EXPECT_FALSE(posts[0].header("idempotency-key").value_or("").empty());
  ASSERT_TRUE(spinUntil([&] { return rig.service.requests().size() > pagesBefore + 1; }))
      << "the locations are fetched again";
  // The message is looked up on the list dialog, because the form has already closed by then.
  SnackBar* bar = SnackBar::current(dialog_);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->content().message, QStringLiteral("Location saved."));
}

TEST(LocationsScreenshot, TheListAndTheFormInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  test::SessionRig rig;
  // The same JSON serves as a row of the list and as the location the form edits, so the two
  // pictures agree.
  Json phoned = test::locationJson("loc-2", "Back store");
  phoned["phone"] = "01700000002";
  phoned["fulfillsOnlineOrders"] = false;
  rig.service.on("GET", "/api/v1/app/inventory/locations",
                 FakeAnswer::json(Json::array({test::locationJson("loc-1", "Main shop", true, true), phoned,
                                               test::locationJson("loc-3", "পুরনো গুদাম (Old godown)", false)})));
  rig.service.on("GET", "/api/v1/app/me/access",
                 FakeAnswer::json({{"tenantId", "s-1"},
                                   {"role", "OWNER"},
                                   {"posOnly", false},
                                   {"permissions", {"inventory.read", "inventory.adjust"}}}));
  rig.startSignedIn({"s-1"});
  ASSERT_TRUE(spinUntil([&] { return rig.container->read(accessProvider).valueOrPrevious() != nullptr; }));
  test::inEachLook(QSize(1000, 760), [&](QWidget& window, const QString& tag) {
    auto* list = new LocationsDialog(&window, *rig.container);
    list->show();
    ASSERT_TRUE(spinUntil([&] { return list->rows()->count() == 3; }));
    test::saveScreenshot(*list, QStringLiteral("locations_list_") + tag);
    auto* form = new LocationFormDialog(list, *rig.container, api::LocationDto::fromJson(phoned));
    form->show();
    // The problem text is set by hand, so the failed state can be pictured without scripting a
    // refused save.
    form->tail()->setProblemText(QStringLiteral("A location that still holds stock cannot be switched off."));
    test::saveScreenshot(*form, QStringLiteral("locations_form_") + tag);
    // The list is removed before the next look begins, while the container is shared by all of
    // them.
    delete list;
  });
}

}  // namespace
}  // namespace ivrelt::inventory
