// The serial look-up: the warranty text, the status badges, the lines of a unit's card with the
// order link only when both its id and number are known, and the page against the fake service
// (blanks send nothing, Enter finds, the answer replaces the cards, a failure keeps them).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme_fonts.h"
#include "features/inventory/model/serial_lookup.h"
#include "features/inventory/ui/serials_screen.h"
#include "session_rig.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Used both to register the fake's route and to filter the requests it recorded, so the two can't
// drift apart.
constexpr char kLookupPath[] = "/api/v1/app/inventory/serials/lookup";

// Builds a unit with no sale, order, warranty, supplier or note. Each test adds the keys it is
// about, so a line that shows up without its key having been added points at the model and not at
// the sample.
Json unitJson(const std::string& id, const std::string& status = "SOLD") {
  return Json{{"id", id},
              {"serial", "SN-1"},
              {"status", status},
              {"productName", "Phone X"},
              {"sku", "PX-128"},
              {"locationName", "Main shop"},
              {"receivedAt", "2026-01-05T04:30:00Z"},
              {"statusEditable", false}};
}

// Goes through fromJson so that a key left out of the JSON reaches the model as it would from an
// answer, instead of as a field set by hand.
api::SerialLookupDto unit(Json json) { return api::SerialLookupDto::fromJson(json); }

// The shop's clock runs six hours ahead of UTC in these tests. The first case ends at 20:30Z on 14
// December, which is 02:30 on the 15th in the shop, so a date taken in UTC would show the wrong
// day.
TEST(SerialLookup, WarrantyTextsCountDaysAndEndOnTheShopsClock) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    // An unset value leaves its key out of the JSON, which is how "none recorded" differs from a
    // warranty with 0 days left.
    std::optional<int> days;
    std::optional<const char*> ends;
    const char* text;
    bool ranOut;
  };
  const Case cases[] = {
      {"ran out", -3, "2026-12-14T20:30:00Z", "Ran out 3 days ago · until 15 Dec 2026", true},
      {"the last day", 0, std::nullopt, "0 days left", false},
      {"days left", 12, "2026-12-29T10:00:00Z", "12 days left · until 29 Dec 2026", false},
      {"none recorded", std::nullopt, std::nullopt, "No warranty recorded", false},
      {"an end without days", std::nullopt, "2027-01-01T00:00:00Z", "No warranty recorded · until 1 Jan 2027", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json json = unitJson("u-1");
    // Tests whether the optional holds a value, not whether the number is non-zero: the last day's
    // 0 is still written and must read "0 days left", not "No warranty recorded".
    if (c.days) json["warrantyDaysLeft"] = *c.days;
    if (c.ends) json["warrantyEndsAt"] = *c.ends;
    const WarrantyText text = warrantyText(en, unit(json));
    EXPECT_EQ(text.text, QString::fromUtf8(c.text));
    EXPECT_EQ(text.ranOut, c.ranOut);
  }
}

TEST(SerialLookup, EveryStatusHasATextAndATone) {
  struct Case {
    const char* status;
    const char* en;
    Tone tone;
  };
  const Case cases[] = {
      {"IN_STOCK", "In stock", Tone::good},
      {"SOLD", "Sold", Tone::info},
      {"RETURNED", "Returned", Tone::neutral},
      {"RMA", "Sent for repair", Tone::warn},
      {"DAMAGED", "Damaged", Tone::warn},
      {"RETURNED_TO_SUPPLIER", "Sent back to the supplier", Tone::neutral},
      {"LOST_IN_TRANSIT", "Lost in transit", Tone::neutral},
  };
  const PosStrings en(QStringLiteral("en"));
  const PosStrings bn(QStringLiteral("bn"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const api::SerialLookupDtoStatus status = api::SerialLookupDtoStatus::fromJson(QString::fromLatin1(c.status));
    EXPECT_EQ(serialStatusBadge(en, status), (SerialBadge{QString::fromUtf8(c.en), c.tone}));
    // In Bengali the loop only rules out a raw string key. The check after the loop adds that the
    // text isn't the English one, for a single status.
    EXPECT_FALSE(serialStatusBadge(bn, status).text.startsWith(u"sf.")) << "no key shows";
  }
  EXPECT_NE(serialStatusBadge(bn, api::SerialLookupDtoStatus::returnedToSupplier).text, u"Sent back to the supplier")
      << "the Bengali table has its own";
}

// Both cut-down copies start from the full sold unit and lose one key each, so the missing link
// can only come from that key. The labels stay the same in all three: losing the link must not
// lose a line.
TEST(SerialLookup, TheCardsLinesAndTheOrderLink) {
  const PosStrings en(QStringLiteral("en"));
  Json sold = unitJson("u-1");
  sold["soldAt"] = "2026-06-14T09:12:00Z";
  sold["orderId"] = "o-1";
  sold["orderNumber"] = "1001";
  sold["customerName"] = "Rahim";
  sold["customerPhone"] = "01711000001";
  sold["supplierName"] = "Dhaka Mobile";
  sold["unitCost"] = "17500.00";
  sold["note"] = "Boxed";
  Json noNumber = sold;
  noNumber.erase("orderNumber");
  Json noId = sold;
  noId.erase("orderId");
  Json inStock = unitJson("u-2", "IN_STOCK");
  // A phone without a name is still enough for a Customer line.
  inStock["customerPhone"] = "01711000002";
  // Three spaces count as no note, so the expected labels end at "Bought".
  inStock["note"] = "   ";
  struct Case {
    const char* name;
    Json json;
    std::vector<const char*> labels;
    // Empty when no line of the card may carry a link.
    std::optional<QString> link;
  };
  const Case cases[] = {
      {"sold with its order",
       sold,
       {"SKU", "Warranty", "Sold on", "Customer", "Location", "Bought", "Note"},
       QStringLiteral("/orders/o-1")},
      {"no order number",
       noNumber,
       {"SKU", "Warranty", "Sold on", "Customer", "Location", "Bought", "Note"},
       std::nullopt},
      {"no order id", noId, {"SKU", "Warranty", "Sold on", "Customer", "Location", "Bought", "Note"}, std::nullopt},
      {"in stock, a blank note", inStock, {"SKU", "Warranty", "Customer", "Location", "Bought"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UnitLine> lines = unitLines(en, unit(c.json), QStringLiteral("BDT"));
    std::vector<std::string> labels;
    // Stays empty unless some line has a link, so one comparison covers both the right target and
    // no link at all.
    std::optional<QString> link;
    for (const UnitLine& line : lines) {
      labels.push_back(line.label.toStdString());
      if (line.linkTo) link = line.linkTo;
    }
    // The expected labels become std::string first, because comparing const char* values would
    // compare addresses and not text.
    EXPECT_EQ(labels, std::vector<std::string>(c.labels.begin(), c.labels.end()));
    EXPECT_EQ(link, c.link);
  }
  // The indexes below follow the label order checked above: 2 is "Sold on", 3 "Customer" and 5
  // "Bought". A line added or moved in unitLines shifts them.
  const std::vector<UnitLine> lines = unitLines(en, unit(sold), QStringLiteral("BDT"));
  EXPECT_EQ(lines[2].value, u"14/06/2026, 15:12") << "on the shop's clock";
  EXPECT_EQ(lines[2].linkText, u"#1001");
  EXPECT_EQ(lines[3].value, u"Rahim · 01711000001");
  // 04:30Z shows as 10:30 in the shop. Only the start is compared, so the way the cost is written
  // after the supplier isn't fixed here.
  EXPECT_TRUE(lines[5].value.startsWith(u"05/01/2026, 10:30 · Dhaka Mobile · ")) << lines[5].value.toStdString();
  EXPECT_EQ(unitTitle(unit(sold)), u"Phone X · SN-1");
}

class SerialsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registerFonts());
    // The handler reads the answer member at each request, so a test changes what comes next by
    // assigning to it, with no new route.
    rig.service.on("GET", kLookupPath, [this](const FakeRequest&) { return answer; });
    rig.startSignedIn({"s-1"});
    // Set on the window before the screen is built in it, so the English texts the tests compare
    // with are in place from the start.
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1100, 900);
    // The callback only records the path it is given, which lets a test check where a link leads
    // without opening another screen.
    screen = new SerialsScreen(
        *rig.container, [this](const QString& to) { opened.push_back(to); }, &window);
    screen->resize(window.size());
    window.show();
    test::drainEvents();
  }
  // Gives the query strings of the look-ups in the order they arrived. Requests to other paths are
  // skipped, so whatever signing in asks for doesn't count.
  std::vector<std::string> lookups() const {
    std::vector<std::string> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == kLookupPath) out.push_back(r.query);
    }
    return out;
  }

  // Declared before the window, so it is destroyed after it: the screen is built on the rig's
  // container, which has to outlive the window.
  test::SessionRig rig;
  QWidget window;
  SerialsScreen* screen = nullptr;
  std::vector<QString> opened;
  FakeAnswer answer = FakeAnswer::json(Json::array());
};

TEST_F(SerialsScreenTest, EnterFindsTheAnswerReplacesTheCardsAndAFailureKeepsThem) {
  // A window the platform hasn't made active may have no focused widget, so the focus proxy is
  // accepted as proof too.
  EXPECT_TRUE(screen->field()->hasFocus() || screen->focusProxy() == screen->field());
  screen->field()->setText(QStringLiteral("   "));
  QTest::keyClick(screen->field(), Qt::Key_Return);
  test::drainEvents();
  EXPECT_TRUE(lookups().empty()) << "blanks send nothing";

  Json first = unitJson("u-1");
  first["soldAt"] = "2026-06-14T09:12:00Z";
  first["orderId"] = "o-1";
  first["orderNumber"] = "1001";
  Json second = unitJson("u-2", "DAMAGED");
  second["locationName"] = "Back store";
  answer = FakeAnswer::json(Json::array({first, second}));
  screen->field()->setText(QStringLiteral(" SN-1 "));
  QTest::keyClick(screen->field(), Qt::Key_Return);
  // An ASSERT, because the lines below index both cards and would read past the end if they ran
  // without them.
  ASSERT_TRUE(spinUntil([&] { return screen->shownCards().size() == 2; }));
  // The spaces typed around the number are trimmed from the query, while the field keeps them as
  // typed, as checked after the failure.
  EXPECT_EQ(lookups(), (std::vector<std::string>{"serial=SN-1"}));
  EXPECT_EQ(screen->shownCards()[0]->title(), u"Phone X · SN-1") << "in the answer's order";
  EXPECT_TRUE(screen->shownCards()[1]->shownLines().contains(QStringLiteral("Location: Back store")));
  QPushButton* link = screen->shownCards()[0]->orderLink();
  ASSERT_TRUE(link->isVisibleTo(screen));
  EXPECT_EQ(link->text(), u"#1001");
  link->click();
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/orders/o-1")}));
  // The second unit has neither order id nor number, so its link button exists but stays hidden.
  EXPECT_FALSE(screen->shownCards()[1]->orderLink()->isVisibleTo(screen));

  answer = FakeAnswer::json({{"statusCode", 500}, {"message", "Down."}}, 500);
  screen->findButton()->click();
  // The count alone is met as soon as the request arrives. Waiting for the button to be enabled
  // again means the failure has been handled, so the checks below can't pass merely by running too
  // early.
  ASSERT_TRUE(spinUntil([&] { return lookups().size() == 2 && screen->findButton()->isEnabled(); }));
  test::drainEvents();
  EXPECT_EQ(screen->shownCards().size(), 2u) << "the cards stay";
  EXPECT_EQ(screen->field()->text(), u" SN-1 ") << "the text stays";

  // An empty list is a proper answer, unlike the failure before it: it clears the cards and shows
  // the empty card in their place.
  answer = FakeAnswer::json(Json::array());
  screen->findButton()->click();
  ASSERT_TRUE(spinUntil([&] { return screen->emptyCard()->isVisibleTo(screen); }));
  EXPECT_TRUE(screen->shownCards().empty());
}

}  // namespace
}  // namespace ivrelt::inventory
