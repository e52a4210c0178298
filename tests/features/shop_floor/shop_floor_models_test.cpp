// The shop floor's rules by table: the reports' window, export names, cards, labels, bars and
// currency; the overview's cards and rows; the counter settings' number inputs, choices and the
// change body the form sends.
#include <gtest/gtest.h>

#include "core/form/form_draft.h"
#include "core/format/dates.h"
#include "core/ui/charts/chart_geometry.h"
#include "features/pos/public/pos_context.h"
#include "features/shop_floor/model/shop_overview.h"
#include "features/shop_floor/model/shop_reports.h"
#include "features/shop_floor/model/shop_settings.h"
#include "shop_floor_fixtures.h"

namespace ivrelt {
namespace {

const PosStrings kEn(QStringLiteral("en"));

// Overrides pass through the fixture unchanged, so a null reaches fromJson as an explicit null
// rather than as a missing key.
api::SalesReportDto salesOf(Json extra = Json::object()) {
  return api::SalesReportDto::fromJson(test::shopSalesReportJson(3, std::move(extra)));
}

TEST(ShopReports, TheDefaultRangeAsksForThisMonthOfCounterSales) {
  const SalesReportKey key = initialSalesReportKey(QDate(2026, 12, 14));
  EXPECT_TRUE(key.channel == api::ShopReportChannel::pos);
  // Both ends are whole days and the last one counts, so on 14 December the range is the 1st to
  // the 14th, fourteen days.
  EXPECT_EQ(key.range, (DayRange{QDate(2026, 12, 1), QDate(2026, 12, 14)}));
  const ReportWindow window = reportWindow(key.range);
  // Days begin at midnight six hours ahead of UTC, so 1 December starts at 18:00 UTC on 30
  // November. The end is the start of the day after the last one, which keeps all of the 14th
  // inside the window.
  EXPECT_EQ(window.from.toIso8601(), QStringLiteral("2026-11-30T18:00:00.000Z"));
  EXPECT_EQ(window.to.toIso8601(), QStringLiteral("2026-12-14T18:00:00.000Z"));
  // The family tells keys apart by both parts.
  SalesReportKey all = key;
  // Only the channel changes here while the range stays the same, so equality or a hash that
  // looked at the range alone would fail.
  all.channel = api::ShopReportChannel::all;
  EXPECT_FALSE(all == key);
  EXPECT_NE(qHash(all), qHash(key));
}

TEST(ShopReports, EachExportIsNamedAfterItsKind) {
  using K = api::ShopReportExport;
  // The names are spelled out rather than derived, because deadStock becomes "dead-stock" with a
  // hyphen. A new export kind needs its own row, since nothing here walks the enum.
  const std::pair<K, const char*> cases[] = {
      {K::days, "shop-days.csv"},           {K::hours, "shop-hours.csv"},
      {K::tenders, "shop-tenders.csv"},     {K::cashiers, "shop-cashiers.csv"},
      {K::registers, "shop-registers.csv"}, {K::categories, "shop-categories.csv"},
      {K::products, "shop-products.csv"},   {K::expenses, "shop-expenses.csv"},
      {K::reorder, "shop-reorder.csv"},     {K::deadStock, "shop-dead-stock.csv"}};
  for (const auto& [kind, name] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(reportExportFileName(kind), QString::fromLatin1(name));
  }
}

TEST(ShopReports, SalesCardsShowMissingFiguresAsDashes) {
  struct Case {
    const char* name;
    Json extra;
    QString grossProfit;
    std::optional<QString> marginHint;
    QString netProfit;
  };
  // Each `extra` lists changes to the standard report, and a null stands for a figure to remove.
  // The margin is rounded to one decimal, so 28.07 reads 28.1 and 12.34 reads 12.3, and a whole 7
  // still reads 7.0.
  const Case cases[] = {
      {"all present, margin rounded to one place", Json::object(), QStringLiteral("৳4,000.00"),
       QStringLiteral("28.1% margin"), QStringLiteral("৳2,800.00")},
      {"a whole margin keeps its decimal", Json{{"marginPercent", 7}}, QStringLiteral("৳4,000.00"),
       QStringLiteral("7.0% margin"), QStringLiteral("৳2,800.00")},
      {"12.34 reads 12.3", Json{{"marginPercent", 12.34}}, QStringLiteral("৳4,000.00"), QStringLiteral("12.3% margin"),
       QStringLiteral("৳2,800.00")},
      {"no profit figures", Json{{"grossProfit", nullptr}, {"marginPercent", nullptr}, {"netProfit", nullptr}},
       QStringLiteral("\u2014"), std::nullopt, QStringLiteral("\u2014")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json json = test::shopSalesReportJson();
    // Erases null keys instead of going through salesOf, so the DTO is decoded from an answer that
    // lacks the figures altogether.
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) {
      if (it.value().is_null())
        json.erase(it.key());
      else
        json[it.key()] = it.value();
    }
    const std::vector<ReportCard> cards = salesCards(kEn, api::SalesReportDto::fromJson(json), QStringLiteral("BDT"));
    // The checks below index the cards by position, so the count must hold first. Moving or adding
    // a card means updating these indexes.
    ASSERT_EQ(cards.size(), 8u);
    EXPECT_EQ(cards[0].hint, QStringLiteral("12 sales"));
    EXPECT_EQ(cards[1].value, c.grossProfit);
    EXPECT_EQ(cards[1].hint, c.marginHint);
    EXPECT_EQ(cards[3].value, c.netProfit);
    EXPECT_EQ(cards[5].labelKey, std::string_view("sf.rep.discounts"));
  }
  // The standard report has 0 uncosted lines and gets no note at all, rather than a note that says
  // 0.
  EXPECT_EQ(uncostedNote(kEn, salesOf()), std::nullopt);
  EXPECT_EQ(uncostedNote(kEn, salesOf({{"uncostedLines", 3}})),
            QStringLiteral("3 lines had no cost price and are left out of profit."));
}

// The order of precedence is the report's own currency, then the counter's, then BDT. INR in a
// report therefore beats a USD page, and a null context, where no counter is known, gives BDT.
TEST(ShopReports, CurrencyFallsBackToTheCounterThenBdt) {
  PosContext usd;
  usd.store.currency = QStringLiteral("USD");
  EXPECT_EQ(reportPageCurrency(nullptr), QStringLiteral("BDT"));
  EXPECT_EQ(reportPageCurrency(&usd), QStringLiteral("USD"));
  EXPECT_EQ(salesCurrency(salesOf({{"currency", ""}}), reportPageCurrency(&usd)), QStringLiteral("USD"));
  EXPECT_EQ(salesCurrency(salesOf({{"currency", ""}}), reportPageCurrency(nullptr)), QStringLiteral("BDT"));
  EXPECT_EQ(salesCurrency(salesOf({{"currency", "INR"}}), QStringLiteral("USD")), QStringLiteral("INR"));
}

TEST(ShopReports, BreakdownRowsFollowTheirPanel) {
  // The row builders take the decoded report, and topProductRoute takes it again with a row id to
  // find the product behind that row. Ids therefore only make sense together with the report the
  // rows were built from.
  const api::SalesReportDto report = salesOf();
  // A tender through its text, a code without one as its key.
  const std::vector<TableRow> tenders = breakdownRows(kEn, report, Breakdown::tenders, QStringLiteral("BDT"));
  ASSERT_EQ(tenders.size(), 2u);
  EXPECT_EQ(tenders[0].cells[0].text, QStringLiteral("Cash"));
  // ZAP has no text of its own, so the lookup key "tender.ZAP" shows in its place and the row is
  // still there to read.
  EXPECT_EQ(tenders[1].cells[0].text, QStringLiteral("tender.ZAP"));
  EXPECT_EQ(tenders[0].cells[1].text, QStringLiteral("9"));
  EXPECT_TRUE(tenders[0].cells[2].strong);
  // Expenses have no count column: name and amount only.
  const std::vector<TableRow> expenses = breakdownRows(kEn, report, Breakdown::expenses, QStringLiteral("BDT"));
  ASSERT_EQ(expenses.size(), 1u);
  EXPECT_EQ(expenses[0].cells.size(), 2u);
  EXPECT_EQ(expenses[0].cells[1].text, QStringLiteral("৳1,200.00"));
  EXPECT_EQ(breakdownLayout(Breakdown::expenses).countKey, nullptr);
  // A product row opens its page only with an id.
  const std::vector<TableRow> top = topProductRows(report, QStringLiteral("BDT"));
  ASSERT_EQ(top.size(), 2u);
  // Loose tea was sent without a profit, which reads as a dash rather than as zero.
  EXPECT_EQ(top[1].cells[3].text, QStringLiteral("\u2014"));
  EXPECT_EQ(topProductRoute(report, top[0].id), QStringLiteral("/products/p-1"));
  EXPECT_EQ(topProductRoute(report, top[1].id), std::nullopt);
  // There are only two rows, so an id that belongs to none of them gives no route instead of
  // reading past the list.
  EXPECT_EQ(topProductRoute(report, QStringLiteral("9")), std::nullopt);
}

TEST(ShopReports, BarsReadTheirAmounts) {
  // Amounts arrive as text. Blanks around a number are ignored, text that is not a number draws as
  // 0 so the bar keeps its place, and a negative amount stays negative.
  const std::vector<api::ReportPointDto> points{
      api::ReportPointDto::fromJson(test::reportPointJson("a", "1 Dec", " 12.50 ")),
      api::ReportPointDto::fromJson(test::reportPointJson("b", "2 Dec", "n/a")),
      api::ReportPointDto::fromJson(test::reportPointJson("c", "3 Dec", "-4.00"))};
  const std::vector<ChartBar> bars = reportBars(points);
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_DOUBLE_EQ(bars[0].value, 12.5);
  EXPECT_DOUBLE_EQ(bars[1].value, 0);
  EXPECT_DOUBLE_EQ(bars[2].value, -4);
  EXPECT_EQ(bars[0].label, QStringLiteral("1 Dec"));
}

TEST(ShopReports, ReportBarsThinAndLabelByTheirCount) {
  struct Case {
    std::size_t points;
    int width;
    int step;
    std::vector<int> firstLabels;
    int lastLabel;
  };
  // The bar width drops from 14 to 6 between 40 and 41 points. The steps match the count divided
  // by 12 and rounded up: 31 points give 3, and 366 give 30.5, so 31. Labels sit on multiples of
  // the step, so the last one need not be the last bar: with 366 points it is 31 * 11 = 341.
  const Case cases[] = {
      {7, 14, 1, {0, 1, 2}, 6},       {12, 14, 1, {0, 1, 2}, 11}, {24, 14, 2, {0, 2, 4}, 22},
      {31, 14, 3, {0, 3, 6}, 30},     {40, 14, 4, {0, 4, 8}, 36}, {41, 6, 4, {0, 4, 8}, 40},
      {366, 6, 31, {0, 31, 62}, 341},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    EXPECT_EQ(reportBarWidth(c.points), c.width);
    EXPECT_EQ(reportLabelStep(c.points), c.step);
    const std::vector<int> labels = reportLabelledPositions(c.points);
    // The comparison below copies the first three labels, so a shorter list must stop the test
    // before it reads past the end.
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(std::vector<int>(labels.begin(), labels.begin() + 3), c.firstLabels);
    EXPECT_EQ(labels.back(), c.lastLabel);
  }
  // An empty chart still gets a step of 1, so stepping through positions always moves on.
  EXPECT_EQ(reportLabelStep(0), 1);
  // The step is capped: 100000 divided by 12 would give 8334, but the result stops at 1024.
  EXPECT_EQ(reportLabelStep(100000), 1024);
}

TEST(ShopReports, ShelfAndAgeTexts) {
  const api::StockReportDto stock = api::StockReportDto::fromJson(test::stockReportJson());
  // The middle dot appears only when the row has a label, so Soap stands without a trailing
  // separator.
  EXPECT_EQ(stockItemText(stock.reorder[0]), QStringLiteral("Kurta \u00B7 Red / M"));
  EXPECT_EQ(stockItemText(stock.reorder[1]), QStringLiteral("Soap"));
  const std::vector<TableRow> reorder = reorderRows(stock);
  EXPECT_EQ(reorder[0].cells[2].text, QStringLiteral("5"));
  EXPECT_EQ(reorder[1].cells[2].text, QStringLiteral("\u2014"));
  EXPECT_EQ(reorder[0].cells[1].tone, Tone::warn);
  const std::vector<TableRow> dead = deadStockRows(kEn, stock, QStringLiteral("BDT"));
  // The expected date goes through the same shortDate formatter, so this checks which instant is
  // shown and leaves the date's format to that function.
  EXPECT_EQ(dead[0].cells[2].text, shortDate(*Instant::parseIso8601(u"2026-09-01T06:00:00.000Z")));
  EXPECT_EQ(dead[0].cells[3].text, QStringLiteral("৳1,800.00"));
  // A missing last sale has a word of its own, while the missing cost beside it is a dash.
  EXPECT_EQ(dead[1].cells[2].text, QStringLiteral("Never"));
  EXPECT_EQ(dead[1].cells[3].text, QStringLiteral("\u2014"));
  const std::vector<ReportCard> cards = stockCards(kEn, stock, QStringLiteral("BDT"));
  EXPECT_EQ(cards[3].value, QStringLiteral("120"));
  EXPECT_EQ(cards[3].hint, QStringLiteral("4 without a cost price"));
  // The fixture takes no overrides, so the copy is changed directly. With 0 uncosted the hint
  // disappears instead of reading "0 without a cost price".
  Json noneUncosted = test::stockReportJson();
  noneUncosted["uncosted"] = 0;
  EXPECT_EQ(stockCards(kEn, api::StockReportDto::fromJson(noneUncosted), QStringLiteral("BDT"))[3].hint, std::nullopt);

  struct Bucket {
    const char* bucket;
    const char* label;
  };
  // Only the exact text "90+" becomes "Over 90 days". Other buckets get " days" appended
  // untouched, so "90+ " with its trailing blank ends up with two blanks before the word.
  for (const Bucket& b : {Bucket{"90+", "Over 90 days"}, Bucket{"31-90", "31-90 days"}, Bucket{"90", "90 days"},
                          Bucket{"90+ ", "90+  days"}}) {
    SCOPED_TRACE(b.bucket);
    EXPECT_EQ(agingBucketLabel(kEn, QString::fromLatin1(b.bucket)), QString::fromLatin1(b.label));
  }
  const api::LotsReportDto age = api::LotsReportDto::fromJson(test::stockAgeJson());
  EXPECT_EQ(agingCards(kEn, age, QStringLiteral("BDT"))[2].hint, QStringLiteral("40 units"));
  // Row ids here are positions in the list, so "0" is the first entry. The route takes its product
  // id (p-9), not its variant id (v-9).
  EXPECT_EQ(oldestRoute(age, QStringLiteral("0")), QStringLiteral("/products/p-9"));
  EXPECT_EQ(uncostedRoute(age, QStringLiteral("0")), QStringLiteral("/products/p-7"));
}

TEST(ShopOverview, CardsAndRowsFromOneAnswer) {
  const api::ShopOverviewDto overview = api::ShopOverviewDto::fromJson(test::shopOverviewJson());
  const std::array<OverviewCard, 4> today = overviewTodayCards(kEn, overview);
  EXPECT_EQ(today[2].value, QStringLiteral("৳5,200.00"));
  EXPECT_EQ(today[2].hint, std::nullopt);
  EXPECT_EQ(today[2].route, QStringLiteral("/shop/reports"));
  // The 2 is the number of open shifts in the answer and the 3 is its register count.
  EXPECT_EQ(today[3].hint, QStringLiteral("2 of 3 registers open"));
  // The fixture keeps the null, so the DTO decodes an explicit null. The profit card then shows a
  // dash and gains a hint that explains it, where a known profit has no hint.
  const api::ShopOverviewDto noProfit =
      api::ShopOverviewDto::fromJson(test::shopOverviewJson({{"todayProfit", nullptr}}));
  EXPECT_EQ(overviewTodayCards(kEn, noProfit)[2].value, QStringLiteral("\u2014"));
  EXPECT_EQ(overviewTodayCards(kEn, noProfit)[2].hint, QStringLiteral("No sold item had a cost price"));
  const std::array<OverviewCard, 4> standing = overviewStandingCards(kEn, overview);
  // Order matters, since each route is compared with the card at the same position.
  const char* routes[] = {"/pos/stock", "/pos/dues", "/shop/suppliers", "/shop/purchases"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(standing[i].route, QString::fromLatin1(routes[i]));
  EXPECT_EQ(standing[1].hint, QStringLiteral("9 customers"));

  const std::vector<TableRow> recent = overviewRecentRows(kEn, overview);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].id, QStringLiteral("sale-1"));
  // Times are shown six hours ahead of UTC, so 05:30 UTC reads 11:30.
  EXPECT_EQ(recent[0].cells[1].text, QStringLiteral("14/12/2026, 11:30"));
  EXPECT_EQ(recent[1].cells[2].text, QStringLiteral("Walk-in"));
  // Each sale in its own currency.
  EXPECT_EQ(recent[1].cells[3].text, QStringLiteral("$40.00"));
  const std::vector<TableRow> shifts = overviewShiftRows(overview);
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_EQ(shifts[0].cells[0].sub, QStringLiteral("Rahim \u00B7 14/12/2026, 09:00"));
  // The first shift has an expected cash figure and shows it. The second was sent without one, so
  // its opening float of 2000 is shown instead.
  EXPECT_EQ(shifts[0].cells[1].text, QStringLiteral("৳8,450.00"));
  EXPECT_EQ(shifts[1].cells[1].text, QStringLiteral("৳2,000.00"));
  // Text that does not parse as a time is shown as it came, so a malformed value neither blanks
  // the cell nor fails.
  EXPECT_EQ(overviewWhen(QStringLiteral("yesterday")), QStringLiteral("yesterday"));
}

TEST(ShopSettings, ClampIntKeepsWholeNumbersWithinTheLimit) {
  struct Case {
    const char* name;
    QString text;
    int max;
    int want;
  };
  // Input that is not a whole number gives 0, and so does a negative; "2.5" is not cut down to 2.
  // The long run of digits is too big for a 32-bit int yet still gives the limit of 90, so
  // overflow counts as "too high" and not as unreadable.
  const Case cases[] = {
      {"above the cap", QStringLiteral("150"), 100, 100},
      {"above the margin", QStringLiteral("95"), 90, 90},
      {"within", QStringLiteral(" 12 "), 100, 12},
      {"empty", QString(), 100, 0},
      {"negative", QStringLiteral("-5"), 100, 0},
      {"a fraction", QStringLiteral("2.5"), 100, 0},
      {"letters", QStringLiteral("ten"), 100, 0},
      {"Bengali digits", QStringLiteral("১০"), 100, 10},
      {"a long run of digits", QStringLiteral("99999999999999"), 90, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clampInt(c.text, c.max), c.want);
  }
  // What a percent input keeps of a keystroke.
  EXPECT_EQ(percentInputText(QStringLiteral("১২a-3"), 3), QStringLiteral("123"));
  EXPECT_EQ(percentInputText(QStringLiteral("1234"), 2), QStringLiteral("12"));
  // A fraction is cut, not rounded: 12.75 shows as 12, not 13.
  EXPECT_EQ(percentText(Json(12.75)), QStringLiteral("12"));
}

TEST(ShopSettings, TheChangeSendsTheTwelveKeysInOrder) {
  struct Case {
    const char* name;
    Json settings;
    std::function<void(FormDraft&)> edit;
    Json want;
  };
  // What the untouched fixture must produce. The footer and editItemOnAdd were not sent, so they
  // go out as an empty text and false, while businessType and serviceChargePercent are dropped.
  const Json base{{"receiptPaper", 80},       {"receiptHeader", "Trade licence 1234"},
                  {"receiptFooter", ""},      {"receiptLogo", false},
                  {"receiptBarcode", true},   {"cashierDiscountCap", 10},
                  {"sellBeyondStock", false}, {"requireSaleCustomer", false},
                  {"editItemOnAdd", false},   {"targetMarginPct", 20},
                  {"priceRoundTo", 10},       {"defaultLocationId", "loc-2"}};
  // Unlike the fixture's overrides, a null here is kept as a value, because the body has to say
  // null outright to choose the main location.
  const auto with = [&base](Json changes) {
    Json out = base;
    for (auto it = changes.begin(); it != changes.end(); ++it) out[it.key()] = it.value();
    return out;
  };
  // Each case pairs the settings as loaded with an edit and the body it should give. Values the
  // form does not offer, such as paper 76 or rounding 5, must survive a save that never touched
  // them, and so must a cap of 12.5. The last case loads settings without a location and still
  // expects an explicit null.
  const Case cases[] = {
      {"as loaded", test::shopSettingsJson(), [](FormDraft&) {}, base},
      {"a header of blanks goes as empty", test::shopSettingsJson(),
       [](FormDraft& d) { d.setText(QStringLiteral("receiptHeader"), QStringLiteral("   ")); },
       with({{"receiptHeader", ""}})},
      {"a header keeps its trailing blanks", test::shopSettingsJson(),
       [](FormDraft& d) { d.setText(QStringLiteral("receiptHeader"), QStringLiteral("VAT 99  ")); },
       with({{"receiptHeader", "VAT 99  "}})},
      {"the main location is an explicit null", test::shopSettingsJson(),
       [](FormDraft& d) { d.set(QStringLiteral("defaultLocationId"), Json(nullptr)); },
       with({{"defaultLocationId", nullptr}})},
      {"an unknown paper and rounding go back as sent",
       test::shopSettingsJson({{"receiptPaper", 76}, {"priceRoundTo", 5}}), [](FormDraft&) {},
       with({{"receiptPaper", 76}, {"priceRoundTo", 5}})},
      {"a fractional cap goes back unless edited", test::shopSettingsJson({{"cashierDiscountCap", 12.5}}),
       [](FormDraft&) {}, with({{"cashierDiscountCap", 12.5}})},
      {"without editItemOnAdd and location", test::shopSettingsJson({{"defaultLocationId", nullptr}}),
       [](FormDraft& d) { d.setFlag(QStringLiteral("receiptLogo"), true); },
       with({{"receiptLogo", true}, {"defaultLocationId", nullptr}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormDraft draft;
    // The fields must be loaded before the edit runs, so that the edit changes a loaded value and
    // is not overwritten by it.
    addShopSettingsFields(draft, api::ShopSettingsDto::fromJson(c.settings));
    c.edit(draft);
    const Json body = shopSettingsBody(draft);
    // Comparing the written text is stricter than comparing values: a cap sent as 10.0 instead of
    // 10, or a null key left out, would fail.
    EXPECT_EQ(body.dump(), c.want.dump());
    // What the update model writes is the same twelve keys in the same order, nulls included.
    EXPECT_EQ(api::UpdateShopSettingsDto::fromJson(body).toJson().dump(), c.want.dump());
  }
}

TEST(ShopSettings, UnsavedMeansDifferentFromWhatWasLoaded) {
  FormDraft draft;
  addShopSettingsFields(draft, api::ShopSettingsDto::fromJson(test::shopSettingsJson()));
  EXPECT_FALSE(draft.dirty());
  draft.set(QStringLiteral("cashierDiscountCap"), Json(clampInt(QStringLiteral("15"), kDiscountCapMax)));
  EXPECT_TRUE(draft.dirty());
  // The draft compares with the loaded value and does not remember that it was touched, so going
  // from 10 to 15 and back to 10 is clean again. This also needs the clamped int to compare equal
  // to the number that was loaded.
  draft.set(QStringLiteral("cashierDiscountCap"), Json(clampInt(QStringLiteral("10"), kDiscountCapMax)));
  EXPECT_FALSE(draft.dirty());
  // Blanks typed into an empty footer are no change.
  draft.setText(QStringLiteral("receiptFooter"), QStringLiteral("  "));
  EXPECT_FALSE(draft.dirty());
}

TEST(ShopSettings, ChoicesInTheirOrder) {
  std::vector<int> papers;
  for (const SettingsChoice& c : paperChoices()) papers.push_back(c.value);
  // The order is part of the check, as the form lists the choices in the order they are returned.
  EXPECT_EQ(papers, (std::vector<int>{80, 58, 0}));
  QStringList rounding;
  for (const SettingsChoice& c : roundingChoices()) rounding << roundingLabel(kEn, c);
  EXPECT_EQ(rounding, (QStringList{QStringLiteral("The nearest taka"), QStringLiteral("৳10"), QStringLiteral("৳50"),
                                   QStringLiteral("৳100")}));
  // A stored number is read back even when it is not among the choices, as 76 is not. Only a value
  // that is no number, here null, gives nothing.
  EXPECT_EQ(choiceValue(Json(76)), 76);
  EXPECT_EQ(choiceValue(Json(nullptr)), std::nullopt);

  const std::vector<api::LocationDto> locations = [] {
    std::vector<api::LocationDto> out;
    for (const Json& l : test::locationsJson()) out.push_back(api::LocationDto::fromJson(l));
    return out;
  }();
  // A null list, meaning no locations are at hand, still offers the main location, so the input is
  // never empty.
  EXPECT_EQ(locationChoices(kEn, nullptr), (std::vector<LocationChoice>{{QStringLiteral("The main location"), {}}}));
  // The main location comes first with an empty value, then the active locations under their ids.
  // "Old godown" is inactive and left out, while loc-1 is listed by name even though it is the
  // default.
  EXPECT_EQ(locationChoices(kEn, &locations),
            (std::vector<LocationChoice>{{QStringLiteral("The main location"), {}},
                                         {QStringLiteral("Shop floor"), QStringLiteral("loc-1")},
                                         {QStringLiteral("Store room"), QStringLiteral("loc-2")}}));
}

}  // namespace
}  // namespace ivrelt
