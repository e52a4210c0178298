// Placing a phone order: the checks before anything is sent, the body for a manual order and for
// one from a chat thread under one key for the whole screen, leaving, the courier record of the
// typed phone, and filling the form from an order read out of a conversation.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

#include "../detail/order_detail_fixtures.h"
#include "features/orders/model/phone_order.h"
#include "phone_fixtures.h"

namespace ivrelt {
namespace {

using test::FakeIdempotentWrites;
using test::pick;

// Drives a PhoneOrderModel through a test rig that scripts the HTTP answers and records what comes
// out: the requests sent, the toasts, problems and questions shown, and the routes opened. A test
// scripts the service, opens the model, types into its draft and adds lines, then runs place,
// leave or apply and compares the records. The model lives inside the rig, so table rows and
// scoped blocks build a new rig to start from an empty form and empty records. Placement cases
// follow one idempotency key through failure and retry. Phone record cases depend on which answer
// arrives last, so they use delayed answers and real waits.
constexpr char kPhonePlacePath[] = "/api/v1/app/orders";

// The answer to a successful placement. Its two values surface in different places: o-77 in the
// opened route /orders/o-77, and 1077 in the toast "Order #1077 placed".
Json placedJson() { return Json{{"orderId", "o-77"}, {"orderNumber", "1077"}}; }

// One model goes through three presses in order, and each stage builds on the one before. The
// toast count stays at 1 after the second press, and the request count of 1 at the end also proves
// that the first two presses sent nothing.
TEST(PhoneOrderPlace, RefusalsBeforeAnythingIsSent) {
  test::PhoneOrderRig r;
  r.rig.service.on("POST", kPhonePlacePath, FakeAnswer::json(placedJson()));
  PhoneOrderModel& m = r.open();
  int focused = 0;
  QObject::connect(&m, &PhoneOrderModel::searchFocus, [&] { ++focused; });

  // No line: the toast, the search takes the focus, even with the form incomplete.
  test::run(m.place());
  ASSERT_EQ(r.feedback->toasts.size(), 1u);
  EXPECT_EQ(r.feedback->toasts[0].message, "Add at least one item.");
  EXPECT_EQ(r.feedback->toasts[0].tone, ToastTone::bad);
  EXPECT_EQ(focused, 1);
  // The missing line is found before the form is checked, so the empty name is not yet marked as
  // touched and shows no message.
  EXPECT_FALSE(m.draft().touched(phone_field::name));

  // A line, but the form fails: its fields show their messages.
  m.add(pick("v1", "100.00"));
  // A number that is present but is no mobile number gives phoneInvalid, not required. The name
  // and the address are left empty, so those two report required.
  m.draft().setText(phone_field::phone, QStringLiteral("02-9876543"));
  m.draft().setText(phone_field::email, QStringLiteral("rupa@mail"));
  test::run(m.place());
  EXPECT_EQ(m.draft().shownProblem(phone_field::phone), PhoneOrderProblem::phoneInvalid);
  EXPECT_EQ(m.draft().shownProblem(phone_field::name), PhoneOrderProblem::required);
  EXPECT_EQ(m.draft().shownProblem(phone_field::address), PhoneOrderProblem::required);
  EXPECT_EQ(m.draft().shownProblem(phone_field::email), PhoneOrderProblem::emailInvalid);
  // Still the one toast from the first press: a failing form speaks through its fields and adds no
  // toast.
  EXPECT_EQ(r.feedback->toasts.size(), 1u);

  // Valid, and the first quote not in yet: no zone check, the order goes.
  r.typeCustomer();
  // The bad email from the stage before would still block the order. An empty one passes, because
  // the email is optional.
  m.draft().setText(phone_field::email, QString());
  test::run(m.place());
  EXPECT_EQ(r.requests("POST", kPhonePlacePath).size(), 1u);
}

// The counterpart of placing without a quote: once a quote that needs a zone is in, placement
// stops until a zone is chosen.
TEST(PhoneOrderPlace, AQuoteThatNeedsAZoneStopsThePlacement) {
  test::PhoneOrderRig r;
  r.rig.service.on("POST", "/api/v1/app/orders/phone-quote", FakeAnswer::json(test::quoteJson(true)));
  r.rig.service.on("POST", kPhonePlacePath, FakeAnswer::json(placedJson()));
  PhoneOrderModel& m = r.open();
  r.typeCustomer();
  m.add(pick("v1", "100.00"));
  // The quote is asked for after a pause measured on the rig's clock, so the test moves that clock
  // instead of sleeping.
  r.clock->advance(kQuotePause);
  // The quote has to be in before place runs. Without one the zone check is skipped and the order
  // would go out, as the test above shows.
  ASSERT_TRUE(test::spinUntil([&] { return m.quote().has_value(); }));
  test::run(m.place());
  ASSERT_FALSE(r.feedback->toasts.empty());
  EXPECT_EQ(r.feedback->toasts.back().message,
            "Pick inside or outside Dhaka below: this shop charges them differently.");
  EXPECT_TRUE(r.requests("POST", kPhonePlacePath).empty());
  // The choice alone lifts the block. The clock is not moved again, so placement does not wait for
  // another quote pause.
  m.chooseZone(DeliveryZone::insideDhaka);
  test::run(m.place());
  ASSERT_EQ(r.bodies("POST", kPhonePlacePath).size(), 1u);
  EXPECT_EQ(r.bodies("POST", kPhonePlacePath)[0]["shippingAddress"]["deliveryArea"], "INSIDE_DHAKA");
}

// Runs the same typed form through both entry points. The thread decides the path, the source
// field and where leaving goes; the rest of the body must be identical.
TEST(PhoneOrderPlace, TheBodiesOfAManualAndAChatOrder) {
  struct Case {
    const char* name;
    std::optional<QString> thread;
    const char* path;
    // A null here means that the body must carry no source key at all, since the whole body is
    // compared below.
    Json wantSource;
    const char* wantLeaveTo;
  };
  const Case cases[] = {
      {"manual", std::nullopt, kPhonePlacePath, "PHONE", "/orders"},
      {"from a chat", QStringLiteral("t-9"), "/api/v1/app/threads/t-9/order", nullptr, "/inbox/t-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PhoneOrderRig r;
    // The first attempt fails; the retry goes through.
    r.rig.service.onSequence("POST", c.path,
                             {FakeAnswer::json(Json{{"message", "Try again"}}, 500), FakeAnswer::json(placedJson())});
    // The name passed on opening is already in the form before anything is typed. It is
    // overwritten further down to test the trimming.
    PhoneOrderModel& m = r.open(c.thread, QStringLiteral("Rupa"));
    EXPECT_EQ(m.draft().text(phone_field::name), "Rupa");
    EXPECT_EQ(m.leaveTarget(), QString::fromLatin1(c.wantLeaveTo));
    // Adding v2 twice makes one line with quantity 2, and the line keeps the place of its first
    // add. The body therefore lists v2 before v1.
    m.add(pick("v2", "250.00"));
    m.add(pick("v1", "100.00"));
    m.add(pick("v2", "250.00"));
    // Bengali digits with a space inside: they are read as 01712345678 and sent as +8801712345678.
    m.draft().setText(phone_field::phone, QString::fromUtf8("০১৭১২ ৩৪৫৬৭৮"));
    m.draft().setText(phone_field::name, QStringLiteral("  Rupa Akter "));
    m.draft().setText(phone_field::address, QStringLiteral(" House 4, Road 2 "));
    // A field holding only blanks counts as empty. Neither this area nor the blank email below
    // appears in the expected body, not even as an empty string.
    m.draft().setText(phone_field::area, QStringLiteral("   "));
    m.draft().setText(phone_field::city, QStringLiteral(" Dhaka "));
    m.draft().setText(phone_field::email, QStringLiteral(" "));
    // The coupon is trimmed and put in capitals, so "  eid10 " goes out as EID10. The name,
    // address, city and note are trimmed but keep their letters.
    m.draft().setText(phone_field::coupon, QStringLiteral("  eid10 "));
    m.draft().setText(phone_field::note, QStringLiteral(" Call after 5 "));
    m.chooseZone(DeliveryZone::insideDhaka);
    // Read before the first press, to show that the key exists from the opening of the screen and
    // is not made at the time of sending.
    const QString opening = m.key();

    test::run(m.place());
    // The 500 is reported as a problem and opens no page. The form is left alone, so the second
    // press can repeat the request.
    ASSERT_EQ(r.feedback->problems.size(), 1u);
    EXPECT_TRUE(r.opened.empty());
    test::run(m.place());
    const std::vector<FakeRequest> sent = r.requests("POST", c.path);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
    EXPECT_EQ(sent[0].header("idempotency-key").value_or(""), opening.toStdString());
    // Compares the raw bytes, not the parsed JSON: a retry under the same key has to repeat the
    // request exactly.
    EXPECT_EQ(sent[0].body, sent[1].body);
    Json want{{"lines", Json::array({{{"variantId", "v2"}, {"quantity", 2}}, {{"variantId", "v1"}, {"quantity", 1}}})},
              {"shippingAddress",
               {{"contactName", "Rupa Akter"},
                {"phone", "+8801712345678"},
                {"line1", "House 4, Road 2"},
                {"country", "BD"},
                {"city", "Dhaka"},
                {"deliveryArea", "INSIDE_DHAKA"}}},
              {"customerNote", "Call after 5"},
              {"couponCode", "EID10"}};
    // Added for the manual order only, so an unexpected source in a chat order would make the
    // comparison fail.
    if (!c.wantSource.is_null()) want["source"] = c.wantSource;
    // Comparing parsed JSON ignores the order of the keys but not the order of the lines array, so
    // the line order is checked here too.
    EXPECT_EQ(Json::parse(sent[1].body), want);

    // Placed: the lists reload, the toast, the new order's page, and leaving asks nothing.
    EXPECT_TRUE(m.placed());
    ASSERT_FALSE(r.feedback->toasts.empty());
    EXPECT_EQ(r.feedback->toasts.back().message, "Order #1077 placed");
    EXPECT_EQ(r.feedback->toasts.back().tone, ToastTone::good);
    EXPECT_EQ(r.opened, std::vector<QString>{QStringLiteral("/orders/o-77")});
    EXPECT_FALSE(m.leaveAsks());
    EXPECT_FALSE(m.leaveDraft()->dirty());
  }
}

// A placement as the screen retries it: one key for an outcome not known, the bytes as they
// first went out even when the form changed since; a refusal frees the form and its next press
// takes a new key; a reused key reads as placed and opens the order its key made.
TEST(PhoneOrderPlace, ALostPlacementGoesAgainAsItWentAndARefusalTakesANewKey) {
  // Fills a valid form and returns the model held by the rig, so the rig must outlive the
  // reference. The return type is spelled out because a lambda without it would deduce a value and
  // try to copy a QObject.
  const auto fill = [](test::PhoneOrderRig& r) -> PhoneOrderModel& {
    PhoneOrderModel& m = r.open();
    r.typeCustomer();
    m.add(pick("v1", "100.00"));
    m.draft().setText(phone_field::note, QStringLiteral("Call after 5"));
    return m;
  };
  {
    SCOPED_TRACE("502, an unreadable 200, then placed");
    test::PhoneOrderRig r;
    // Stands in for a service that remembers keys. Its list of commits shows how many orders were
    // really made, which the answers alone cannot tell.
    FakeIdempotentWrites writes([](const FakeIdempotentWrites::Commit&, size_t) { return placedJson(); });
    // The handler keeps its own share of the counter, so the counter lives as long as the handler
    // does.
    auto seen = std::make_shared<std::atomic<int>>(0);
    r.rig.service.on("POST", kPhonePlacePath, [inner = writes.handler(), seen](const FakeRequest& request) {
      const int n = ++*seen;
      // Returns before the inner handler runs, so the first attempt fails without making an order.
      if (n == 1) return FakeAnswer::text("Bad gateway", 502);
      // Runs before the answer is swapped for HTML. The second attempt therefore does make the
      // order while the model gets a reply it cannot read, and the third attempt gets the result
      // of that same order.
      FakeAnswer answer = inner(request);
      if (n == 2) return FakeAnswer::text("<html>proxy</html>", 200, "text/html");
      return answer;
    });
    PhoneOrderModel& m = fill(r);
    for (const char* lost : {"502", "unreadable 200"}) {
      SCOPED_TRACE(lost);
      test::run(m.place());
      // Neither reply says whether an order exists, so the model freezes the placement instead of
      // reporting it as placed or refused.
      EXPECT_TRUE(m.frozen());
      EXPECT_FALSE(m.placed());
      EXPECT_TRUE(r.opened.empty());
      // Whatever the form says now, the retry is the placement that went out.
      m.draft().setText(phone_field::note, QStringLiteral("Changed meanwhile"));
    }
    test::run(m.place());
    EXPECT_TRUE(m.placed());
    EXPECT_FALSE(m.frozen());
    const std::vector<FakeRequest> sent = r.requests("POST", kPhonePlacePath);
    ASSERT_EQ(sent.size(), 3u);
    for (const FakeRequest& q : sent) {
      // The note was changed after the first and again after the second attempt, yet the three
      // bodies and keys must be equal: a frozen placement is sent from what was kept, not from the
      // form.
      EXPECT_EQ(q.body, sent[0].body);
      EXPECT_EQ(q.header("idempotency-key"), sent[0].header("idempotency-key"));
    }
    EXPECT_EQ(Json::parse(sent[0].body)["customerNote"], "Call after 5");
    // Two requests reached the inner handler under one key and made a single order. A new key on
    // the third press would have made a second one.
    EXPECT_EQ(writes.commits().size(), 1u);
    EXPECT_EQ(r.opened, std::vector<QString>{QStringLiteral("/orders/o-77")});
  }
  {
    SCOPED_TRACE("a refusal, then an edit");
    test::PhoneOrderRig r;
    r.rig.service.onSequence(
        "POST", kPhonePlacePath,
        {FakeAnswer::json(Json{{"message", "The coupon has ended"}}, 422), FakeAnswer::json(placedJson())});
    PhoneOrderModel& m = fill(r);
    test::run(m.place());
    // A 422 is a definite answer that no order was made, so nothing is frozen and the edited form
    // may be sent.
    EXPECT_FALSE(m.frozen());
    ASSERT_EQ(r.feedback->problems.size(), 1u);
    m.draft().setText(phone_field::note, QStringLiteral("Call after 6"));
    test::run(m.place());
    EXPECT_TRUE(m.placed());
    const std::vector<FakeRequest> sent = r.requests("POST", kPhonePlacePath);
    ASSERT_EQ(sent.size(), 2u);
    // The body has changed, so it needs a key of its own. The old key belongs to the request with
    // "Call after 5".
    EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
    EXPECT_EQ(Json::parse(sent[1].body)["customerNote"], "Call after 6");
  }
  {
    SCOPED_TRACE("a reused key");
    test::PhoneOrderRig r;
    // Also a 422, but its code and the order id in its details make the model treat it as success
    // instead of a refusal.
    r.rig.service.on("POST", kPhonePlacePath,
                     FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                           {"message", "This idempotency key was used with another request."},
                                           {"details", {{"orderId", "o-77"}}}},
                                      422));
    // The refusal carries the order's id but not its number, so the model reads the order to word
    // its toast. Without this answer the number 1077 would have no source.
    r.rig.service.on("GET", "/api/v1/app/orders/o-77",
                     FakeAnswer::json(test::orderJson({{"id", "o-77"}, {"orderNumber", "1077"}})));
    PhoneOrderModel& m = fill(r);
    test::run(m.place());
    EXPECT_TRUE(m.placed());
    // Although the service answered with an error, the user sees no problem, just the usual toast
    // and the order's page.
    EXPECT_TRUE(r.feedback->problems.empty());
    EXPECT_EQ(r.requests("GET", "/api/v1/app/orders/o-77").size(), 1u);
    ASSERT_FALSE(r.feedback->toasts.empty());
    EXPECT_EQ(r.feedback->toasts.back().message, "Order #1077 placed");
    EXPECT_EQ(r.opened, std::vector<QString>{QStringLiteral("/orders/o-77")});
  }
}

TEST(PhoneOrderPlace, OnePlacementAtATimeAndOnlyWithTheRight) {
  {
    test::PhoneOrderRig r;
    // The delay keeps the first request open long enough for the second press to happen while it
    // is still on its way.
    r.rig.service.on("POST", kPhonePlacePath, FakeAnswer::json(placedJson()).withDelay(std::chrono::milliseconds(150)));
    PhoneOrderModel& m = r.open();
    r.typeCustomer();
    m.add(pick("v1", "100.00"));
    // A QCoro task starts running when it is called, so placing() is already true on the next
    // line, before anything awaits the task.
    QCoro::Task<> first = m.place();
    EXPECT_TRUE(m.placing());
    // Ctrl+Enter again while the first is on its way.
    test::run(m.place());
    // Waits for the first placement to end before counting, so a second request sent late would
    // also be seen. The task is moved because it cannot be copied.
    test::run(std::move(first));
    EXPECT_EQ(r.requests("POST", kPhonePlacePath).size(), 1u);
  }
  {
    // The list of rights lacks orders.create. The form is valid, so the missing right is the one
    // thing that can stop this placement, and it does so silently, without a toast.
    test::PhoneOrderRig r({"orders.read", "shipments.read"});
    r.rig.service.on("POST", kPhonePlacePath, FakeAnswer::json(placedJson()));
    PhoneOrderModel& m = r.open();
    r.typeCustomer();
    m.add(pick("v1", "100.00"));
    EXPECT_FALSE(m.mayCreate());
    test::run(m.place());
    EXPECT_TRUE(r.requests("POST", kPhonePlacePath).empty());
    EXPECT_TRUE(r.feedback->toasts.empty());
  }
}

TEST(PhoneOrderLeave, WhatLeavingAsksAbout) {
  struct Case {
    const char* name;
    const char* phone;
    const char* nameTyped;
    const char* address;
    bool line;
    bool asks;
  };
  // A phone, an address or a line counts as something to lose, while a name alone does not. The
  // text is not trimmed for this check: two blanks in the address are enough to ask.
  const Case cases[] = {
      {"nothing typed", "", "", "", false, false},  {"only a name", "", "Rupa", "", false, false},
      {"only a phone", "017", "", "", false, true}, {"only blanks in the address", "", "", "  ", false, true},
      {"only a line", "", "", "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PhoneOrderRig r;
    PhoneOrderModel& m = r.open(std::nullopt, std::nullopt);
    m.draft().setText(phone_field::phone, QString::fromLatin1(c.phone));
    m.draft().setText(phone_field::name, QString::fromLatin1(c.nameTyped));
    m.draft().setText(phone_field::address, QString::fromLatin1(c.address));
    if (c.line) m.add(pick("v1", "10"));
    EXPECT_EQ(m.leaveAsks(), c.asks);
    // The page's own leave and the route's guard read different members, so both are checked to
    // give the same answer.
    EXPECT_EQ(m.leaveDraft()->dirty(), c.asks);
    // Refused: the page stays; confirmed: it leaves, and the route's guard has nothing left to ask.
    r.feedback->answers = {false, true};
    test::run(m.leave());
    // Where a question is asked, the first answer is no and nothing opens. Where none is asked,
    // the page leaves at once and the scripted answers stay unused.
    EXPECT_EQ(r.opened.size(), c.asks ? 0u : 1u);
    if (c.asks) {
      test::run(m.leave());
      ASSERT_EQ(r.opened.size(), 1u);
      // Each call of leave asks once. A refusal is not remembered, so the second call puts the
      // question again.
      ASSERT_EQ(r.feedback->questions.size(), 2u);
      EXPECT_EQ(r.feedback->questions[0].title, "Discard your changes?");
      EXPECT_EQ(r.feedback->questions[0].confirmLabel, "Discard");
      EXPECT_EQ(r.feedback->questions[0].body, QStringLiteral("The items and the customer typed here will be lost."));
      EXPECT_TRUE(r.feedback->questions[0].danger);
      EXPECT_FALSE(m.leaveDraft()->dirty());
    }
    // With no chat thread behind the form, leaving goes to the order list, whether a question came
    // first or not.
    EXPECT_EQ(r.opened.front(), "/orders");
  }
}

TEST(PhoneOrderPhone, TheRecordOfTheTypedNumber) {
  test::PhoneOrderRig r;
  r.rig.service.on("POST", "/api/v1/app/phone-history", [](const FakeRequest& req) {
    const Json body = Json::parse(req.body);
    // The first number's record comes late, after the field already holds another.
    const bool first = body["phone"] == "+8801712345678";
    // Different counts tell the answers apart: a record of 10 parcels belongs to the first number
    // and one of 4 to the second.
    const int parcels = first ? 10 : 4;
    return FakeAnswer::json(Json{{"provider", "STEADFAST"},
                                 {"totalParcels", parcels},
                                 {"totalDelivered", parcels - 1},
                                 {"totalCancelled", 1}})
        .withDelay(std::chrono::milliseconds(first ? 300 : 0));
  });
  PhoneOrderModel& m = r.open();
  m.draft().setText(phone_field::phone, QStringLiteral("0171234567"));  // not yet a mobile number
  // Lets queued work run first, so that the check for no request is not passed merely because a
  // request had no chance to go out.
  test::drainEvents();
  EXPECT_TRUE(r.requests("POST", "/api/v1/app/phone-history").empty());
  m.draft().setText(phone_field::phone, QStringLiteral("01712345678"));
  // Typed right after the first number, with no event loop pass between. Both numbers are still
  // asked about, and the answer for this one arrives first.
  m.draft().setText(phone_field::phone, QStringLiteral("+8801812345678"));
  ASSERT_TRUE(test::spinUntil([&] { return r.requests("POST", "/api/v1/app/phone-history").size() == 2u; }));
  ASSERT_TRUE(test::spinUntil([&] { return m.phoneRecord().has_value(); }));
  EXPECT_EQ(m.phoneRecord()->totalParcels.toInt64(), 4);
  // The late answer for the first number changes nothing.
  QTest::qWait(450);
  EXPECT_EQ(m.phoneRecord()->totalParcels.toInt64(), 4);
  // Both numbers were asked about, each in its international form (in whatever order they arrived).
  const std::vector<Json> asked = r.bodies("POST", "/api/v1/app/phone-history");
  EXPECT_NE(std::find(asked.begin(), asked.end(), Json({{"phone", "+8801712345678"}})), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), Json({{"phone", "+8801812345678"}})), asked.end());
  // Any change drops the shown record at once.
  m.draft().setText(phone_field::phone, QStringLiteral("+880181234567"));
  // The number is one digit short, so no new record can be asked for. The check follows directly,
  // without running the event loop, so the old record must go within setText itself.
  EXPECT_FALSE(m.phoneRecord().has_value());
}

TEST(PhoneOrderPhone, NoRecordWithoutTheRightToReadShipments) {
  test::PhoneOrderRig r({"orders.read", "orders.create"});
  PhoneOrderModel& m = r.open();
  m.draft().setText(phone_field::phone, QStringLiteral("01712345678"));
  // Nothing is expected to happen, so there is no condition to wait for. The test gives a request
  // a fixed time to appear.
  QTest::qWait(100);
  EXPECT_TRUE(r.requests("POST", "/api/v1/app/phone-history").empty());
}

// Starts from an empty item list so that cases about other fields can leave it out. A key given in
// extra replaces the default, items included.
api::ExtractedOrderDto extractedOf(Json extra) {
  Json x{{"items", Json::array()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) x[it.key()] = it.value();
  return api::ExtractedOrderDto::fromJson(x);
}

// Builds one item of a reading. The quantity is a double so that fractions can be tested, and
// without a variant id the key is left out instead of being set to null.
Json itemJson(const std::string& text, double quantity, const std::string& status, Json candidates,
              std::optional<std::string> variantId = std::nullopt, Json options = Json::array()) {
  Json item{
      {"text", text}, {"quantity", quantity}, {"options", options}, {"status", status}, {"candidates", candidates}};
  if (variantId) item["variantId"] = *variantId;
  return item;
}

TEST(PhoneOrderFill, PutsWhatWasReadIntoTheForm) {
  struct Case {
    const char* name;
    Json typed;  // field -> text typed first
    Json read;   // the extracted order's fields
    Json want;   // field -> text after
    std::optional<DeliveryZone> zone;
  };
  // Shared rules of the rows: read values are trimmed, blank ones do not overwrite typed text, and
  // an unknown delivery area sets no zone. The note is built in a fixed order, one per line: typed
  // text, read note, other number.
  const Case cases[] = {
      {"a blank name keeps the typed one",
       {{"name", "Rupa"}},
       {{"contactName", "  "}, {"line1", " Road 2 "}},
       {{"name", "Rupa"}, {"address", "Road 2"}},
       std::nullopt},
      {"the district fills the city when the city is absent",
       {{"city", "Old"}},
       {{"district", "Gazipur"}, {"area", "Tongi"}},
       {{"city", "Gazipur"}, {"area", "Tongi"}},
       std::nullopt},
      {"a city wins over the district",
       {},
       {{"city", "Dhaka"}, {"district", "Gazipur"}, {"deliveryArea", "INSIDE_DHAKA"}},
       {{"city", "Dhaka"}},
       DeliveryZone::insideDhaka},
      {"an unreadable phone when none was read",
       {{"phone", "017"}},
       {{"phoneUnreadable", "01712-34567?"}, {"deliveryArea", "SOMEWHERE"}},
       {{"phone", "01712-34567?"}},
       std::nullopt},
      {"three lines of note",
       {{"note", " Leave at the gate "}},
       {{"note", "Gift wrap"}, {"altPhone", "01812345678"}},
       {{"note", "Leave at the gate\nGift wrap\nOther number: 01812345678"}},
       std::nullopt},
      {"only the other number into an empty note",
       {},
       {{"altPhone", "01812345678"}, {"deliveryArea", "OUTSIDE_DHAKA"}},
       {{"note", "Other number: 01812345678"}},
       DeliveryZone::outsideDhaka},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PhoneOrderRig r;
    PhoneOrderModel& m = r.open();
    // The keys of the table go straight in as field names, so they must equal the phone_field
    // constants.
    for (auto it = c.typed.begin(); it != c.typed.end(); ++it)
      m.draft().setText(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    m.apply(extractedOf(c.read));
    // Compares just the fields a row names. A field that should stay as typed must therefore be
    // listed in want to be checked.
    for (auto it = c.want.begin(); it != c.want.end(); ++it) {
      SCOPED_TRACE(it.key());
      EXPECT_EQ(m.draft().text(QString::fromStdString(it.key())),
                QString::fromStdString(it.value().get<std::string>()));
    }
    EXPECT_EQ(m.zone(), c.zone);
    EXPECT_TRUE(m.filled());
    // Every field now shows its message.
    EXPECT_TRUE(m.draft().touched(phone_field::email));
  }
}

TEST(PhoneOrderFill, ItemsBecomeLinesOrChoices) {
  test::PhoneOrderRig r;
  PhoneOrderModel& m = r.open();
  // Setting a quantity for a variant that is not in the order yet creates its line, here with 1 of
  // the 3 available.
  m.setQuantity(pick("v1", "100.00", 3), 1);
  const Json v1 = test::pickJson("v1", "100.00", 3);
  const Json v2 = test::pickJson("v2", "120.00", 0, {{"variantName", "Blue"}});
  const Json v3 = test::pickJson("v3", "130.00");
  // Of the four items one becomes part of a line. The others wait for a choice, including one
  // marked matched whose variant v9 is not among its candidates.
  m.apply(extractedOf({{"items", Json::array({
                                     itemJson("red shirt", 5.9, "matched", Json::array({v1}), "v1"),
                                     itemJson("blue shirt", 2, "choose", Json::array({v2, v3}), std::nullopt,
                                              Json::array({"XL", "cotton"})),
                                     itemJson("matched to nothing", 1, "matched", Json::array({v3}), "v9"),
                                     itemJson("socks", 1, "notFound", Json::array()),
                                 })},
                       {"statedAmount", 1500}}));
  // 5 more on a line of 1 with 3 available, the fraction dropped: 3.
  ASSERT_EQ(m.lines().size(), 1u);
  EXPECT_EQ(m.lines()[0].quantity, 3);
  ASSERT_EQ(m.unresolved().size(), 3u);
  // The wording adds the quantity when it is above one and the options when there are some. The
  // socks, with one piece and no options, show just their quoted text.
  EXPECT_EQ(unresolvedItemText(m.unresolved()[0]), QString::fromUtf8("“blue shirt” × 2 · XL, cotton"));
  EXPECT_EQ(unresolvedItemText(m.unresolved()[2]), QString::fromUtf8("“socks”"));
  // v2 has a variant name, which is its label. v3 was given none here and is labelled "Shirt v3".
  EXPECT_EQ(candidateLabel(m.unresolved()[0].candidates[0]), "Blue");
  EXPECT_EQ(candidateLabel(m.unresolved()[0].candidates[1]), "Shirt v3");
  // A chip whose variant has nothing left drops the item and adds no line.
  m.chooseCandidate(0, m.unresolved()[0].candidates[0]);
  EXPECT_EQ(m.unresolved().size(), 2u);
  EXPECT_EQ(m.lines().size(), 1u);
  // The list has moved up, so index 0 is now the item that was matched to nothing. Its candidate
  // v3 is in stock and is appended after the v1 line.
  m.chooseCandidate(0, m.unresolved()[0].candidates[0]);
  ASSERT_EQ(m.lines().size(), 2u);
  EXPECT_EQ(m.lines()[1].pick.variantId, "v3");
  m.dropUnresolved(0);
  EXPECT_TRUE(m.unresolved().empty());
  // A second reading replaces the list of choices.
  m.apply(extractedOf({{"items", Json::array({itemJson("cap", 1, "notFound", Json::array())})}}));
  ASSERT_EQ(m.unresolved().size(), 1u);
  EXPECT_EQ(m.unresolved()[0].text, "cap");
  // The amount goes the way of the choices: the first reading stated 1500, the second states none,
  // and the old amount does not stay.
  EXPECT_FALSE(m.statedAmount().has_value());
}

TEST(PhoneOrderFill, ThePutPhoneAndItsRecord) {
  test::PhoneOrderRig r;
  PhoneOrderModel& m = r.open();
  m.draft().setText(phone_field::phone, QStringLiteral("01712345678"));
  // A record has to be showing first, otherwise its removal by the landline below would prove
  // nothing.
  ASSERT_TRUE(test::spinUntil([&] { return m.phoneRecord().has_value(); }));
  // A landline read: the record goes at once and none is asked for.
  m.apply(extractedOf({{"phone", "029876543"}}));
  EXPECT_FALSE(m.phoneRecord().has_value());
  QTest::qWait(100);
  // The single request is the one for the number typed at the start.
  EXPECT_EQ(r.requests("POST", "/api/v1/app/phone-history").size(), 1u);
  // A mobile read: its record is asked for once.
  m.apply(extractedOf({{"phone", "01812345678"}}));
  ASSERT_TRUE(test::spinUntil([&] { return m.phoneRecord().has_value(); }));
  const std::vector<Json> asked = r.bodies("POST", "/api/v1/app/phone-history");
  // One request from typing and one from this reading. A third would mean that applying a reading
  // asked for the record twice.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], Json({{"phone", "+8801812345678"}}));
}

TEST(PhoneOrderFill, NamesShowCapitalsAsTyped) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // The first letter of a word is raised and the rest is left alone, so ROBIN stays as it is.
  // Leading blanks are kept, and Bengali script, which has no capitals, comes back unchanged.
  const Case cases[] = {{"rupa akter", "Rupa Akter"},
                        {"  md. karim", "  Md. Karim"},
                        {"ROBIN", "ROBIN"},
                        {"রুপা আক্তার", "রুপা আক্তার"},
                        {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(capitalisedWords(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown));
  }
}

TEST(PhoneOrderFill, TheStatedAmount) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    api::JsonNumber amount;
    const char* currency;
    const char* want;
  };
  // Decimals depend on the value, not on the currency: 1500 shows none, 99.5 is filled up to
  // 99.50, and 12.345 is rounded to 12.35. The thousands are grouped, as in 1,500.
  const Case cases[] = {
      {"whole taka without decimals", api::JsonNumber(1500), "BDT", "The customer mentioned ৳1,500."},
      {"a fraction with two", api::JsonNumber(99.5), "BDT", "The customer mentioned ৳99.50."},
      {"rounded to two places", api::JsonNumber(12.345), "USD", "The customer mentioned $12.35."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statedAmountText(en, c.amount, QString::fromLatin1(c.currency)), QString::fromUtf8(c.want));
  }
}

}  // namespace
}  // namespace ivrelt
