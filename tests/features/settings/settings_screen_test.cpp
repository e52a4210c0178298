// The store settings page against the fake service: the forbidden state without a request, the
// General tab's typed and raw writes, a mistyped change sending nothing, the refresh with and
// without unsaved edits in each tab, the read-only view, uploads without their right, the
// two-step branding save failing at its second step, and the checkout's raw null and refused save.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/api/api_problem.h"
#include "core/api/generated/models/store.h"
#include "core/form/form_draft.h"
#include "core/media/media_uploader_provider.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/form_rows.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "features/settings/ui/branding_tab.h"
#include "features/settings/ui/checkout_tab.h"
#include "features/settings/ui/general_tab.h"
#include "settings_screen_rig.h"
#include "support/store_record.h"

namespace ivrelt {
namespace {

using settings::ImageSlot;
using test::FakeAnswer;
using test::SettingsScreenRig;
using test::spinUntil;

// Drives the settings page and its tabs through their widgets, then checks the requests the fake
// service recorded, mostly by exact body text, and what the widgets show afterwards. Each test
// builds its own rig, opens the page and waits with spinUntil for whatever loads or saves
// asynchronously before it looks. An answer registered on the rig's service replaces the scripted
// one for later requests, so a test registers a failure or a new record just before the step that
// should meet it. Request counts tell one save from the ones before it.
constexpr char kStorePath[] = "/api/v1/app/store";

// Replaces the whole text of the field. setText works on a read-only QLineEdit too, and it emits
// textChanged but not textEdited, so the change counts checked after it cannot depend on
// textEdited alone.
void typeInto(QLineEdit* input, const QString& text) {
  input->setFocus();
  input->setText(text);
}

// Waits until more than `before` POSTs to the path are recorded, where `before` is the number the
// test has already made: 0 for a first save, 1 for a second. It sees the request and not its
// answer, so callers wait separately for the toast, the bar's count or a widget before they check
// the result.
bool savedOnce(SettingsScreenRig& r, const std::string& path, std::size_t before) {
  return spinUntil([&] { return r.requests("POST", path).size() > before; });
}

// The only permission here is one the page has no use for, so it must settle in the empty state
// without ever building its tabs.
TEST(StoreSettingsScreen, WithoutStoreReadItShowsTheForbiddenStateAndAsksTheServiceNothing) {
  SettingsScreenRig r({"orders.read"});
  StoreSettingsScreen& screen = r.open();
  EXPECT_EQ(screen.states()->state(), PageState::empty);
  EXPECT_EQ(screen.tabs(), nullptr);
  // Refresh is a second way to start a load, so it is pressed as well. Draining the events lets a
  // request it might have started be recorded before the lists are checked for being empty.
  screen.refreshButton()->click();
  test::drainEvents();
  EXPECT_TRUE(r.requests("GET", kStorePath).empty());
  EXPECT_TRUE(r.requests("GET", "/api/v1/app/tenant").empty());
  EXPECT_TRUE(r.requests("GET", "/api/v1/app/store/seo").empty());
}

// One rig goes through three saves in a row, so each step starts from what the last one stored,
// and the counts given to savedOnce (0, then 1) depend on that order.
TEST(StoreSettingsScreen, GeneralSendsTypedChangesAndRawNullsAndRefusesAProblem) {
  SettingsScreenRig r;
  StoreSettingsScreen& screen = r.open();
  ASSERT_EQ(screen.states()->state(), PageState::content);
  settings::GeneralTab* general = screen.general();
  EXPECT_EQ(general->row("postalCode")->input()->text(), "1209") << "a numeric postcode shows as its digits";

  // A name of one character: Save is off and the field says why.
  typeInto(general->row("name")->input(), "C");
  EXPECT_FALSE(general->saveBar()->saveButton()->isEnabled());
  EXPECT_EQ(general->row("name")->errorText(), "Your shop needs a name (2 to 150 characters).");

  // The local form of the stored +8801... number is no change; the trimmed name goes typed.
  typeInto(general->row("name")->input(), "  Corner Shop  ");
  typeInto(general->row("phone")->input(), "01700000001");
  // The country is compared without regard to case: "bd" over the stored "BD" is no change. With
  // the phone equal as well, the bar counts the name alone.
  typeInto(general->row("country")->input(), "bd");
  EXPECT_EQ(general->saveBar()->count(), 1);
  general->saveBar()->saveButton()->click();
  ASSERT_TRUE(savedOnce(r, kStorePath, 0));
  // The request is recorded before its answer is handled. The count falls to 0 only once the save
  // has been taken over, so the toast and the field are checked after this wait.
  ASSERT_TRUE(spinUntil([&] { return general->saveBar()->count() == 0; }));
  // Comparing the whole body also proves that the untouched fields, and the phone and country
  // typed in another form, were left out.
  EXPECT_EQ(r.requests("POST", kStorePath).back().body, R"({"name":"Corner Shop"})");
  EXPECT_EQ(r.toast(), "Shop details saved.");
  EXPECT_EQ(general->row("name")->input()->text(), "Corner Shop") << "the stored values are shown";

  // A cleared phone and two address lines: the raw request keeps the null and the key order.
  typeInto(general->row("phone")->input(), "");
  typeInto(general->row("line2")->input(), "Floor 3");
  typeInto(general->row("area")->input(), "");
  // The second line and the area both belong to the address, so the total is the phone plus one
  // address, not three.
  EXPECT_EQ(general->saveBar()->count(), 2) << "the address counts once";
  general->saveBar()->saveButton()->click();
  ASSERT_TRUE(savedOnce(r, kStorePath, 1));
  // The cleared phone goes as an explicit null, while the empty area is simply absent from the
  // address. The address is sent as a whole, with its unchanged lines beside the new line2, and
  // the postcode goes as a string.
  EXPECT_EQ(r.requests("POST", kStorePath).back().body,
            R"({"contactPhone":null,"address":{"line1":"12 Lake Road","line2":"Floor 3","city":"Dhaka",)"
            R"("district":"Dhaka","division":"Dhaka","postalCode":"1209","country":"BD"}})");
  ASSERT_TRUE(spinUntil([&] { return general->saveBar()->count() == 0; }));
  EXPECT_EQ(general->row("phone")->input()->text(), "");

  // A failed save keeps what was typed, still counted.
  r.rig.service.on("POST", kStorePath, FakeAnswer::json({{"statusCode", 500}, {"message", "Down for a moment."}}, 500));
  typeInto(general->row("tagline")->input(), "Open late");
  general->saveBar()->saveButton()->click();
  // After a failure the count does not fall, so the service's own message in the toast is the sign
  // that the answer has been handled.
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Down for a moment."; }));
  EXPECT_EQ(general->saveBar()->count(), 1);
  EXPECT_EQ(general->row("tagline")->input()->text(), "Open late");
}

// Calls the write command directly, without a tab's own checks in front of it. The change pairs a
// text where codFee needs an amount with a null that is allowed, so one bad value must hold back
// the whole write.
TEST(StoreSettingsScreen, AMistypedChangeSendsNothing) {
  SettingsScreenRig r;
  r.open();
  // The commands are built from the rig container's own api and uploader, so a request they sent
  // would reach the same fake service and be counted below.
  settings::StoreSettingsCommands commands(r.rig.container->read(apiProvider),
                                           r.rig.container->read(media::mediaUploaderProvider));
  // Counts requests of every method and path, so a write sent to an unexpected address would show
  // up too.
  const std::size_t before = r.rig.service.requests().size();
  try {
    test::run(commands.write(settings::StoreWrite::settings, {{"codFee", "twenty"}, {"insideDhakaRate", nullptr}}));
    ADD_FAILURE() << "a change of the wrong type was sent";
  } catch (const ApiProblem& problem) {
    // The refusal arrives as an ApiProblem although no answer came from the service. Another
    // exception type would not be caught here and would fail the test.
    EXPECT_EQ(problem.kind(), ApiProblemKind::unknown);
  }
  EXPECT_EQ(r.rig.service.requests().size(), before);
}

// Two rounds mirror each other: first only General holds an edit while the other two tabs reload,
// then Checkout and Branding hold edits while General reloads.
TEST(StoreSettingsScreen, RefreshKeepsEachTabsUnsavedEditsAndLoadsTheOthers) {
  SettingsScreenRig r;
  StoreSettingsScreen& screen = r.open();
  settings::GeneralTab* general = screen.general();
  settings::CheckoutTab* checkout = screen.checkout();
  settings::BrandingTab* branding = screen.branding();
  // The search-engine part of Branding appears only once its own record has loaded, so it must be
  // there before its title is compared or typed over.
  ASSERT_TRUE(spinUntil([&] { return branding->seoContent()->isVisibleTo(branding); }));

  // Replaces both GET answers with a record in which each tab has one value of its own: the name
  // for General, the fee for Checkout and the title for Branding. One refresh can then be checked
  // in all three.
  const auto serve = [&](const char* name, const char* fee, const char* title) {
    Json store = demo::demoStoreRecord("s-1", "");
    store["name"] = name;
    store["settings"]["codFee"] = fee;
    r.rig.service.on("GET", kStorePath, FakeAnswer::json(store));
    r.rig.service.on("GET", "/api/v1/app/store/seo", FakeAnswer::json({{"title", title}}));
  };
  // Takes both counts before the click and waits until each address has been asked again.
  // ASSERT_TRUE inside a lambda leaves only the lambda, so the test body carries on after a
  // failure here.
  const auto refresh = [&] {
    const std::size_t stores = r.requests("GET", kStorePath).size();
    const std::size_t seos = r.requests("GET", "/api/v1/app/store/seo").size();
    screen.refreshButton()->click();
    ASSERT_TRUE(spinUntil([&] {
      return r.requests("GET", kStorePath).size() > stores && r.requests("GET", "/api/v1/app/store/seo").size() > seos;
    }));
    // Recorded requests may still have their answers on the way. These extra rounds give the new
    // record its chance to overwrite an edit, without which a kept edit would prove nothing.
    for (int i = 0; i < 5; ++i) test::drainEvents();
  };

  // Unsaved edits in General only: it keeps them; the other tabs take the new record.
  typeInto(general->row("name")->input(), "Typed name");
  serve("Second name", "30.00", "Second title");
  refresh();
  // The served "30.00" is shown as "30". Waiting for the two tabs without edits also shows that
  // the new record has arrived before General's kept name is checked.
  ASSERT_TRUE(spinUntil([&] { return checkout->row("codFee")->input()->text() == "30"; }));
  ASSERT_TRUE(spinUntil([&] { return branding->titleRow()->input()->text() == "Second title"; }));
  EXPECT_EQ(general->row("name")->input()->text(), "Typed name");

  // Now unsaved edits in Checkout and Branding only.
  general->saveBar()->discardButton()->click();
  typeInto(checkout->row("codFee")->input(), "45");
  typeInto(branding->titleRow()->input(), "Typed title");
  serve("Third name", "50.00", "Third title");
  refresh();
  ASSERT_TRUE(spinUntil([&] { return general->row("name")->input()->text() == "Third name"; }));
  EXPECT_EQ(checkout->row("codFee")->input()->text(), "45");
  EXPECT_EQ(branding->titleRow()->input()->text(), "Typed title");
  // The kept edits must still count as changes against the newly loaded record, so that they can
  // be saved or discarded.
  EXPECT_EQ(checkout->saveBar()->count(), 1);
  EXPECT_EQ(branding->saveBar()->count(), 1);
}

// media.upload is granted on purpose: hidden upload buttons are then due to the missing
// store.update and not to a missing upload right.
TEST(StoreSettingsScreen, WithoutStoreUpdateEveryTabIsReadOnly) {
  SettingsScreenRig r({"store.read", "media.upload"});
  StoreSettingsScreen& screen = r.open();
  ASSERT_EQ(screen.states()->state(), PageState::content);
  settings::GeneralTab* general = screen.general();
  settings::CheckoutTab* checkout = screen.checkout();
  settings::BrandingTab* branding = screen.branding();
  // The sales channels and the search-engine fields load apart from the store record, so reaching
  // the content state does not mean they are on screen.
  ASSERT_TRUE(spinUntil([&] { return general->channelPanel()->isVisibleTo(general); }));
  ASSERT_TRUE(spinUntil([&] { return branding->seoContent()->isVisibleTo(branding); }));

  EXPECT_TRUE(general->viewOnly()->isVisibleTo(general));
  EXPECT_TRUE(general->row("name")->input()->isReadOnly());
  // setText gets past the read-only flag, so this also checks that the save bar counts no change
  // when a field's text does change.
  typeInto(general->row("name")->input(), "Nope");
  EXPECT_EQ(general->saveBar()->count(), 0);
  EXPECT_FALSE(general->statusButton()->isVisibleTo(general));
  // The channel in use is checked and is passed over here; only the ones that could be switched to
  // have to be disabled.
  for (QPushButton* channel : general->channelButtons())
    if (!channel->isChecked()) EXPECT_FALSE(channel->isEnabled()) << channel->objectName().toStdString();

  EXPECT_TRUE(checkout->viewOnly()->isVisibleTo(checkout));
  EXPECT_FALSE(checkout->addZoneButton()->isVisibleTo(checkout));
  EXPECT_FALSE(checkout->codSwitch()->toggle()->isEnabled());
  EXPECT_TRUE(checkout->row("codFee")->input()->isReadOnly());
  // front() on an empty list is undefined, so the test stops here if the demo store brings no
  // zones. The social rows below are guarded the same way.
  ASSERT_FALSE(checkout->zoneRows().isEmpty());
  EXPECT_FALSE(checkout->zoneRows().front()->removeButton()->isVisibleTo(checkout));
  EXPECT_EQ(checkout->saveBar()->count(), 0);

  EXPECT_TRUE(branding->viewOnly()->isVisibleTo(branding));
  EXPECT_FALSE(branding->addProfileButton()->isVisibleTo(branding));
  EXPECT_FALSE(branding->slotBox(ImageSlot::logo)->uploadButton()->isVisibleTo(branding));
  EXPECT_FALSE(branding->slotBox(ImageSlot::logo)->removeButton()->isVisibleTo(branding));
  EXPECT_TRUE(branding->titleRow()->input()->isReadOnly());
  ASSERT_FALSE(branding->socialRows().isEmpty());
  EXPECT_FALSE(branding->socialRows().front()->networkChoice()->isEnabled());
  // The notice about uploading goes with the missing media.upload right. That right is held here,
  // so the notice stays hidden even though the upload buttons are hidden too.
  EXPECT_FALSE(branding->noUploadCallout()->isVisibleTo(branding));
  EXPECT_EQ(branding->saveBar()->count(), 0);
}

// The two actions of an image slot hang on different rights: store.update is enough for removing,
// while uploading needs media.upload as well.
TEST(StoreSettingsScreen, WithoutMediaUploadImagesCanBeRemovedButNotUploaded) {
  SettingsScreenRig r({"store.read", "store.update"});
  StoreSettingsScreen& screen = r.open();
  settings::BrandingTab* branding = screen.branding();
  ASSERT_TRUE(spinUntil([&] { return branding->slotBox(ImageSlot::share)->isVisibleTo(branding); }));
  EXPECT_TRUE(branding->noUploadCallout()->isVisibleTo(branding));
  for (ImageSlot slot : settings::kImageSlots)
    EXPECT_FALSE(branding->slotBox(slot)->uploadButton()->isVisibleTo(branding))
        << settings::slotName(slot).toStdString();
  EXPECT_TRUE(branding->slotBox(ImageSlot::logo)->removeButton()->isVisibleTo(branding));
  EXPECT_FALSE(branding->slotBox(ImageSlot::share)->removeButton()->isVisibleTo(branding)) << "never removable";
  EXPECT_FALSE(branding->slotBox(ImageSlot::favicon)->removeButton()->isVisibleTo(branding)) << "nothing to remove";
  // The stored logo's address comes from its media record.
  EXPECT_TRUE(spinUntil([&] { return branding->slotBox(ImageSlot::logo)->url().has_value(); }));
}

// A branding save sends the branding request first and the search-engine request second. The test
// makes one change for each, lets the first succeed and the second fail, and expects only the
// second to remain unsaved.
TEST(StoreSettingsScreen, ABrandingSaveWhoseSearchEngineStepFailsKeepsTheFirstStepSaved) {
  SettingsScreenRig r;
  StoreSettingsScreen& screen = r.open();
  settings::BrandingTab* branding = screen.branding();
  ASSERT_TRUE(spinUntil([&] { return branding->seoContent()->isVisibleTo(branding); }));
  // Only the POST is made to fail, and only after the record has loaded, so the title field still
  // holds a stored value to clear.
  r.rig.service.on("POST", "/api/v1/app/store/seo",
                   FakeAnswer::json({{"statusCode", 500}, {"message", "Search settings are down."}}, 500));

  branding->slotBox(ImageSlot::logo)->removeButton()->click();
  typeInto(branding->titleRow()->input(), "");
  // One change for each step: the removed logo and the emptied title.
  EXPECT_EQ(branding->saveBar()->count(), 2);
  branding->saveBar()->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Search settings are down."; }));
  const auto brandingWrites = r.requests("POST", "/api/v1/app/store/branding");
  ASSERT_EQ(brandingWrites.size(), 1u);
  EXPECT_EQ(brandingWrites.front().body, R"({"logoMediaId":null})") << "the removal goes raw";
  ASSERT_EQ(r.requests("POST", "/api/v1/app/store/seo").size(), 1u);
  // The two kinds of clearing differ on the wire: an emptied title goes as an empty string, a
  // removed logo as null.
  EXPECT_EQ(r.requests("POST", "/api/v1/app/store/seo").front().body, R"({"title":""})");
  EXPECT_EQ(branding->saveBar()->count(), 1) << "only the search-engine change is left";
  // The first step's result stands in spite of the later failure: the slot has no image any more,
  // so its button offers Upload and not Replace.
  EXPECT_FALSE(branding->images().currentId(ImageSlot::logo).has_value());
  EXPECT_EQ(branding->slotBox(ImageSlot::logo)->uploadButton()->text(), "Upload");
}

// Links are compared by network and address and not by their place in the list, which lets a row
// move from the front to the end without counting as a change.
TEST(StoreSettingsScreen, ASocialLinkRemovedAndAddedAgainIsNoChangeAndAllRemovedSendsAnEmptyObject) {
  SettingsScreenRig r;
  StoreSettingsScreen& screen = r.open();
  settings::BrandingTab* branding = screen.branding();
  ASSERT_EQ(branding->socialRows().size(), 4);  // facebook, instagram, whatsapp and a foreign key
  settings::SocialRowBox* facebook = branding->socialRows().front();
  // The link is copied while its row is still there, because the next line removes the row.
  const QString link = facebook->linkRow()->input()->text();
  facebook->removeButton()->click();
  EXPECT_EQ(branding->saveBar()->count(), 1);
  branding->addProfileButton()->click();
  settings::SocialRowBox* added = branding->socialRows().back();
  // The new row comes last and already has facebook chosen, the network that the removal has just
  // freed.
  EXPECT_EQ(added->row().network, "facebook");
  EXPECT_EQ(branding->saveBar()->count(), 1) << "a row without a link adds nothing";
  typeInto(added->linkRow()->input(), link);
  // The count goes from 1 after the removal, through 1 with the empty row, to 0 once the link is
  // back: the rows again hold the same four links as the store.
  EXPECT_EQ(branding->saveBar()->count(), 0) << "the same link again, now at the end, is no change";

  while (!branding->socialRows().isEmpty()) branding->socialRows().front()->removeButton()->click();
  branding->saveBar()->saveButton()->click();
  ASSERT_TRUE(savedOnce(r, "/api/v1/app/store/branding", 0));
  // Removing every row, the foreign key's included, sends an empty object. It is neither null nor
  // a list of cleared networks.
  EXPECT_EQ(r.requests("POST", "/api/v1/app/store/branding").back().body, R"({"socialLinks":{}})");
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Branding saved."; }));
}

// Covers the checks made before sending as well as the body: labels follow the typed values at
// once, errors of a new zone wait for a save, and only real changes are sent.
TEST(StoreSettingsScreen, CheckoutSendsAClearedChargeAsNullAndRefusesABlankZone) {
  SettingsScreenRig r;
  StoreSettingsScreen& screen = r.open();
  settings::CheckoutTab* checkout = screen.checkout();
  EXPECT_EQ(checkout->row("codFee")->input()->text(), "20");
  // With an inside charge stored, the flat charge is labelled as the one outside Dhaka and the
  // split callout shows. Emptying the inside field changes both straight away, before any save.
  EXPECT_EQ(checkout->row("flat")->labelLine()->text(), "Outside Dhaka");
  EXPECT_TRUE(checkout->splitCallout()->isVisibleTo(checkout));

  typeInto(checkout->row("inside")->input(), "");
  EXPECT_EQ(checkout->row("flat")->labelLine()->text(), "Delivery charge");
  EXPECT_FALSE(checkout->splitCallout()->isVisibleTo(checkout));

  // A blank zone shows nothing until a save is refused; Discard takes it away again.
  checkout->addZoneButton()->click();
  // A new zone is added at the end, so back() is the one just made. The pointer is used only up to
  // the discard below, which takes that row away.
  settings::ZoneRow* blank = checkout->zoneRows().back();
  EXPECT_EQ(blank->nameRow()->errorText(), "");
  // The refused save is what turns the errors on: the same three fields showed none a moment ago
  // although they were just as empty.
  checkout->saveBar()->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Fix the fields marked in red first."; }));
  EXPECT_EQ(blank->nameRow()->errorText(), "Name this zone.");
  EXPECT_EQ(blank->areasRow()->errorText(), "Name at least one district or city.");
  EXPECT_EQ(blank->rateRow()->errorText(), "Set a rate.");
  EXPECT_TRUE(r.requests("POST", "/api/v1/app/store/settings").empty());
  // Discard restores the two stored zones and switches the errors off again. It also brings back
  // the inside charge cleared earlier, which is why that field is emptied a second time below.
  checkout->saveBar()->discardButton()->click();
  EXPECT_EQ(checkout->zoneRows().size(), 2);
  EXPECT_FALSE(checkout->showsAllErrors());

  typeInto(checkout->row("inside")->input(), "");
  typeInto(checkout->row("codFee")->input(), "20.00");
  EXPECT_EQ(checkout->saveBar()->count(), 1) << "20.00 over a stored 20 is no change";
  checkout->saveBar()->saveButton()->click();
  ASSERT_TRUE(savedOnce(r, "/api/v1/app/store/settings", 0));
  // The cleared charge goes as null. The codFee and the zones are missing from the body because
  // they equal what is stored.
  EXPECT_EQ(r.requests("POST", "/api/v1/app/store/settings").back().body, R"({"insideDhakaRate":null})");
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Checkout and delivery settings saved."; }));
  EXPECT_EQ(checkout->row("inside")->input()->text(), "");
  EXPECT_EQ(checkout->saveBar()->count(), 0);
}

// Status and sales channel do not go through the save bar: each is written at once to its own
// address, the status after a question and the channel without one.
TEST(StoreSettingsScreen, ClosingTheShopAsksFirstAndChoosingAChannelSavesIt) {
  SettingsScreenRig r;
  StoreSettingsScreen& screen = r.open();
  settings::GeneralTab* general = screen.general();
  EXPECT_EQ(general->statusBadge()->label(), "Open");
  // The click has to return while the question is still open, since the next line is what answers
  // it. A question that blocked inside the click would never be confirmed.
  general->statusButton()->click();
  r.confirmQuestion();
  ASSERT_TRUE(savedOnce(r, "/api/v1/app/store/status", 0));
  EXPECT_EQ(r.requests("POST", "/api/v1/app/store/status").back().body, R"({"status":"CLOSED"})");
  // The badge changes once the answer has been handled, and the button then offers the opposite
  // step.
  ASSERT_TRUE(spinUntil([&] { return general->statusBadge()->label() == "Closed"; }));
  EXPECT_EQ(general->statusButton()->label(), "Open shop");

  ASSERT_TRUE(spinUntil([&] { return general->channelPanel()->isVisibleTo(general); }));
  ASSERT_EQ(general->channelButtons().size(), 3);
  // The position of a button stands for its channel: index 2 is selling both ways, and index 0,
  // clicked next, writes ONLINE.
  EXPECT_TRUE(general->channelButtons()[2]->isChecked()) << "the tenant sells both ways";
  general->channelButtons()[0]->click();
  ASSERT_TRUE(savedOnce(r, "/api/v1/app/tenant", 0));
  EXPECT_EQ(r.requests("POST", "/api/v1/app/tenant").back().body, R"({"salesChannel":"ONLINE"})");
  ASSERT_TRUE(spinUntil([&] { return general->channelButtons()[0]->isChecked(); }));
  EXPECT_EQ(r.toast(), "Saved.");
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::SettingsScreenRig;
using test::spinUntil;

// Presign, put and confirm of one picture, the confirm naming the new medium's address.
void scriptSettingsUpload(SettingsScreenRig& r) {
  // The upload address and the medium's final address must be complete URLs, so both are built on
  // the fake service's own base, where the PUT scripted below answers.
  const std::string base = r.rig.service.baseUrl().toStdString();
  r.rig.service.on("POST", "/api/v1/app/media/presign",
                   FakeAnswer::json({{"id", "m-new"},
                                     {"uploadUrl", base + "/put/m-new"},
                                     {"requiredHeaders", Json::object()},
                                     {"key", "branding/cover.jpg"},
                                     {"expiresIn", 900}}));
  r.rig.service.on("PUT", "/put/m-new", FakeAnswer::empty(200));
  // The path carries the id handed out by the presign answer, so the two must be changed together.
  // The url in this answer is the address the slot shows after the upload.
  r.rig.service.on("POST", "/api/v1/app/media/m-new/confirm",
                   FakeAnswer::json({{"id", "m-new"},
                                     {"key", "branding/cover.jpg"},
                                     {"mimeType", "image/jpeg"},
                                     {"size", 100},
                                     {"status", "READY"},
                                     {"createdAt", "2025-01-02T00:00:00.000Z"},
                                     {"url", base + "/put/m-new"}}));
}

// Runs an upload through all its steps, drops it again with Discard, then fails a second one at
// its first step. Both use the same PNG file, so the types announced for cover and logo can be
// compared.
TEST(StoreSettingsUpload, AnUploadReplacesTheCoverUntilDiscardAndAFailedOneKeepsThePreviousImage) {
  SettingsScreenRig r;
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("cover.png"));
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::darkYellow);
  ASSERT_TRUE(image.save(picture));
  // The fake dialog returns this path whenever a file is asked for, so no real dialog opens and
  // the second upload gets the same picture.
  r.dialogs->answer = {picture};
  scriptSettingsUpload(r);
  StoreSettingsScreen& screen = r.open();
  settings::BrandingTab* branding = screen.branding();
  settings::ImageSlotBox* cover = branding->slotBox(ImageSlot::cover);
  EXPECT_EQ(cover->uploadButton()->text(), "Replace");

  cover->uploadButton()->click();
  // The slot takes the new id only at the end of presign, put and confirm, so this one wait covers
  // the whole upload.
  ASSERT_TRUE(spinUntil([&] { return branding->images().currentId(ImageSlot::cover) == QStringLiteral("m-new"); }));
  EXPECT_FALSE(cover->busy());
  EXPECT_TRUE(cover->url().has_value()) << "the address the upload named";
  EXPECT_EQ(branding->saveBar()->count(), 1);
  const auto presign = r.requests("POST", "/api/v1/app/media/presign");
  ASSERT_EQ(presign.size(), 1u);
  EXPECT_EQ(Json::parse(presign.front().body).value("folder", ""), "branding");
  EXPECT_EQ(Json::parse(presign.front().body).value("mimeType", ""), "image/jpeg") << "the cover is always a JPEG";

  // The upload had changed only the form, with no branding save, so Discard just puts the stored
  // id back.
  branding->saveBar()->discardButton()->click();
  EXPECT_EQ(branding->images().currentId(ImageSlot::cover), QStringLiteral("media-brand-cover"));
  EXPECT_EQ(branding->saveBar()->count(), 0);

  // The logo keeps a PNG; a refused presign shows the problem and leaves the logo as it was.
  r.rig.service.on("POST", "/api/v1/app/media/presign",
                   FakeAnswer::json({{"statusCode", 500}, {"message", "Storage is full."}}, 500));
  settings::ImageSlotBox* logo = branding->slotBox(ImageSlot::logo);
  logo->uploadButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Storage is full."; }));
  // The message and the end of the busy state are waited for separately, so the checks do not
  // depend on which comes first.
  ASSERT_TRUE(spinUntil([&] { return !logo->busy(); }));
  EXPECT_TRUE(logo->uploadButton()->isEnabled());
  EXPECT_EQ(branding->images().currentId(ImageSlot::logo), QStringLiteral("media-brand-logo"));
  // back() picks the logo's presign, since the cover's is earlier in the list. The same PNG file
  // is announced as image/png here and as image/jpeg for the cover.
  EXPECT_EQ(Json::parse(r.requests("POST", "/api/v1/app/media/presign").back().body).value("mimeType", ""),
            "image/png");
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

using test::SettingsScreenRig;
using test::spinUntil;

// The loop starts from the store's two zones and presses Add until there are kMaxZones rows. It
// ends only because each press adds one, so a button disabled before the limit would leave it
// running.
TEST(StoreSettingsCheckout, TwentyZonesStopTheAddButtonAndAWarnedSwitchStillSaves) {
  SettingsScreenRig r;
  StoreSettingsScreen& screen = r.open();
  settings::CheckoutTab* checkout = screen.checkout();
  while (checkout->zoneRows().size() < settings::kMaxZones) checkout->addZoneButton()->click();
  EXPECT_FALSE(checkout->addZoneButton()->isEnabled());
  checkout->saveBar()->discardButton()->click();
  EXPECT_TRUE(checkout->addZoneButton()->isEnabled());

  // The Messenger button on without a page name: warned, not refused.
  checkout->row("messengerId")->input()->setText(QString());
  // An empty page name alone is no reason to warn; the warning needs the switch to be on as well.
  EXPECT_FALSE(checkout->handleWarning()->isVisibleTo(checkout));
  checkout->dockMessengerSwitch()->toggle()->click();
  EXPECT_TRUE(checkout->handleWarning()->isVisibleTo(checkout));
  checkout->saveBar()->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", "/api/v1/app/store/settings").empty(); }));
  // The save goes through with the warning showing, and the emptied page name is sent as null
  // beside the switch.
  EXPECT_EQ(r.requests("POST", "/api/v1/app/store/settings").back().body,
            R"({"contactDockMessenger":true,"contactDockMessengerId":null})");
}

}  // namespace
}  // namespace ivrelt
