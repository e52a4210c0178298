// The serial count: what a take keeps, what the check's groups offer and what on hand becomes,
// why a serial recorded elsewhere cannot be counted, the check and save bodies and the save's
// retry against the fake service, the dialog's scan field and chips, the counter's stock screen
// opening this dialog, and the screenshots of a check with every group.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/net/qt_http_client.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/table_model.h"
#include "core/ui/theme_fonts.h"
#include "demo_catalogue.h"
#include "demo_inventory.h"
#include "demo_shop.h"
#include "features/counter_stock/public/serial_count_launcher.h"
#include "features/counter_stock/ui/stock_screen.h"
#include "features/inventory/model/serial_count.h"
#include "features/inventory/ui/count_dialog.h"
#include "features/inventory/ui/serial_count_dialog.h"
#include "features/pos/public/pos_context_controller.h"
#include "inventory_fixtures.h"
#include "l10n/strings.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// These two paths serve twice: they script the fake service's answers and pick the recorded
// requests back out in SerialRig::to, so both uses have to agree with the path the client really
// calls.
constexpr char kCheckPath[] = "/api/v1/app/inventory/count/serials/check";
constexpr char kSavePath[] = "/api/v1/app/inventory/count/one";

// Builds the unit lists of a check answer, so "S-2" becomes unitId "u-S-2" with serial "S-2".
// Starting from Json::array() matters for an empty list, which would otherwise go out as null
// instead of [].
Json unitsJson(std::initializer_list<const char*> serials) {
  Json out = Json::array();
  for (const char* serial : serials) out.push_back({{"unitId", std::string("u-") + serial}, {"serial", serial}});
  return out;
}

// A check that sorts serials into every group there is.
Json everyGroupJson() {
  // The figures are picked so that choices stay savable: with 5 on hand and 1 reserved, removing
  // both serials of notScanned gives 3, still above the reserve. The tests lean on this order and
  // on which groups hold one serial or two, so a change here moves their expected texts and
  // counts.
  return Json{{"onHand", 5},
              {"reserved", 1},
              {"unnumbered", 2},
              {"found", unitsJson({"SN-1001", "SN-1002"})},
              {"notScanned", unitsJson({"SN-1003", "SN-1004"})},
              {"newSerials", Json::array({"SN-2001"})},
              {"restorable", Json::array({{{"unitId", "u-r1"}, {"serial", "SN-3001"}, {"status", "DAMAGED"}},
                                          {{"unitId", "u-r2"}, {"serial", "SN-3002"}, {"status", "RMA"}}})},
              {"blocked",
               Json::array({{{"serial", "SN-4001"}, {"reason", "SOLD"}, {"orderNumber", "CS-1042"}},
                            {{"serial", "SN-4002"}, {"reason", "OTHER_LOCATION"}, {"locationName", "Back store"}}})}};
}

// The flag is set on the JSON before it is parsed, so the level passes through the same fromJson
// as a service answer. The variant "v-9" reappears in the request bodies the tests compare.
api::StockLevelDto serialLevel() {
  Json j = test::levelJson({.variant = "v-9", .quantity = 5, .name = "Volt power bank", .variantName = "20000 mAh"});
  j["trackSerials"] = true;
  return api::StockLevelDto::fromJson(j);
}

// Member order matters here. The service comes first because the HTTP client's initializer asks it
// for its base URL, and members go in reverse order, so the service outlives the clients that talk
// to it.
struct SerialRig {
  test::FakeService service;
  std::shared_ptr<net::QtHttpClient> http =
      std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test")));
  std::shared_ptr<api::AppClient> client;
  std::shared_ptr<SerialCountModel> model = std::make_shared<SerialCountModel>(serialLevel());
  SerialRig() {
    // The interceptor goes onto the shared HTTP client, the one the tests also hand to
    // keyedSender, so that the save test can compare idempotency keys in the recorded headers.
    http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
    client = std::make_shared<api::AppClient>(http);
  }
  // Scripts the answer, runs a whole check and insists on a result. The ASSERT leaves only this
  // helper, so a test carries on after a failed check and its later expectations fail as well.
  void checkWith(const Json& answer) {
    service.on("POST", kCheckPath, FakeAnswer::json(answer));
    test::run(SerialCountModel::check(model, client));
    ASSERT_TRUE(model->result().has_value());
  }
  // Returns copies in the order the service recorded them, which is why tests may index the first,
  // second and third save. It filters on the path alone, not on the method.
  std::vector<FakeRequest> to(const char* path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : service.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
};

TEST(SerialCountTake, SplitsAtBreaksKeepsEachSerialOnceAndCaseCounts) {
  struct Case {
    const char* name;
    std::vector<const char*> takes;
    QStringList scanned;
  };
  // The second case mixes all the separators: " A1 ,, A2\r\n\r\nA3 ," is cut at commas and line
  // breaks, each piece loses its outer blanks, and the empty pieces between neighbouring
  // separators vanish, leaving three serials in the order read.
  const Case cases[] = {
      {"three pasted lines with a repeat", {"A1\nA2\nA1"}, {"A1", "A2"}},
      {"commas, carriage returns, blanks and empty pieces", {" A1 ,, A2\r\n\r\nA3 ,"}, {"A1", "A2", "A3"}},
      {"case counts", {"a1", "A1"}, {"a1", "A1"}},
      {"a later take appends only what is new", {"B2\nB1", "B1\nB3"}, {"B2", "B1", "B3"}},
      {"only blanks", {" \n , "}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model for each case, because takes add up: the fourth case relies on that within
    // itself, where "B2\nB1" followed by "B1\nB3" adds only B3 at the end.
    SerialCountModel model(serialLevel());
    for (const char* text : c.takes) model.take(QString::fromLatin1(text));
    EXPECT_EQ(model.scanned(), c.scanned);
  }
}

TEST(SerialCountTake, AnyChangeOfTheListDropsTheCheckAndEveryChoice) {
  SerialRig r;
  r.model->take(QStringLiteral("SN-1001"));
  r.checkWith(everyGroupJson());
  r.model->toggle(SerialChoice::remove, QStringLiteral("SN-1003"));
  // This serial is already in the list, so the list stays as it was. The check is dropped all the
  // same, which means callers must check again after every take, not just after one that added
  // something.
  r.model->take(QStringLiteral("SN-1001"));
  EXPECT_FALSE(r.model->result().has_value()) << "even a take that adds nothing";
  EXPECT_TRUE(r.model->chosen(SerialChoice::remove).isEmpty());
  // A second check is needed before the add choice, since the take above threw the first result
  // away and choices are made among a result's groups.
  r.checkWith(everyGroupJson());
  r.model->toggle(SerialChoice::add, QStringLiteral("SN-2001"));
  // The model holds just this one serial, so dropping it covers two things at once: the check and
  // its choices go, and the list ends up empty.
  r.model->drop(QStringLiteral("SN-1001"));
  EXPECT_FALSE(r.model->result().has_value());
  EXPECT_TRUE(r.model->chosen(SerialChoice::add).isEmpty());
  EXPECT_TRUE(r.model->scanned().isEmpty());
}

TEST(SerialCountAfter, OnHandFollowsTheChoicesAndMayNotFallBelowWhatIsReserved) {
  SerialRig r;
  // Nothing was found and two serials were not scanned, yet on hand starts out at 5. The groups
  // are only offers; a unit that was not scanned stays in the count until somebody chooses to
  // remove it.
  r.checkWith({{"onHand", 5},
               {"reserved", 0},
               {"unnumbered", 0},
               {"found", Json::array()},
               {"notScanned", unitsJson({"S-2", "S-3"})},
               {"newSerials", Json::array({"N-1"})},
               {"restorable", Json::array({{{"unitId", "u-r"}, {"serial", "R-1"}, {"status", "DAMAGED"}}})},
               {"blocked", Json::array()}});
  EXPECT_EQ(r.model->after(), 5) << "nothing chosen";
  r.model->toggle(SerialChoice::remove, QStringLiteral("S-2"));
  r.model->toggle(SerialChoice::remove, QStringLiteral("S-3"));
  EXPECT_EQ(r.model->after(), 3);
  r.model->toggle(SerialChoice::add, QStringLiteral("N-1"));
  r.model->toggle(SerialChoice::restore, QStringLiteral("R-1"));
  EXPECT_EQ(r.model->after(), 5) << "5 - 2 + 1 + 1";
  // S-2 stands in notScanned, not in newSerials, so choosing it under add must not raise the sum.
  // Without that test of membership the result would be 6.
  r.model->toggle(SerialChoice::add, QStringLiteral("S-2"));
  EXPECT_EQ(r.model->after(), 5) << "a serial of another group is no choice here";

  SerialRig held;
  // Here 3 of the 4 on hand are reserved, which leaves room for one removal. Removing both K-3 and
  // K-4 gives 2 and blocks the save; removing one gives 3, and equal to the reserve is still
  // allowed.
  held.checkWith({{"onHand", 4},
                  {"reserved", 3},
                  {"unnumbered", 0},
                  {"found", unitsJson({"K-1", "K-2"})},
                  {"notScanned", unitsJson({"K-3", "K-4"})},
                  {"newSerials", Json::array()},
                  {"restorable", Json::array()},
                  {"blocked", Json::array()}});
  EXPECT_TRUE(held.model->canSave());
  held.model->toggleAll(SerialChoice::remove);
  EXPECT_EQ(held.model->chosen(SerialChoice::remove), (QStringList{"K-3", "K-4"}));
  EXPECT_EQ(held.model->after(), 2);
  EXPECT_TRUE(held.model->belowReserved());
  EXPECT_FALSE(held.model->canSave());
  held.model->toggle(SerialChoice::remove, QStringLiteral("K-3"));
  EXPECT_EQ(held.model->after(), 3);
  EXPECT_TRUE(held.model->canSave()) << "one undone: on hand meets what is reserved";
  // With only part of a group chosen, toggleAll completes it instead of clearing it. K-4 was left
  // from before, so K-3 is appended behind it, and the next toggleAll finds the group full and
  // empties it.
  held.model->toggleAll(SerialChoice::remove);
  EXPECT_EQ(held.model->chosen(SerialChoice::remove), (QStringList{"K-4", "K-3"})) << "the order of choosing";
  held.model->toggleAll(SerialChoice::remove);
  EXPECT_TRUE(held.model->chosen(SerialChoice::remove).isEmpty()) << "every one chosen: all undone";
}

// Each reason is worded three times: with its detail, without the field, and with the field empty.
// The last two must read alike, so that an empty name never leaves a gap in the sentence.
TEST(SerialCountBlocked, EachReasonWithAndWithoutItsDetail) {
  const PosStrings s(QStringLiteral("en"));
  struct Case {
    const char* reason;
    const char* field;
    const char* with;
    const char* without;
  };
  // The supplier row carries an order number that its text leaves out, so both wordings are the
  // same. The last row is a reason without any wording, which gives an empty text whether or not a
  // detail came along.
  const Case cases[] = {
      {"SOLD", "orderNumber", "Sold on CS-7 — record the return there", "Sold — record the return on its sale"},
      {"RETURNED", "orderNumber", "Returned on CS-7 — put it back from Serial numbers",
       "Returned — put it back from Serial numbers"},
      {"RETURNED_TO_SUPPLIER", "orderNumber", "Sent back to the supplier", "Sent back to the supplier"},
      {"OTHER_LOCATION", "locationName", "Recorded at CS-7 — move it here first",
       "Recorded at another location — move it here first"},
      {"OTHER_PRODUCT", "productName", "This serial belongs to CS-7", "This serial belongs to another product"},
      {"LOST_IN_TRANSIT", "orderNumber", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const Json bare{{"serial", "X-1"}, {"reason", c.reason}};
    Json detailed = bare;
    detailed[c.field] = "CS-7";
    // The expected texts contain a long dash, which Latin-1 does not have, so they are read as
    // UTF-8.
    EXPECT_EQ(blockedText(s, api::SerialCountBlockedDto::fromJson(detailed)), QString::fromUtf8(c.with));
    EXPECT_EQ(blockedText(s, api::SerialCountBlockedDto::fromJson(bare)), QString::fromUtf8(c.without));
    // A detail the service sends empty is no detail.
    Json empty = bare;
    empty[c.field] = "";
    EXPECT_EQ(blockedText(s, api::SerialCountBlockedDto::fromJson(empty)), QString::fromUtf8(c.without));
  }
}

TEST(SerialCountService, CheckAndSaveBodiesAndTheSavesRetryOfALostAnswer) {
  SerialRig r;
  r.checkWith(everyGroupJson());
  ASSERT_EQ(r.to(kCheckPath).size(), 1u);
  // Whole bodies are compared as parsed JSON, so the order of keys does not matter but an extra or
  // absent key fails. That is how the missing "reason" of a blank note is proved further down.
  EXPECT_EQ(Json::parse(r.to(kCheckPath)[0].body),
            (Json{{"variantId", "v-9"}, {"serials", Json::array()}, {"locationId", "loc-1"}}))
      << "a check with nothing scanned sends an empty list";

  // Nothing chosen, a blank note: the count still goes, with three empty lists and no reason.
  r.service.on("POST", kSavePath, FakeAnswer::json({{"before", 5}, {"after", 5}, {"delta", 0}}));
  // The returned 5 is the "after" of the service's answer, and the "counted" sent is the model's
  // own sum. A count that changes nothing is still sent, because the visit itself is worth
  // recording.
  EXPECT_EQ(test::run(SerialCountModel::save(r.model, keyedSender(r.http), QStringLiteral("   "))), 5);
  ASSERT_EQ(r.to(kSavePath).size(), 1u);
  EXPECT_EQ(Json::parse(r.to(kSavePath)[0].body),
            (Json{{"variantId", "v-9"},
                  {"counted", 5},
                  {"locationId", "loc-1"},
                  {"serials", {{"add", Json::array()}, {"remove", Json::array()}, {"restore", Json::array()}}}}));

  // Choices in the order made, the note trimmed; a lost answer keeps bytes and key for the retry.
  r.model->toggle(SerialChoice::remove, QStringLiteral("SN-1004"));
  // SN-1004 was chosen before SN-1003, the reverse of the check's order, so the body below can
  // show that the order of choosing is kept. The sum stays at 5: two removed, one restored, one
  // added.
  r.model->toggle(SerialChoice::remove, QStringLiteral("SN-1003"));
  r.model->toggle(SerialChoice::restore, QStringLiteral("SN-3002"));
  r.model->toggle(SerialChoice::add, QStringLiteral("SN-2001"));
  // The first save meets a 503, which leaves open whether the count was stored. The next one
  // succeeds, playing the retry of the same attempt.
  r.service.onSequence("POST", kSavePath,
                       {FakeAnswer::json({{"message", "Try later"}}, 503), FakeAnswer::json({{"after", 5}})});
  EXPECT_EQ(test::run(SerialCountModel::save(r.model, keyedSender(r.http), QStringLiteral(" Aisle 3 "))), std::nullopt);
  EXPECT_TRUE(r.model->frozen());
  ASSERT_TRUE(r.model->problem().has_value());
  // Outside the frozen state this toggle would undo the add, and the take after it would drop the
  // result with every choice. Either would make the retry differ from what the service may already
  // have stored.
  r.model->toggle(SerialChoice::add, QStringLiteral("SN-2001"));
  r.model->take(QStringLiteral("SN-9999"));
  EXPECT_EQ(r.model->chosen(SerialChoice::add), QStringList{"SN-2001"}) << "frozen until the outcome is known";
  EXPECT_TRUE(r.model->result().has_value());
  // The retry gets a new sender and another note on purpose. Body and key must still equal those
  // of the failed attempt, so that the service can recognise a repeat; the new note is not sent.
  EXPECT_EQ(test::run(SerialCountModel::save(r.model, keyedSender(r.http), QStringLiteral("another note"))), 5);
  const std::vector<FakeRequest> saves = r.to(kSavePath);
  // The three are the empty count, the attempt answered with 503 and its retry. The last two share
  // one key, while the first is a separate count and must not share it, or the second count could
  // be taken for a repeat.
  ASSERT_EQ(saves.size(), 3u);
  EXPECT_EQ(Json::parse(saves[1].body),
            (Json{{"variantId", "v-9"},
                  {"counted", 5},
                  {"locationId", "loc-1"},
                  {"reason", "Aisle 3"},
                  {"serials", {{"add", {"SN-2001"}}, {"remove", {"SN-1004", "SN-1003"}}, {"restore", {"SN-3002"}}}}}));
  EXPECT_EQ(saves[2].body, saves[1].body) << "the same bytes";
  ASSERT_TRUE(saves[1].header("idempotency-key").has_value());
  EXPECT_EQ(saves[2].header("idempotency-key"), saves[1].header("idempotency-key"));
  EXPECT_NE(saves[1].header("idempotency-key"), saves[0].header("idempotency-key"));
  EXPECT_FALSE(r.model->frozen());

  // A failed check keeps the result and the choices.
  r.service.on("POST", kCheckPath, FakeAnswer::json({{"message", "Variant not found"}}, 404));
  // The choices expected below were made before the successful save, so they have outlived both
  // that save and this failed check. Only a check that succeeds, or a change of the list, may
  // replace the result.
  test::run(SerialCountModel::check(r.model, r.client));
  EXPECT_TRUE(r.model->problem().has_value());
  EXPECT_TRUE(r.model->result().has_value());
  EXPECT_EQ(r.model->chosen(SerialChoice::add), QStringList{"SN-2001"});
  EXPECT_EQ(r.model->chosen(SerialChoice::remove), (QStringList{"SN-1004", "SN-1003"}));
}

TEST(SerialCountDemo, TheDemoSortsALabelsSerialsIntoEveryGroupAndSavesTheCount) {
  SerialRig r;
  auto shop = std::make_shared<demo::DemoShop>();
  demo::scriptInventory(r.service, shop);
  // The first serial-numbered item with units on the shelf and one sold.
  std::optional<api::StockLevelDto> counted;
  // The item is kept by its address in the shop's catalogue, which stays alive through the shared
  // shop. The address also serves below to tell this item from any other.
  const demo::DemoItem* item = nullptr;
  for (const demo::DemoItem& candidate : shop->catalogue().items) {
    if (!candidate.trackSerials || candidate.serials.size() < 3) continue;
    const api::GetApiV1AppInventoryResponse page = test::run(r.client->appInventoryList(
        50, {.q = QString::fromStdString(candidate.sku), .locationId = QStringLiteral("demo-loc-1")}));
    for (const api::StockLevelDto& l : page.data.value_or(std::vector<api::StockLevelDto>{})) {
      // The bounds make the later indexes valid. At least 2 on hand gives serial(1) to remove, and
      // fewer on hand than serials gives serial(onHand), which the check is expected to report as
      // sold.
      if (l.variantId.toStdString() == candidate.variantId && l.quantity.toInt() >= 2 &&
          l.quantity.toInt() < int(candidate.serials.size()))
        counted = l;
    }
    if (counted) {
      item = &candidate;
      break;
    }
  }
  ASSERT_TRUE(counted.has_value());
  const int onHand = counted->quantity.toInt();
  const auto serial = [&](std::size_t i) { return QString::fromStdString(item->serials[i]); };
  const QString stem = QString::fromStdString(item->sku) + u'-';
  // A second serial-numbered item, found by address and not by name. Its first serial is scanned
  // below and has to come back blocked as belonging to another product.
  const demo::DemoItem& other = *std::find_if(shop->catalogue().items.begin(), shop->catalogue().items.end(),
                                              [&](const demo::DemoItem& i) { return i.trackSerials && &i != item; });
  auto model = std::make_shared<SerialCountModel>(*counted);
  // Eight serials, each meant for a known place: one found, one new, two restorable and four
  // blocked. The groups keep the scanning order, so R1 is the second restorable and the blocked
  // reasons read in the order of T1, B1, the sold serial and the other item's.
  model->take(QStringList{serial(0), QStringLiteral("NEW-0001"), stem + "D1", stem + "R1", stem + "T1", stem + "B1",
                          serial(std::size_t(onHand)), QString::fromStdString(other.serials.front())}
                  .join(u'\n'));
  test::run(SerialCountModel::check(model, r.client));
  ASSERT_TRUE(model->result().has_value()) << (model->problem() ? model->problem()->toString().toStdString() : "");
  const api::SerialCountCheckResultDto& result = *model->result();
  EXPECT_EQ(result.onHand.toInt(), onHand);
  ASSERT_EQ(result.found.size(), 1u);
  // Only serial(0) of the units on hand was scanned, so all the others are reported as not
  // scanned. With 3 on hand that makes 2.
  EXPECT_EQ(int(result.notScanned.size()), onHand - 1);
  EXPECT_EQ(result.newSerials, std::vector<QString>{"NEW-0001"});
  ASSERT_EQ(result.restorable.size(), 2u);
  EXPECT_EQ(result.restorable[1].status, api::SerialCountRestorableDtoStatus::rma);
  std::vector<api::SerialCountBlockReason> reasons;
  for (const api::SerialCountBlockedDto& b : result.blocked) reasons.push_back(b.reason);
  EXPECT_EQ(reasons, (std::vector<api::SerialCountBlockReason>{
                         api::SerialCountBlockReason::returnedToSupplier, api::SerialCountBlockReason::otherLocation,
                         api::SerialCountBlockReason::sold, api::SerialCountBlockReason::otherProduct}));

  // One removal against one add and two restores is a net gain of 2, so with 3 on hand the save
  // answers 5.
  model->toggle(SerialChoice::remove, serial(1));
  model->toggle(SerialChoice::add, QStringLiteral("NEW-0001"));
  model->toggle(SerialChoice::restore, stem + "D1");
  model->toggle(SerialChoice::restore, stem + "R1");
  EXPECT_EQ(test::run(SerialCountModel::save(model, keyedSender(r.http), {})), onHand + 2);
  // The second model starts from the level read before the save, whose quantity is out of date by
  // now. That does no harm to the test, since it reads on hand from the new check. With 3 before,
  // it sees 5 on hand and, with one scanned, 4 not scanned.
  auto again = std::make_shared<SerialCountModel>(*counted);
  again->take(serial(0));
  test::run(SerialCountModel::check(again, r.client));
  ASSERT_TRUE(again->result().has_value());
  EXPECT_EQ(again->result()->onHand.toInt(), onHand + 2) << "the count is on record";
  EXPECT_EQ(int(again->result()->notScanned.size()), onHand + 1) << "one removed, three more in stock";
}

// The session rig is declared before the window, so the window and the dialogs parented to it are
// destroyed while the container and the fake service still exist.
struct SerialDialogRig {
  test::SessionRig rig;
  QWidget window;
  SerialCountDialog* dialog = nullptr;
  explicit SerialDialogRig(const char* locale = "en") {
    rig.service.on("POST", kCheckPath, FakeAnswer::json(everyGroupJson()));
    // This answer is fixed and does not follow the choices made in the dialog. Tests that care
    // about the sum have to look at the body that was sent, not at this "after".
    rig.service.on("POST", kSavePath, FakeAnswer::json({{"before", 5}, {"after", 4}, {"delta", -1}}));
    rig.startSignedIn({"s-1"});
    // The strings are attached to the window before any dialog is created, so a dialog built under
    // it finds its language.
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(locale)));
    window.resize(1000, 900);
    window.show();
  }
  SerialCountDialog& open() {
    dialog = new SerialCountDialog(&window, *rig.container, serialLevel());
    dialog->show();
    return *dialog;
  }
  // Waiting for the request count to grow, and not only for checking() to be false, keeps the wait
  // from ending on an idle dialog before the click has sent anything. It expects open() to have
  // been called first.
  void check() {
    const size_t before = rig.service.requests().size();
    dialog->checkButton()->click();
    ASSERT_TRUE(spinUntil([&] { return rig.service.requests().size() > before && !dialog->model().checking(); }));
    ASSERT_TRUE(dialog->model().result().has_value());
  }
};

QStringList chipTexts(const SerialCountDialog& dialog) {
  QStringList out;
  for (QPushButton* chip : dialog.chipButtons()) out.push_back(chip->text());
  return out;
}

TEST(SerialCountDialog, ScanFieldChipsGroupsAndSummaryAsAPersonUsesThem) {
  SerialDialogRig d;
  SerialCountDialog& dialog = d.open();
  QPlainTextEdit* scan = dialog.scanField();
  EXPECT_EQ(dialog.focusWidget(), scan);
  EXPECT_FALSE(dialog.saveButton()->isVisible()) << "no save before a check";
  EXPECT_TRUE(dialog.checkButton()->isEnabled()) << "a check with nothing scanned is allowed";
  // Typing a comma does not take the serials yet, because the line may still be unfinished. Enter
  // takes the whole line, splits it into two chips and clears the field.
  QTest::keyClicks(scan, QStringLiteral("SN-1001,SN-1002"));
  EXPECT_TRUE(dialog.model().scanned().isEmpty()) << "a comma line waits for Enter";
  QTest::keyClick(scan, Qt::Key_Return);
  EXPECT_EQ(chipTexts(dialog), (QStringList{"SN-1001", "SN-1002"}));
  EXPECT_TRUE(scan->toPlainText().isEmpty());
  // The pasted text has line breaks, so it is taken without Enter, including its last line, which
  // has no break after it. The repeated SN-2001 gives one chip, and the lower-case one counts as a
  // different serial.
  scan->insertPlainText(QStringLiteral("SN-2001\nsn-2001\nSN-2001"));
  EXPECT_EQ(chipTexts(dialog), (QStringList{"SN-1001", "SN-1002", "SN-2001", "sn-2001"})) << "a paste is taken at once";

  d.check();
  EXPECT_EQ(dialog.checkButton()->text(), QStringLiteral("Check again"));
  EXPECT_TRUE(dialog.saveButton()->isVisible());
  EXPECT_EQ(dialog.summaryLine()->text(),
            QStringLiteral("On hand goes from 5 to 5. Nothing to change; saving records that the count happened."));
  SerialGroup* missing = dialog.group(SerialChoice::remove);
  SerialGroup* fresh = dialog.group(SerialChoice::add);
  EXPECT_TRUE(missing->allButton()->isVisibleTo(&dialog));
  EXPECT_EQ(missing->allButton()->text(), QStringLiteral("Remove all"));
  EXPECT_FALSE(fresh->allButton()->isVisibleTo(&dialog)) << "one serial: no choose-all";
  // Both unscanned serials are chosen in one click, so the summary goes from 5 to 3 and each row
  // turns into its chosen form with an Undo.
  missing->allButton()->click();
  EXPECT_EQ(missing->allButton()->text(), QStringLiteral("Undo all"));
  EXPECT_TRUE(missing->chosenLabel(QStringLiteral("SN-1003"))->isVisibleTo(&dialog));
  EXPECT_EQ(missing->button(QStringLiteral("SN-1003"))->text(), QStringLiteral("Undo"));
  EXPECT_EQ(dialog.summaryLine()->text(), QStringLiteral("On hand goes from 5 to 3."));
  EXPECT_EQ(dialog.blockedLine(0)->text(), QStringLiteral("Sold on CS-1042 — record the return there"));
  EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("serialFoundList"))->isVisibleTo(&dialog)) << "collapsed";
  dialog.foundToggle()->click();
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("serialFoundList"))->text(), QStringLiteral("SN-1001, SN-1002"));

  // A chip removed after a check: back to scanning, every choice gone.
  dialog.chipButtons()[3]->click();
  // The chip removed was the fourth, "sn-2001", so the three upper-case serials stay in their
  // order. The summary and the save button go with the result, because they described a list that
  // no longer exists.
  EXPECT_EQ(chipTexts(dialog), (QStringList{"SN-1001", "SN-1002", "SN-2001"}));
  EXPECT_FALSE(dialog.results()->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.saveButton()->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.checkButton()->text(), QStringLiteral("Check serials"));

  d.check();
  // The group was fetched before the list changed and is used again here, so group widgets have to
  // outlive a dropped check. Row buttons are looked up by serial after each check instead.
  fresh->button(QStringLiteral("SN-2001"))->click();
  dialog.group(SerialChoice::remove)->button(QStringLiteral("SN-1004"))->click();
  QTest::keyClicks(dialog.noteField(), QStringLiteral("Monthly count"));
  bool closedWith = false;
  // The outcome has to be caught from the signal, since the dialog deletes itself after closing
  // and cannot be asked afterwards. The QPointer turning null is what tells the test that this has
  // happened.
  QObject::connect(&dialog, &QDialog::finished, [&](int code) { closedWith = code == QDialog::Accepted; });
  QPointer<SerialCountDialog> alive(&dialog);
  dialog.saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));
  EXPECT_TRUE(closedWith);
  // The last request is taken for the save, which holds as long as the dialog sends nothing after
  // it. One added and one removed leave "counted" at 5.
  const Json sent = Json::parse(d.rig.service.requests().back().body);
  EXPECT_EQ(sent["counted"], 5);
  EXPECT_EQ(sent["reason"], "Monthly count");
  EXPECT_EQ(sent["serials"]["add"], Json({"SN-2001"}));
  EXPECT_EQ(sent["serials"]["remove"], Json({"SN-1004"}));
}

TEST(SerialCountDialog, TheReservedLineDisablesSaveAndCancelClosesWithoutAsking) {
  SerialDialogRig d;
  Json held = everyGroupJson();
  // With 4 reserved, removing both unscanned serials takes 5 to 3 and blocks the save. Adding
  // SN-2001 brings it back to 4, which just meets the reserve, so the button must come alive again
  // without undoing anything.
  held["reserved"] = 4;
  d.rig.service.on("POST", kCheckPath, FakeAnswer::json(held));
  SerialCountDialog& dialog = d.open();
  d.check();
  dialog.group(SerialChoice::remove)->allButton()->click();
  EXPECT_EQ(dialog.summaryLine()->text(),
            QStringLiteral("4 are promised to orders, so on hand cannot go to 3. Settle those orders first."));
  EXPECT_FALSE(dialog.saveButton()->isEnabled());
  dialog.group(SerialChoice::add)->button(QStringLiteral("SN-2001"))->click();
  EXPECT_TRUE(dialog.saveButton()->isEnabled());
  QPointer<SerialCountDialog> alive(&dialog);
  dialog.cancelButton()->click();
  // Both outcomes count as closed, because a dialog may be hidden first and deleted only when the
  // event loop runs again.
  EXPECT_TRUE(alive.isNull() || !alive->isVisible()) << "choices made, closed at once";
  EXPECT_EQ(d.window.findChild<ConfirmDialog*>(), nullptr);
}

// Uses the rig for its window and session only; the rig's own dialog pointer stays null. The stock
// count is opened instead, and finding a serial-numbered item has to lead to the serial count as a
// separate dialog under the same window.
TEST(SerialCountLauncher, TheStockCountOpensThisCountForASerialNumberedItemAndMakesNoLine) {
  SerialDialogRig d;
  Json row = test::levelJson({.variant = "v-9"});
  row["trackSerials"] = true;
  d.rig.service.on("GET", "/api/v1/app/inventory", FakeAnswer::json(test::stockPage({row})));
  auto* count = new CountDialog(&d.window, *d.rig.container, std::nullopt);
  count->show();
  count->searchField()->setText(QStringLiteral("SKU-v-9"));
  count->findButton()->click();
  SerialCountDialog* serial = nullptr;
  // The find is asynchronous, so the condition looks the dialog up again on each pass and keeps
  // the pointer once it exists.
  ASSERT_TRUE(spinUntil([&] { return (serial = d.window.findChild<SerialCountDialog*>()) != nullptr; }));
  EXPECT_TRUE(count->searchField()->text().isEmpty());
  EXPECT_TRUE(count->finding()) << "one find at a time, until the serial count closes";
  // Closing the serial count is what ends the pending find. Even then no line is added, so the
  // same item cannot also be counted by quantity in the stock count.
  serial->cancelButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !count->finding(); }));
  EXPECT_TRUE(count->model().lines().empty());
  delete count;
}

// Gives the counter a ready context without any request: one active till at "loc-1" and the
// permission to adjust inventory. The tenant matches the "s-1" that the test signs in with.
class SerialStockContext : public PosContextController {
 public:
  QCoro::Task<PosContext> build() override {
    PosContext context;
    context.tenantId = QStringLiteral("s-1");
    context.permissions = QStringList{"pos.sell", "inventory.adjust"};
    api::PosRegisterDto till;
    till.id = QStringLiteral("r1");
    till.name = till.id;
    till.locationId = QStringLiteral("loc-1");
    till.locationName = QStringLiteral("Main shop");
    till.isActive = true;
    context.registers = {till};
    co_return context;
  }
};

TEST(SerialCountLauncher, TheCountersStockScreenOpensThisCountAndReloadsOnASave) {
  // The launcher is state shared by the whole test program, through which the counter's screen
  // reaches this dialog without creating it itself. It is cleared again at the end so that other
  // tests do not inherit it.
  installSerialCountLauncher();
  test::SessionRig rig;
  Json row = test::levelJson({.variant = "v-9", .quantity = 5, .low = true});
  row["trackSerials"] = true;
  rig.service.on("GET", "/api/v1/app/inventory", FakeAnswer::json(test::stockPage({row})));
  rig.service.on("POST", kCheckPath, FakeAnswer::json(everyGroupJson()));
  rig.service.on("POST", kSavePath, FakeAnswer::json({{"before", 5}, {"after", 5}, {"delta", 0}}));
  rig.startSignedIn({"s-1"}, {overrideWith(posContextProvider, [] { return std::make_shared<SerialStockContext>(); })});
  StockScreen screen(*rig.container);
  new PosStringsScope(&screen, PosStrings(QStringLiteral("en")));
  screen.resize(1100, 800);
  screen.show();
  // The first page must be in before the loads are counted. Otherwise that first load could arrive
  // late and pass for the reload the test is waiting for.
  ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() > 0; }));
  const auto pageLoads = [&] {
    size_t n = 0;
    for (const FakeRequest& r : rig.service.requests()) n += r.path == "/api/v1/app/inventory" ? 1 : 0;
    return n;
  };
  const size_t before = pageLoads();
  // Started without waiting for it to finish, because the test itself has to work the dialog that
  // this call opens.
  runDetached(screen.openLevel(QStringLiteral("v-9")));
  SerialCountDialog* dialog = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (dialog = screen.window()->findChild<SerialCountDialog*>()) != nullptr; }));
  dialog->checkButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->saveButton()->isVisible() && dialog->saveButton()->isEnabled(); }));
  dialog->saveButton()->click();
  // The save is answered with a delta of 0, so the reload follows from the save having succeeded
  // and not from a changed quantity.
  ASSERT_TRUE(spinUntil([&] { return pageLoads() > before; })) << "a saved count reloads the list";
  setSerialCountLauncher({});
}

TEST(SerialCountScreenshot, ACheckWithEveryGroupInBothLanguagesAndThemes) {
  // The fonts are registered before any widget is drawn, so that the pictures do not depend on
  // which fonts the machine has.
  ASSERT_TRUE(registerFonts());
  test::SessionRig rig;
  rig.service.on("POST", kCheckPath, FakeAnswer::json(everyGroupJson()));
  rig.startSignedIn({"s-1"});
  test::inEachLook(QSize(1000, 1600), [&](QWidget& window, const QString& tag) {
    auto* dialog = new SerialCountDialog(&window, *rig.container, serialLevel());
    dialog->show();
    dialog->scanField()->insertPlainText(QStringLiteral("SN-1001\nSN-1002\nSN-2001\nSN-3001\nSN-3002\nSN-4001\n"));
    dialog->checkButton()->click();
    // This ASSERT leaves only the lambda for the current look, so a failed check skips that
    // picture and does not by itself stop the remaining looks.
    ASSERT_TRUE(spinUntil([&] { return dialog->model().result().has_value() && !dialog->model().checking(); }));
    // One of the two rows is chosen in each of these groups, so a picture shows the chosen and the
    // unchosen form side by side. Opening the found list afterwards brings its serials into view
    // too.
    dialog->group(SerialChoice::remove)->button(QStringLiteral("SN-1004"))->click();
    dialog->group(SerialChoice::restore)->button(QStringLiteral("SN-3002"))->click();
    dialog->foundToggle()->click();
    test::saveScreenshot(*dialog, QStringLiteral("serial_count_") + tag);
    // The dialog is deleted by hand at the end of each look, so none is left over when the next
    // one is opened and photographed.
    delete dialog;
  });
}

}  // namespace
}  // namespace ivrelt::inventory
