// The purchase order page's rules: the actions each status allows, the money panel, a line's
// value and warn colour, the details and the payment method's label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/purchases/model/purchase_detail.h"
#include "purchases_fixtures.h"

namespace ivrelt {
namespace {

// Checks the functions behind the purchase order page by comparing texts and table cells. Fixture
// JSON is parsed into the api types, goes through a function such as purchaseActions, moneyRows or
// purchaseItemRow, and a helper flattens actions and label rows into text, so one comparison
// covers both content and order. Where a rule has several cases they sit in a table, and
// SCOPED_TRACE names the row that failed. The tests share no state, so they can run in any order.
std::vector<api::PurchaseItemDto> poItems(const Json& items) {
  std::vector<api::PurchaseItemDto> out;
  for (const Json& item : items) out.push_back(api::PurchaseItemDto::fromJson(item));
  return out;
}

std::string actionsText(const PurchaseActions& a) {
  std::string out;
  // The order of this array fixes the order of the words in the expected strings. Each name ends
  // in a blank, so a wanted text needs its trailing blank too, as in "edit place cancel ".
  const std::pair<bool, const char*> parts[] = {{a.edit, "edit "},          {a.place, "place "},
                                                {a.receive, "receive "},    {a.reviewPrices, "review "},
                                                {a.returnGoods, "return "}, {a.cancel, "cancel "}};
  for (const auto& [on, name] : parts)
    if (on) out += name;
  return out;
}

TEST(PurchaseDetailTest, EachStatusOffersItsActionsAndNoneWithoutThePermission) {
  // Of 8 units ordered, these lists have 0, 6 (5 + 1) and 8 received. The received totals in the
  // table match them at 100 a unit: 600 for part, 800 for all.
  const Json nothing = Json::array({test::poItemJson("a", 5, 0), test::poItemJson("b", 3, 0)});
  const Json part = Json::array({test::poItemJson("a", 5, 5), test::poItemJson("b", 3, 1)});
  const Json all = Json::array({test::poItemJson("a", 5, 5), test::poItemJson("b", 3, 3)});
  const Json allBack = Json::array({test::poItemJson("a", 5, 5, 5), test::poItemJson("b", 3, 3, 3)});
  struct Case {
    const char* name;
    const char* status;
    Json items;
    const char* received;
    const char* want;
  };
  // Three inputs decide together. Receive needs units still to come, review needs a received total
  // above zero, so "0.00" removes it, and return needs a PARTIAL or RECEIVED status plus units not
  // yet sent back. Cancel goes once anything has arrived. A cancelled or unknown status offers
  // nothing, whatever the lines say.
  const Case cases[] = {
      {"draft", "DRAFT", nothing, "0", "edit place cancel "},
      {"ordered, nothing arrived", "ORDERED", nothing, "0", "receive cancel "},
      {"ordered, one unit arrived", "ORDERED", part, "600", "receive review "},
      {"ordered, all arrived", "ORDERED", all, "800", "review "},
      {"partial", "PARTIAL", part, "600", "receive review return "},
      {"partial, all returned", "PARTIAL", Json::array({test::poItemJson("a", 5, 2, 2)}), "200", "receive review "},
      {"received", "RECEIVED", all, "800", "review return "},
      {"received, all returned", "RECEIVED", allBack, "800", "review "},
      {"received for nothing", "RECEIVED", all, "0.00", "return "},
      {"cancelled", "CANCELLED", nothing, "0", ""},
      {"cancelled with goods", "CANCELLED", part, "600", ""},
      {"unknown, nothing arrived", "", nothing, "0", ""},
      {"unknown, part arrived", "", part, "600", ""},
      {"unknown, all arrived", "", all, "800", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<api::PurchaseItemDto> items = poItems(c.items);
    EXPECT_EQ(actionsText(purchaseActions(QString::fromLatin1(c.status), items, QString::fromLatin1(c.received), true)),
              c.want);
    // The same inputs with the last argument false must give no action at all, so the permission
    // outweighs every status in the table.
    EXPECT_EQ(
        actionsText(purchaseActions(QString::fromLatin1(c.status), items, QString::fromLatin1(c.received), false)), "");
  }
}

QStringList rowsText(const std::vector<PurchaseMoneyRow>& rows) {
  QStringList out;
  // A trailing "!" stands for a strong row, which lets the expected lists check the emphasis along
  // with label and value.
  for (const PurchaseMoneyRow& r : rows) out.push_back(r.label + QLatin1Char('=') + r.value + (r.strong ? "!" : ""));
  return out;
}

TEST(PurchaseDetailTest, TheMoneyPanelSubtractsReturnsAndPaymentsAndNeverOwesBelowZero) {
  const PosStrings strings(QStringLiteral("en"));
  const api::PurchaseOrderDetailDto base = test::poDetail(Json{
      {"orderedTotal", "1000.00"}, {"receivedTotal", "1000.00"}, {"receivedVat", "150.00"}, {"paidTotal", "500.00"}});
  // Both amounts of a return count: 150 + 20 and 50 + 10 make the 230.00 in the returned row.
  const std::vector<api::PurchaseReturnDto> returns{test::poReturn("r1", "150.00", "20.00"),
                                                    test::poReturn("r2", "50.00", "10.00")};
  struct Case {
    const char* name;
    api::PurchaseOrderDetailDto order;
    std::vector<api::PurchaseReturnDto> returns;
    QStringList want;
  };
  api::PurchaseOrderDetailDto paidInFull = base;
  paidInFull.paidTotal = QStringLiteral("1000.00");
  // Owed is received plus VAT, less returns and payments: 1000 + 150 - 230 - 500 = 420. With 1000
  // paid the sum is -80, so owed stops at 0.00 and an extra row shows 80.00 as overpaid. Without
  // returns it is 1150 - 500 = 650, and the returned row is left out instead of showing zero.
  const Case cases[] = {
      {"returned and still owed",
       base,
       returns,
       {"Ordered=৳1,000.00", "Received=৳1,000.00", "VAT on deliveries=৳150.00", "Returned to them=−৳230.00",
        "Paid against it=৳500.00", "Still owed on it=৳420.00!"}},
      {"overpaid",
       paidInFull,
       returns,
       {"Ordered=৳1,000.00", "Received=৳1,000.00", "VAT on deliveries=৳150.00", "Returned to them=−৳230.00",
        "Paid against it=৳1,000.00", "Still owed on it=৳0.00!", "Overpaid on it=৳80.00"}},
      {"no returns, no returned row",
       base,
       {},
       {"Ordered=৳1,000.00", "Received=৳1,000.00", "VAT on deliveries=৳150.00", "Paid against it=৳500.00",
        "Still owed on it=৳650.00!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowsText(moneyRows(strings, c.order, c.returns, "BDT")), c.want);
  }
}

TEST(PurchaseDetailTest, ALineShowsItsValueAndAShortCountInWarnOnceOrdered) {
  const PosStrings strings(QStringLiteral("en"));
  // Three ordered, two received, at 12.50. The received count also comes in as the JSON number 2.0
  // and must still read "2" in its cell.
  const api::PurchaseItemDto line = api::PurchaseItemDto::fromJson(
      test::poItemJson("a", 3, 2, 0, "12.50", true, Json{{"variantLabel", "Red"}, {"qtyReceived", 2.0}}));
  struct Case {
    const char* name;
    const char* status;
    std::optional<Tone> tone;
  };
  // The same short line, 2 of 3, is tried under both statuses, so only the status can explain the
  // difference in tone.
  const Case cases[] = {{"partial", "PARTIAL", Tone::warn}, {"draft", "DRAFT", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableRow row = purchaseItemRow(strings, line, QString::fromLatin1(c.status), "BDT");
    EXPECT_EQ(row.cells[0].sub, std::optional<QString>(QStringLiteral("Red · SKU-a · Serial numbers")));
    EXPECT_EQ(row.cells[2].text, u"3");
    EXPECT_EQ(row.cells[3].text, u"2");
    EXPECT_EQ(row.cells[3].tone, c.tone);
    // The value uses the ordered quantity: 3 x 12.50 = 37.50, where the two received would give
    // 25.00.
    EXPECT_EQ(row.cells[4].text, QString::fromUtf8("৳37.50"));
  }
  // With 3 of 3 in there is no shortfall, so the count keeps no tone even though the order is past
  // draft.
  const api::PurchaseItemDto full = api::PurchaseItemDto::fromJson(test::poItemJson("b", 3, 3));
  EXPECT_EQ(purchaseItemRow(strings, full, QStringLiteral("RECEIVED"), "BDT").cells[3].tone, std::nullopt);
}

TEST(PurchaseDetailTest, TheDetailsAndTheHeading) {
  const PosStrings strings(QStringLiteral("en"));
  const api::PurchaseOrderDetailDto draft = test::poDetail();
  // Dates not yet set show a dash and keep their row, while an order without a note gets no Note
  // row at all.
  EXPECT_EQ(rowsText(detailRows(strings, draft)),
            (QStringList{"Written=10/12/2026, 10:00", "Placed=—", "Expected=—", "Completed=—"}));
  // 05:00 UTC is expected as 11:00, six hours ahead, so the shown times are not UTC. The expected
  // date carries no time or year in its text.
  const api::PurchaseOrderDetailDto placed = test::poDetail(Json{
      {"orderedAt", "2026-12-10T05:00:00.000Z"}, {"expectedAt", "2026-12-20T00:00:00.000Z"}, {"note", "Call before"}});
  EXPECT_EQ(rowsText(detailRows(strings, placed)), (QStringList{"Written=10/12/2026, 10:00", "Placed=10/12/2026, 11:00",
                                                                "Expected=20 Dec", "Completed=—", "Note=Call before"}));
  const PurchaseHeader header = purchaseHeader(strings, draft);
  EXPECT_EQ(header.title, u"PO-po-1 · Rahim Traders");
  EXPECT_EQ(header.meta, u"Into Main shop · written by Karim");
}

TEST(PurchaseDetailTest, APaymentMethodReadsBankAsABankTransferAndAnUnknownOneAsItsKey) {
  struct Case {
    const char* code;
    const char* en;
    const char* bn;
  };
  // BANK and BANK_TRANSFER must give the same label in both languages. CHEQUE has no label here,
  // so its lookup key comes back unchanged instead of an empty text.
  const Case cases[] = {{"CASH", "Cash", "নগদ"},
                        {"BANK", "Bank transfer", "ব্যাংক ট্রান্সফার"},
                        {"BANK_TRANSFER", "Bank transfer", "ব্যাংক ট্রান্সফার"},
                        {"CHEQUE", "tender.CHEQUE", "tender.CHEQUE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(PosStrings(QStringLiteral("en")).tenderName(QString::fromLatin1(c.code)), QString::fromUtf8(c.en));
    EXPECT_EQ(PosStrings(QStringLiteral("bn")).tenderName(QString::fromLatin1(c.code)), QString::fromUtf8(c.bn));
  }
  // Runs the label through a real table row as well, where the amount "500" gains its currency
  // sign and two decimals.
  const TableRow row =
      purchasePaymentRow(PosStrings(QStringLiteral("en")),
                         api::SupplierPaymentDto::fromJson(test::poPaymentJson("p", "500", "BANK")), "BDT");
  EXPECT_EQ(row.cells[1].text, u"Bank transfer");
  EXPECT_EQ(row.cells[3].text, QString::fromUtf8("৳500.00"));
}

}  // namespace
}  // namespace ivrelt
