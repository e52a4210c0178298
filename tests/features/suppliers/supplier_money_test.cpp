// Paying a supplier and money handed back: the prefills, the button's rule and text, the orders
// offered and the bodies sent.
#include <gtest/gtest.h>

#include "features/suppliers/model/supplier_money.h"
#include "suppliers_rig.h"

namespace ivrelt {
namespace {

using Method = api::SupplierPaymentInputDtoMethod;
using RefundMethod = api::SupplierRefundInputDtoMethod;

// Runs the rules behind two forms, paying a supplier and taking money back, as plain functions
// without a screen. Amounts go in as typed text, and prefills, button texts, readiness and JSON
// bodies come out. The balance's sign links the two: above zero the shop owes and only paying has
// something to prefill, below zero the supplier owes and only the refund has. Where a form offers
// a drawer, it reaches the body only with cash.
TEST(SupplierMoneyTest, SettledInOldSoftwareFillsOnlyABlankAmountWithWhatIsOwed) {
  struct Case {
    const char* name;
    const char* amount;
    Method method;
    const char* balance;
    const char* want;
  };
  // Filled amounts lose trailing zeros: 1200.00 becomes "1200" and 1200.50 becomes "1200.5". In
  // each case that fills nothing, the amount comes back as it was typed.
  const Case cases[] = {
      {"owed 1,200.00, empty", "", Method::previous, "1200.00", "1200"},
      {"blanks count as empty", "  ", Method::previous, "1200.50", "1200.5"},
      {"a typed 500 is kept", "500", Method::previous, "1200.00", "500"},
      {"nothing owed", "", Method::previous, "0.00", ""},
      {"they owe the shop", "", Method::previous, "-150.50", ""},
      {"another method fills nothing", "", Method::card, "1200.00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(payAmountOnMethod(QString::fromUtf8(c.amount), c.method, QString::fromUtf8(c.balance)),
              QString::fromUtf8(c.want));
  }
}

// The label and the body read the same typed text differently: "250" shows as 250.00 on the button
// and is sent as the number 250. An amount of zero or none leaves the label at a bare "Pay".
TEST(SupplierMoneyTest, ThePayButtonNamesTheAmountAndTheBodyCarriesTheDrawerOnlyWithCash) {
  const PosStrings strings(QStringLiteral("en"));
  struct Case {
    const char* name;
    SupplierPayForm form;
    const char* label;
    const char* body;
  };
  // Cases that set no method are sent as CASH, the form's default. In the card case the form still
  // holds reg-1; payBody leaves it out, so switching the method need not clear the drawer.
  const Case cases[] = {
      {"cash from a drawer against an order",
       {.amount = "250", .registerId = "reg-1", .orderId = "po-1", .note = " At the door "},
       "Pay \u09f3250.00",
       R"({"amount":250,"method":"CASH","note":"At the door","purchaseOrderId":"po-1","registerId":"reg-1"})"},
      {"a drawer chosen, then card: no drawer",
       {.amount = "2000", .method = Method::card, .registerId = "reg-1"},
       "Pay \u09f32,000.00",
       R"({"amount":2000,"method":"CARD"})"},
      {"nothing typed", {}, "Pay", R"({"amount":0,"method":"CASH"})"},
      {"zero", {.amount = "0"}, "Pay", R"({"amount":0,"method":"CASH"})"},
      {"a lone point", {.amount = "."}, "Pay", R"({"amount":0,"method":"CASH"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(payButtonLabel(strings, c.form, QStringLiteral("BDT")), QString::fromUtf8(c.label));
    EXPECT_EQ(payBody(c.form).toJson().dump(), c.body);
  }
  // The slash in the id has to be escaped, or it would add a segment to the path.
  const KeyedRequest request = payRequest(QStringLiteral("s/1"), {.amount = "1"});
  EXPECT_EQ(request.path, QStringLiteral("/api/v1/app/pos/suppliers/s%2F1/payments"));
  EXPECT_EQ(supplierMethodLabel(strings, paymentMethodValue(Method::previous)),
            QStringLiteral("Settled in old software"));
  EXPECT_EQ(supplierMethodLabel(strings, paymentMethodValue(Method::bankTransfer)), QStringLiteral("Bank transfer"));
}

// DRAFT and CANCELLED drop out, and the remaining orders keep the sequence of the supplier's list.
TEST(SupplierMoneyTest, OnlyPlacedOrdersCanBePaidAgainst) {
  Json detail = test::supplierJson("s1", "Rahim");
  Json orders = Json::array();
  // The status is also built into the id, so the ids left at the end tell which statuses passed.
  for (const char* status : {"DRAFT", "ORDERED", "CANCELLED", "RECEIVED", "PARTIAL"}) {
    orders.push_back(Json{{"id", std::string("po-") + status},
                          {"number", status},
                          {"status", status},
                          {"supplier", Json{{"id", "s1"}, {"name", "Rahim"}}},
                          {"locationId", "l"},
                          {"orderedTotal", "1"},
                          {"receivedTotal", "0"},
                          {"paidTotal", "0"},
                          {"returnedTotal", "0"},
                          {"settledBefore", false},
                          {"itemCount", 1},
                          {"createdAt", "2026-12-01T00:00:00Z"}});
  }
  // openOrders stays empty on purpose: the orders found below can then only come from
  // purchaseOrders.
  for (const char* key : {"openOrders", "payments", "returns", "refunds", "oldDues"}) detail[key] = Json::array();
  for (const char* key : {"purchasedTotal", "paidTotal", "returnedTotal", "oldDueTotal"}) detail[key] = "0.00";
  detail["purchaseOrders"] = orders;
  std::vector<std::string> ids;
  for (const api::PurchaseOrderDto& o : payableOrders(api::SupplierDetailDto::fromJson(detail)))
    ids.push_back(o.id.toStdString());
  EXPECT_EQ(ids, (std::vector<std::string>{"po-ORDERED", "po-RECEIVED", "po-PARTIAL"}));
}

TEST(SupplierMoneyTest, MoneyReceivedBackIsCappedAtWhatTheyOweAndCashNeedsADrawer) {
  // The prefill turns the negative balance into a positive amount without its trailing zero. A
  // balance above zero means there is nothing to get back, so the field stays empty.
  EXPECT_EQ(refundPrefill(QStringLiteral("-150.50")), QStringLiteral("150.5"));
  EXPECT_EQ(refundPrefill(QStringLiteral("10.00")), QString());
  struct Case {
    const char* name;
    SupplierRefundForm form;
    bool ready;
  };
  // With a balance of -150.50 the cap is 150.50 itself: that amount passes, 151 does not. Amounts
  // are compared by value, so "150.5" and "150.50" are equal. Cases without a method count as cash
  // and need a drawer.
  const Case cases[] = {
      {"150.5 by card", {.amount = "150.5", .method = RefundMethod::card}, true},
      {"150.50 by card", {.amount = "150.50", .method = RefundMethod::card}, true},
      {"151 is more than they owe", {.amount = "151", .method = RefundMethod::card}, false},
      {"cash without a drawer", {.amount = "100"}, false},
      {"cash into a drawer", {.amount = "100", .registerId = "reg-1"}, true},
      {"zero", {.amount = "0", .method = RefundMethod::card}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refundReady(c.form, QStringLiteral("-150.50")), c.ready);
  }
  // A drawer left over from cash is dropped for a card refund, as in a payment.
  EXPECT_EQ(refundBody({.amount = "150.5", .method = RefundMethod::card, .registerId = "reg-1"}).toJson().dump(),
            R"({"amount":150.5,"method":"CARD"})");
  EXPECT_EQ(refundBody({.amount = "20", .registerId = "reg-1"}).toJson().dump(),
            R"({"amount":20,"method":"CASH","registerId":"reg-1"})");
}

}  // namespace
}  // namespace ivrelt
