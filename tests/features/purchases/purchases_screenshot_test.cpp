// Pictures of the purchase orders list and of a partly received order with a return and a
// payment, in both languages and themes, to look at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/providers.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/settings_elements.h"
#include "core/ui/table_model.h"
#include "features/purchases/model/purchase_editor_model.h"
#include "features/purchases/ui/purchase_dialogs.h"
#include "features/purchases/ui/purchase_editor_screen.h"
#include "features/purchases/ui/purchase_screen.h"
#include "features/purchases/ui/purchases_screen.h"
#include "purchases_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// One row for each status, plus "LOST", which the app does not know, to show how an unknown status
// looks. A draft gets no orderedAt, so it is dated by its writing.
Json screenshotRows() {
  Json rows = Json::array();
  const char* statuses[] = {"DRAFT", "ORDERED", "PARTIAL", "RECEIVED", "CANCELLED", "LOST"};
  int n = 0;
  for (const char* status : statuses) {
    Json extra{{"status", status}, {"number", "PO-00" + std::to_string(12 - n)}};
    // The counter becomes the last digit of the day, so the second row is placed on 2026-12-11. It
    // has to stay a single digit for the date to be valid.
    if (std::string(status) != "DRAFT") extra["orderedAt"] = "2026-12-1" + std::to_string(n) + "T05:00:00.000Z";
    if (std::string(status) == "PARTIAL") extra["receivedTotal"] = "600.00";
    // This row has a return, so its received column shows 1250.00 - 250.00 = 1000.00. The long
    // supplier name shows how the column copes with text that is too wide.
    if (std::string(status) == "RECEIVED") {
      extra["receivedTotal"] = "1250.00";
      extra["returnedTotal"] = "250.00";
      extra["supplier"] = test::poRefJson("sup-2", "Dhaka Wholesale Electronics and Mobile Accessories Ltd");
    }
    // The counter moves on only here, after the number and the date of this row have used it.
    rows.push_back(test::poRowJson("po-" + std::to_string(n++), extra));
  }
  return rows;
}

// Three lines in different states: one fully received with 2 sent back, one with serials and
// nothing received, and one free of charge with 1 of 4 received. The ordered total matches them:
// 10 x 125.00 + 2 x 600.00 = 2450.00.
Json partlyReceived() {
  return test::poDetailJson(
      Json{{"status", "PARTIAL"},
           {"number", "PO-0011"},
           {"orderedAt", "2026-12-10T05:00:00.000Z"},
           {"expectedAt", "2026-12-14T00:00:00.000Z"},
           {"orderedTotal", "2450.00"},
           {"receivedTotal", "1450.00"},
           {"receivedVat", "72.50"},
           {"paidTotal", "500.00"},
           {"note", "Call before delivering"},
           {"items", Json::array({test::poItemJson("it-1", 10, 10, 2, "125.00", false, Json{{"name", "Tea 500g"}}),
                                  test::poItemJson("it-2", 2, 0, 0, "600.00", true,
                                                   Json{{"name", "Phone X"}, {"variantLabel", "128 GB / Black"}}),
                                  test::poItemJson("it-3", 4, 1, 0, "0.00", false, Json{{"name", "Sample pack"}})})},
           {"payments", Json::array({test::poPaymentJson("pay-1", "500.00", "BANK")})}});
}

// The total of 46 is larger than the six rows sent, so the pager is in the picture with 3 pages.
// The return of 250.00 is the 2 pieces of tea at 125.00.
TEST(PurchasesScreenshotTest, TheListAndAPartlyReceivedOrder) {
  test::PurchasesRig rig;
  rig.rig.service.on("GET", "/api/v1/app/pos/purchases", FakeAnswer::json(test::poPageJson(screenshotRows(), 46)));
  rig.rig.service.on("GET", test::kPoPath, FakeAnswer::json(partlyReceived()));
  rig.rig.service.on("GET", test::kPoReturnsPath,
                     FakeAnswer::json(Json::array({test::poReturnJson("r1", "250.00", "12.50")})));
  ProviderContainer& c = rig.start();
  // The body runs once for each look with a window of its own tag. An ASSERT inside leaves only
  // this call of the lambda, not the whole test.
  test::inEachLook(QSize(1280, 820), [&](QWidget& window, const QString& tag) {
    auto* list = new PurchasesScreen(c, std::nullopt, {}, &window);
    list->resize(window.size());
    list->show();
    // Without this wait the picture could show the loading state.
    ASSERT_TRUE(spinUntil([&] { return list->rows()->rowCount() == 6; }));
    test::saveScreenshot(*list, QStringLiteral("purchases_list_") + tag);
    delete list;
    auto* page =
        new PurchaseScreen(c, QStringLiteral("po-1"), {.open = {}, .launchers = rig.recordingLaunchers()}, &window);
    page->resize(window.size());
    page->show();
    // The actions can be ready before the returns have been read, so the six money texts are
    // waited for as well.
    ASSERT_TRUE(spinUntil([&] { return page->actions().has_value() && page->moneyTexts().size() == 6; }));
    test::saveScreenshot(*page, QStringLiteral("purchase_partial_") + tag);
    delete page;
  });
}

// The margins are typed in, not calculated here, but they fit the prices as a share of the selling
// price: for the tea, (138.00 - 125.00) / 138.00 is 9.4%. Two lines are flagged and one is not, so
// both kinds are in the picture.
Json reviewJson() {
  auto line = [](const char* id, const char* name, const char* cost, const char* price, const char* suggested,
                 bool flagged, double margin) {
    return Json{{"variantId", id},        {"name", name},
                {"sku", "SKU"},           {"newLotCost", cost},
                {"price", price},         {"suggestedPrice", suggested},
                {"needsReview", flagged}, {"marginAtNewCost", margin}};
  };
  Json phone = line("v-2", "Phone X", "18500.00", "19500.00", "24050.00", true, 5.1);
  // The phone alone gets a variant label, which is why it is built before the list and not inside
  // it.
  phone["variantLabel"] = "128 GB / Black";
  return Json{{"targetMarginPct", 22.5},
              {"priceRoundTo", 5},
              {"lines", Json::array({line("v-1", "Tea 500g", "125.00", "138.00", "165.00", true, 9.4), phone,
                                     line("v-3", "Notebook A5", "45.00", "70.00", "60.00", false, 35.7)})}};
}

// Only the price review is registered with the service, because that dialog loads its own lines.
// The other two work from the order they are given, so they can be pictured without waiting.
TEST(PurchasesScreenshotTest, TheThreeDialogs) {
  test::PurchasesRig rig;
  rig.rig.service.on("GET", "/api/v1/app/pos/purchases/po-1/price-review", FakeAnswer::json(reviewJson()));
  ProviderContainer& c = rig.start();
  const api::PurchaseOrderDetailDto order = test::poDetail(partlyReceived());
  test::inEachLook(QSize(1280, 820), [&](QWidget& window, const QString& tag) {
    auto* receive = new ReceiveDialog(c.read(posApiProvider), order, "BDT", &window);
    receive->show();
    QLineEdit* phones = receive->line("it-2")->quantity;
    // insert() replaces the selected text, so selecting all first makes the quantity exactly 1 and
    // does not add a digit to what is already there.
    phones->selectAll();
    phones->insert(QStringLiteral("1"));
    // Two serials are entered, one to a line, against a quantity of 1, so the picture shows the
    // dialog with the two not agreeing.
    receive->line("it-2")->serials->setPlainText(QStringLiteral("PX-3581\nPX-3582"));
    receive->vatField()->setText(QStringLiteral("72.50"));
    test::saveScreenshot(*receive, QStringLiteral("receive_dialog_") + tag);
    delete receive;

    auto* review = new PriceReviewDialog(c.read(posApiProvider), "po-1", "BDT", &window);
    review->show();
    // The lines come from the service, so the picture waits until the dialog has left its loading
    // state.
    ASSERT_TRUE(spinUntil([&] { return review->states()->state() == PageState::content; }));
    test::saveScreenshot(*review, QStringLiteral("price_review_dialog_") + tag);
    delete review;

    auto* giveBack = new PurchaseReturnDialog(c.read(posApiProvider), order, "BDT", &window);
    giveBack->show();
    // The tea is the line with most to give back: 10 received less 2 already returned leaves 8, so
    // a quantity of 2 fits.
    QLineEdit* tea = giveBack->line("it-1")->quantity;
    tea->insert(QStringLiteral("2"));
    test::saveScreenshot(*giveBack, QStringLiteral("return_dialog_") + tag);
    delete giveBack;
  });
}

// The empty supplier list makes the new editor show its notice about having none, while the single
// location fills the box. The draft reuses the lines of the partly received order.
TEST(PurchasesScreenshotTest, TheEditorNewWithoutSuppliersAndADraft) {
  test::PurchasesRig rig;
  rig.rig.service.on("GET", "/api/v1/app/pos/suppliers",
                     FakeAnswer::json(Json{{"data", Json::array()}, {"total", 0}, {"page", 1}, {"limit", 100}}));
  rig.rig.service.on("GET", "/api/v1/app/inventory/locations",
                     FakeAnswer::json(Json::array({Json{{"id", "loc-1"},
                                                        {"name", "Main shop"},
                                                        {"code", "MAIN"},
                                                        {"isDefault", true},
                                                        {"isActive", true},
                                                        {"fulfillsOnlineOrders", true},
                                                        {"variantCount", 10}}})));
  Json draft = partlyReceived();
  draft["status"] = "DRAFT";
  // With the six hours' difference, 18:00Z on the 12th is midnight at the start of the 13th in
  // local time.
  draft["expectedAt"] = "2026-12-12T18:00:00.000Z";
  rig.rig.service.on("GET", test::kPoPath, FakeAnswer::json(draft));
  // The answer is chosen by path alone, so the search finds this one product whatever is typed.
  rig.rig.service.on("GET", "/api/v1/app/pos/barcodes",
                     FakeAnswer::json(Json{{"data", Json::array({Json{{"variantId", "v-9"},
                                                                      {"productId", "p-9"},
                                                                      {"productName", "Tea 500g"},
                                                                      {"sku", "TEA-500"},
                                                                      {"label", "Green"},
                                                                      {"barcode", "8901234"},
                                                                      {"price", "180.00"}}})},
                                           {"total", 1},
                                           {"page", 1},
                                           {"limit", 10},
                                           {"missing", 0}}));
  ProviderContainer& c = rig.start();
  test::inEachLook(QSize(1280, 900), [&](QWidget& window, const QString& tag) {
    auto* fresh = new PurchaseEditorScreen(c, std::nullopt, std::nullopt, {}, &window);
    fresh->resize(window.size());
    fresh->show();
    // Suppliers and locations come from separate requests, so both are waited for. isVisible() is
    // true only when the parents are shown too, which is why show() comes first.
    ASSERT_TRUE(spinUntil([&] { return fresh->locationBox()->count() == 1 && fresh->noSuppliers()->isVisible(); }));
    test::saveScreenshot(*fresh, QStringLiteral("purchase_editor_new_") + tag);
    delete fresh;
    auto* edit = new PurchaseEditorScreen(c, QStringLiteral("po-1"), std::nullopt, {}, &window);
    edit->resize(window.size());
    edit->show();
    // Being loaded is not enough for the picture: the three lines of the order must also have
    // their rows.
    ASSERT_TRUE(spinUntil([&] { return edit->model()->loaded() && edit->lineRows()->count() == 3; }));
    // The free line gets a cost, so the editor is pictured with a change that has not been saved.
    edit->model()->setCost(QStringLiteral("it-3"), QStringLiteral("12.5"));
    edit->searchField()->setText(QStringLiteral("tea"));
    // The results arrive some time after the text is set, so the one expected row is waited for.
    ASSERT_TRUE(spinUntil([&] { return edit->resultRows()->count() == 1; }));
    test::saveScreenshot(*edit, QStringLiteral("purchase_editor_draft_") + tag);
    // The changed cost is discarded before the screen is deleted, so that the edit does not
    // outlast this look.
    edit->model()->leaveDraft()->discard();
    delete edit;
  });
}

}  // namespace
}  // namespace ivrelt
