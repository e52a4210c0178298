// The rules of quotations by table: the validity a save proposes, the bodies a save and an
// edit send, the statuses, what the list and the detail show, and the item editor's draft.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/api/api_problem.h"
#include "core/money/decimal.h"
#include "features/quotations/model/quotation_rules.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/cart.h"
#include "quotation_fixtures.h"

namespace ivrelt {
namespace {

const PosStrings kEn(QStringLiteral("en"));
// 10:00 on 15 Dec 2026 at the shop.
const ShopDateTime kNow{QDate(2026, 12, 15), QTime(10, 0)};

// Objects compared without regard to the order of their keys.
nlohmann::json unordered(const Json& json) { return nlohmann::json::parse(json.dump()); }

// Fills only what a link to a saved quotation needs here; the text is passed on unparsed, so a
// case can give one that is no date.
CartQuotation linkUntil(const char* validUntil) {
  CartQuotation link;
  link.id = QStringLiteral("q-1");
  link.number = QStringLiteral("Q-1001");
  link.validUntil = QString::fromLatin1(validUntil);
  return link;
}

// The comparison is between days on the shop clock, not between instants: a quotation that runs
// out later today still counts as today and gets a new week.
TEST(QuotationValidity, ALaterDayIsKeptTodayOrEarlierProposesAWeekFromToday) {
  struct Case {
    const char* name;
    std::optional<const char*> validUntil;
    QDate want;
  };
  // The shop's day begins at 18:00Z of the day before. So 2026-12-19T18:00Z is the start of 20 Dec
  // and is kept, while 2026-12-14T18:00Z and 2026-12-15T17:59Z are the first and last minute of 15
  // Dec, which is today, and both give 22 Dec. An unreadable text is handled like a missing one.
  const Case cases[] = {
      {"a new quotation", std::nullopt, QDate(2026, 12, 22)},
      {"valid until a later day", "2026-12-19T18:00:00.000Z", QDate(2026, 12, 20)},
      {"valid until tomorrow, its first instant", "2026-12-15T18:00:00.000Z", QDate(2026, 12, 16)},
      {"valid until today, its first instant on the shop clock", "2026-12-14T18:00:00.000Z", QDate(2026, 12, 22)},
      {"valid until today, late in the day", "2026-12-15T17:59:00.000Z", QDate(2026, 12, 22)},
      {"expired last week", "2026-12-08T18:00:00.000Z", QDate(2026, 12, 22)},
      {"unreadable", "soon", QDate(2026, 12, 22)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No link at all stands for a bill that did not come from a quotation.
    const std::optional<CartQuotation> link =
        c.validUntil ? std::optional<CartQuotation>(linkUntil(*c.validUntil)) : std::nullopt;
    EXPECT_EQ(proposedValidity(link, kNow), c.want);
  }
}

// The ids and texts derive from the variant, so two items never share a product id or SKU unless
// they share the variant.
api::CounterItemDto quoteItemOf(const char* variant, const char* price) {
  api::CounterItemDto item;
  item.variantId = QString::fromLatin1(variant);
  item.productId = QStringLiteral("p-") + item.variantId;
  item.name = QStringLiteral("Item ") + item.variantId;
  item.sku = QStringLiteral("SKU-") + item.variantId;
  item.price = QString::fromLatin1(price);
  return item;
}

// Two lines: v-2 at its list price, v-1 at a price typed over it.
CartState twoLineBill() {
  // Each call returns a new cart with the added item in front, so v-2 ends up before v-1.
  CartState cart = addItem(CartState{}, quoteItemOf("v-1", "100.00"));
  cart = addItem(cart, quoteItemOf("v-2", "250.00"));
  // The lines are copied into a plain list, changed there and wrapped again, since the cart is
  // treated as a value.
  QList<CartLine> lines = cart.lines.toList();
  for (CartLine& line : lines) {
    // Found by variant and not by position, because the newest line comes first. The typed 90
    // differs from the list price of 100.00, which makes it an override that must be sent.
    if (line.variantId == u"v-1") line.unitPrice = Decimal(90);
  }
  cart.lines = CartLines(lines);
  return cart;
}

// A customer goes into the body in one of two forms, as an id when picked from the list or as an
// object of typed details, and is left out when there is neither.
TEST(QuotationSaveBody, CustomerNoteValidityAndPricesAsTheBillHasThem) {
  api::CounterCustomerDto picked;
  picked.id = QStringLiteral("c-7");
  struct Case {
    const char* name;
    std::optional<api::CounterCustomerDto> customer;
    std::optional<NewCustomer> typed;
    QString note;
    Json want;  // the keys besides "lines" and "validUntil"
  };
  // Texts are trimmed before it is decided whether they count. "  Gift wrap  " is sent as "Gift
  // wrap", while a phone and a name of spaces alone leave the whole customer out, and a blank note
  // leaves out its key. A phone without a name sends an object with just the phone.
  const Case cases[] = {
      {"a walk-in without a note", std::nullopt, std::nullopt, QString(), Json::object()},
      {"a picked customer sends its id", picked, std::nullopt, QStringLiteral("  Gift wrap  "),
       Json{{"customerId", "c-7"}, {"note", "Gift wrap"}}},
      {"a typed customer blank after trimming sends none", std::nullopt,
       NewCustomer{.phone = QStringLiteral("  "), .name = QStringLiteral(" ")}, QStringLiteral("   "), Json::object()},
      {"a typed phone alone", std::nullopt, NewCustomer{.phone = QStringLiteral(" 01711-000000 ")}, QString(),
       Json{{"customer", {{"phone", "01711-000000"}}}}},
      {"a typed name and phone", std::nullopt,
       NewCustomer{.phone = QStringLiteral("01711-000000"), .name = QStringLiteral(" Nasrin ")}, QString(),
       Json{{"customer", {{"phone", "01711-000000"}, {"name", "Nasrin"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartState cart = twoLineBill();
    cart.customer = c.customer;
    cart.newCustomer = c.typed;
    Json body = saveBody(cart, c.note, QDate(2026, 12, 22)).toJson();
    EXPECT_EQ(body["validUntil"], "2026-12-22");
    // The lines and the validity are taken out after being read, so the comparison of what remains
    // is exact and a key that should have been left out makes it fail.
    const Json lines = body["lines"];
    body.erase("lines");
    body.erase("validUntil");
    EXPECT_EQ(unordered(body), unordered(c.want));
    // Newest first, as the bill shows them; only the typed price goes along.
    ASSERT_EQ(lines.size(), 2u);
    // Comparing the whole object shows that a line at its list price is sent without any price.
    EXPECT_EQ(lines[0], (Json{{"variantId", "v-2"}, {"quantity", 1}}));
    EXPECT_EQ(lines[1]["variantId"], "v-1");
    // Read as a double, so that it does not matter whether the number was written as 90 or 90.0.
    EXPECT_EQ(lines[1]["unitPrice"].get<double>(), 90.0);
    EXPECT_FALSE(lines[1].contains("serials"));
  }
}

// The note is made of one-byte letters, so the size in bytes equals the number of characters: 1200
// go in and 1000 come out.
TEST(QuotationSaveBody, TheNoteKeepsAtMostAThousandCharactersAndTheBillDiscountGoesAlong) {
  CartState cart = twoLineBill();
  cart.discount = CartDiscount{DiscountType::percent, Decimal(5)};
  const Json body = saveBody(cart, QString(1200, QLatin1Char('n')), QDate(2026, 12, 22)).toJson();
  EXPECT_EQ(body["note"].get<std::string>().size(), 1000u);
  EXPECT_EQ(body["discount"]["type"], "PERCENT");
  EXPECT_EQ(body["discount"]["value"].get<double>(), 5.0);
}

// Sends an untouched draft of a quotation back as an edit. What the quotation had on purpose must
// survive, such as typed prices, notes and discounts above 0, and what the service can work out
// itself must be left out.
TEST(QuotationEditBody, ValidityDiscountsCustomerAndPricesOfAnEdit) {
  const Json line = test::quotationLineJson("v-1", "Panjabi", 2, "1500.00");
  // The key priceChanged marks a price somebody typed. This line sends 700, whereas the plain line
  // above sends no price although it too has a unitPrice.
  const Json overridden = test::quotationLineJson(
      "v-2", "Scarf", 1, "700.00",
      {{"priceChanged", "700.00"}, {"discount", {{"type", "AMOUNT"}, {"value", 50}}}, {"note", "Blue one"}});
  const Json zeroDiscount =
      test::quotationLineJson("v-3", "Belt", 1, "300.00", {{"discount", {{"type", "PERCENT"}, {"value", 0}}}});
  struct Case {
    const char* name;
    Json quotation;
    Json want;  // the keys besides "lines"
  };
  // Validity works differently from a save: a day later than today is sent, but today or an
  // earlier day is left out instead of being replaced by a week from now. A customer id makes the
  // name and phone unnecessary, so they are sent only when there is no id. A discount of 0 is the
  // same as none.
  const Case cases[] = {
      {"valid until a later day keeps it", Json{{"validUntil", "2026-12-21T18:00:00.000Z"}},
       Json{{"validUntil", "2026-12-22"}}},
      {"valid until today sends none", Json{{"validUntil", "2026-12-14T18:00:00.000Z"}}, Json::object()},
      {"expired sends none", Json{{"status", "EXPIRED"}, {"validUntil", "2026-12-01T18:00:00.000Z"}}, Json::object()},
      {"a customer id alone, a note and a discount above 0",
       Json{{"validUntil", "2026-12-01T18:00:00.000Z"},
            {"customerId", "c-1"},
            {"customerName", "Nasrin"},
            {"phone", "01711-000000"},
            {"note", "Call first"},
            {"discount", {{"type", "AMOUNT"}, {"value", 100}}}},
       Json{{"customerId", "c-1"}, {"note", "Call first"}, {"discount", {{"type", "AMOUNT"}, {"value", 100.0}}}}},
      {"a name and phone without an id", Json{{"validUntil", "2026-12-01T18:00:00.000Z"}, {"customerName", "Nasrin"}},
       Json{{"customer", {{"name", "Nasrin"}}}}},
      {"a bill discount of 0 is not sent",
       Json{{"validUntil", "2026-12-01T18:00:00.000Z"}, {"discount", {{"type", "PERCENT"}, {"value", 0}}}},
       Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json source = c.quotation;
    // Every case gets the same three lines, so the checks on them below hold whatever the rest of
    // the quotation says.
    source["lines"] = Json::array({line, overridden, zeroDiscount});
    const api::QuotationDto quotation = test::quotation(source);
    Json body = editBody(quotation, draftLinesOf(quotation), kNow).toJson();
    const Json lines = body["lines"];
    body.erase("lines");
    EXPECT_EQ(unordered(body), unordered(c.want));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (Json{{"variantId", "v-1"}, {"quantity", 2}}));
    EXPECT_EQ(lines[1]["unitPrice"].get<double>(), 700.0);
    EXPECT_EQ(lines[1]["discount"]["value"].get<double>(), 50.0);
    EXPECT_EQ(lines[1]["note"], "Blue one");
    // Its discount of 0 percent is dropped, leaving the line as bare as one that never had a
    // discount.
    EXPECT_EQ(lines[2], (Json{{"variantId", "v-3"}, {"quantity", 1}}));
  }
}

// Applies the item editor's changes to one draft in sequence, so each step starts from the lines
// the previous one left.
TEST(QuotationDraft, QuantitiesRemovalAndAddedProducts) {
  const api::QuotationDto quotation = test::quotation(
      {{"lines", Json::array({test::quotationLineJson("v-1", "Panjabi", 2.7, "1500.00"),
                              test::quotationLineJson("v-2", "Scarf", 1, "750.00", {{"priceChanged", "700.00"}})})}});
  std::vector<DraftLine> lines = draftLinesOf(quotation);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].quantity, 2) << "the fraction is dropped";
  EXPECT_EQ(lines[1].shownPrice, QStringLiteral("700.00")) << "the typed price is the one shown";

  // Minus on a quantity of 1 removes the line.
  setDraftQuantity(lines, 1, lines[1].quantity - 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].variantId, QStringLiteral("v-1"));
  setDraftQuantity(lines, 0, 12);
  EXPECT_EQ(lines[0].quantity, 12) << "no upper bound";

  // A product already drafted gets one more; a new one goes last at its price, without an override.
  addDraftProduct(lines, quoteItemOf("v-1", "1500.00"));
  // The first product matches the line v-1 and raises it from 12 to 13; the second matches nothing
  // and is appended with a quantity of 1.
  addDraftProduct(lines, quoteItemOf("v-9", "80.00"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].quantity, 13);
  EXPECT_EQ(lines[1].variantId, QStringLiteral("v-9"));
  EXPECT_EQ(lines[1].quantity, 1);
  EXPECT_FALSE(lines[1].priceOverride.has_value());
  const Json sent = editBody(quotation, lines, kNow).toJson()["lines"];
  // Without an override the added line is sent with no price, even though the draft was built from
  // an item with one.
  EXPECT_EQ(sent[1], (Json{{"variantId", "v-9"}, {"quantity", 1}}));

  // The later line is removed first, so index 0 still names the line v-1 in the next call. A
  // quantity below 0 removes a line just as 0 does.
  setDraftQuantity(lines, 1, 0);
  setDraftQuantity(lines, 0, -3);
  EXPECT_TRUE(lines.empty());
}

// One table ties the label, the tone and the permitted actions of a status together. An expired
// quotation can still be edited and sold but no longer cancelled, and a sold or cancelled one
// offers nothing. ARCHIVED shows the same as CANCELLED.
TEST(QuotationStatusRules, LabelsTonesAndWhatEachStatusOffers) {
  struct Case {
    const char* json;
    QuotationStatusLabel label;
    QuotationActions actions;
  };
  const Case cases[] = {
      {"OPEN", {QStringLiteral("Open"), Tone::info}, {.cancel = true, .edit = true, .sell = true}},
      {"EXPIRED", {QStringLiteral("Expired"), Tone::warn}, {.edit = true, .sell = true}},
      {"CONVERTED", {QStringLiteral("Sold"), Tone::good}, {}},
      {"CANCELLED", {QStringLiteral("Cancelled"), Tone::neutral}, {}},
      {"ARCHIVED", {QStringLiteral("Cancelled"), Tone::neutral}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const api::QuotationStatus status = api::QuotationStatus::fromJson(QString::fromLatin1(c.json));
    EXPECT_EQ(quotationStatus(kEn, status), c.label);
    EXPECT_EQ(quotationActions(status), c.actions);
    // The sell action and the sellable check have to agree, or a screen could offer a sale that is
    // then refused.
    EXPECT_EQ(sellable(status), c.actions.sell);
  }
}

// A new search or status changes which quotations are listed, so both go back to page 1; changing
// the page keeps both.
TEST(QuotationsListRules, FilterChangesAndQueries) {
  QuotationsFilter filter = withPage(QuotationsFilter{}, 3);
  // The filter was on page 3 and returns to page 1, with the spaces around the search removed.
  filter = withSearch(filter, QStringLiteral("  Q-10 "));
  EXPECT_EQ(filter, (QuotationsFilter{.page = 1, .q = QStringLiteral("Q-10"), .status = std::nullopt}));
  filter = withStatus(withPage(filter, 2), api::QuotationStatus::converted);
  EXPECT_EQ(filter.page, 1);
  filter = withPage(filter, 4);
  EXPECT_EQ(filter.q, QStringLiteral("Q-10")) << "a page keeps the search";
  EXPECT_EQ(filter.status, std::optional<int>(api::QuotationStatus::converted));

  const api::AppPosQuotationListQuery query = listQuery(filter);
  EXPECT_EQ(query.page, 4);
  EXPECT_EQ(query.q, std::optional<QString>(QStringLiteral("Q-10")));
  // The filter holds the status as a plain number, which listQuery turns back into the service's
  // status type.
  EXPECT_EQ(query.status->member(), api::QuotationStatus::converted);
  // An empty search and no status leave their parameters out of the query altogether, so the
  // service does not get a blank filter.
  const api::AppPosQuotationListQuery all = listQuery(withStatus(withSearch(filter, QString()), std::nullopt));
  EXPECT_FALSE(all.q.has_value());
  EXPECT_FALSE(all.status.has_value());
}

// Compares the labels as an ordered list, which checks the order of the rows and, just as much,
// which rows are missing.
TEST(QuotationDetailRules, WhatTheDetailAndARowShow) {
  struct Case {
    const char* name;
    Json quotation;
    QString subtitle;
    std::vector<QString> labels;
    bool expired;
  };
  const std::vector<QString> plain{QStringLiteral("Prices held until"), QStringLiteral("Subtotal"),
                                   QStringLiteral("Total"), QStringLiteral("Made by")};
  // Rows without content are left out: a discount or VAT of "0.00" and an empty note give no row.
  // The subtitle joins name and phone with a dot, uses the phone alone when there is no name, and
  // falls back to the walk-in text when there is neither.
  const Case cases[] = {
      {"a walk-in with zero discount and VAT and an empty note", Json{{"note", ""}}, QStringLiteral("Walk-in customer"),
       plain, false},
      {"an expired one with a customer, discount, VAT and a note",
       Json{{"status", "EXPIRED"},
            {"customerName", "Nasrin"},
            {"phone", "01711-000000"},
            {"discountTotal", "150.00"},
            {"taxTotal", "12.50"},
            {"note", "Call first"}},
       QStringLiteral("Nasrin \u00b7 01711-000000"),
       {QStringLiteral("Prices held until"), QStringLiteral("Subtotal"), QStringLiteral("Discount"),
        QStringLiteral("VAT"), QStringLiteral("Total"), QStringLiteral("Made by"),
        QStringLiteral("Note for the customer (optional)")},
       true},
      {"a sold one names its sale",
       Json{{"status", "CONVERTED"}, {"orderNumber", "R-2001"}, {"phone", "01711"}},
       QStringLiteral("01711"),
       {QStringLiteral("Sold"), QStringLiteral("Prices held until"), QStringLiteral("Subtotal"),
        QStringLiteral("Total"), QStringLiteral("Made by")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::QuotationDto quotation = test::quotation(c.quotation);
    const QuotationDetailView view = quotationDetailView(kEn, quotation);
    EXPECT_EQ(view.subtitle, c.subtitle);
    std::vector<QString> labels;
    for (const QuotationInfoLine& line : view.info) labels.push_back(line.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(view.expired.has_value(), c.expired);
    if (c.expired) {
      EXPECT_EQ(*view.expired, QStringLiteral("It expired on 22 Dec 2026: priced at today\u2019s prices."));
    }
  }
  // With a discount and no VAT the rows are held until, subtotal, discount and total, so index 2
  // is the discount, shown with a minus sign, and index 3 is the emphasised total.
  const QuotationDetailView view = quotationDetailView(kEn, test::quotation({{"discountTotal", "150.00"}}));
  EXPECT_EQ(view.info[2].value.left(2), QStringLiteral("\u2212 "));
  EXPECT_TRUE(view.info[3].emphasised);
  // The variant label comes before the SKU when a line has one, as only the scarf does.
  EXPECT_EQ(view.lines[1].sub, QStringLiteral("Blue \u00b7 SKU-v-2"));
  EXPECT_EQ(view.lines[0].quantityPrice.left(4), QStringLiteral("2 \u00d7 "));

  const QuotationRowView row = quotationRowView(kEn, test::quotation());
  EXPECT_EQ(row.customer, QStringLiteral("Walk-in customer"));
  EXPECT_FALSE(row.phone.has_value());
  EXPECT_EQ(row.until, QStringLiteral("until 22 Dec 2026"));
  // The creation time 04:30Z is shown on the shop clock, six hours ahead.
  EXPECT_EQ(row.createdAt, QStringLiteral("15/12/2026, 10:30"));
}

// Messages from the service take precedence and are joined with a space. Without any, the kind of
// problem decides: a lost connection and a time-out read the same, and a server error gets the
// general text.
TEST(QuotationCancelFailure, ServerMessagesJoinedElseWhatWentWrong) {
  struct Case {
    const char* name;
    ApiProblem problem;
    QString want;
  };
  const Case cases[] = {
      {"the service's messages",
       ApiProblem(ApiProblemKind::conflict, {.status = 409, .messages = {"Already sold.", "Refresh."}}),
       QStringLiteral("Already sold. Refresh.")},
      {"no connection", ApiProblem(ApiProblemKind::network), QStringLiteral("No connection to the server.")},
      {"a time-out", ApiProblem(ApiProblemKind::timeout), QStringLiteral("No connection to the server.")},
      {"a server error without messages", ApiProblem(ApiProblemKind::server, {.status = 500}),
       QStringLiteral("Something went wrong.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cancelFailureText(kEn, c.problem), c.want);
  }
}

// The search text and the match are separate steps: a phone or name finds candidates, but only an
// equal id makes one of them the quotation's customer.
TEST(QuotationCustomerLookup, SearchesByPhoneElseNameAndTakesOnlyTheSameId) {
  EXPECT_EQ(customerSearchText(test::quotation({{"customerName", "Nasrin"}, {"phone", "01711"}})), "01711");
  EXPECT_EQ(customerSearchText(test::quotation({{"customerName", "Nasrin"}})), "Nasrin");
  // With neither phone nor name there is nothing to search for, which an empty text expresses.
  EXPECT_EQ(customerSearchText(test::quotation()), "");
  api::CounterCustomerDto other;
  other.id = QStringLiteral("c-2");
  api::CounterCustomerDto same;
  same.id = QStringLiteral("c-1");
  const api::QuotationDto quotation = test::quotation({{"customerId", "c-1"}});
  // The candidate with the other id stands first, so taking the first result would fail here.
  EXPECT_EQ(matchingCustomer(quotation, {other, same})->id, QStringLiteral("c-1"));
  EXPECT_FALSE(matchingCustomer(quotation, {other}).has_value());
  // A quotation without a customer id matches nobody, even when the list has just one candidate.
  EXPECT_FALSE(matchingCustomer(test::quotation(), {same}).has_value());
}

}  // namespace
}  // namespace ivrelt
