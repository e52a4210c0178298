// One sale's detail against the fake service: the actions a member sees, where its tiles go,
// and a failed load with its retry.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "features/sales/ui/sale_screen.h"
#include "sales_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

constexpr char kSalePath[] = "/api/v1/app/pos/sales/o-1";

void tap(QWidget* widget) {
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

struct DetailRig {
  explicit DetailRig(const PosContext& context) {
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    rig.startSignedIn({"s-1"}, {test::fixedPosContext(context)});
  }
  SaleScreen& open() {
    screen = new SaleScreen(
        *rig.container, QStringLiteral("o-1"), [this](const QString& to) { opened.push_back(to); }, &window);
    window.resize(1366, 800);
    screen->resize(window.size());
    window.show();
    return *screen;
  }
  bool shows(const QWidget* w) const { return w->isVisibleTo(screen); }

  test::SessionRig rig;
  QWidget window;
  SaleScreen* screen = nullptr;
  std::vector<QString> opened;
};

TEST(SaleDetailScreen, TheActionsAndTilesOfAReturnedSaleWithADue) {
  DetailRig d(test::counterContext({QStringLiteral("pos.refund"), QStringLiteral("pos.sell")}));
  d.rig.service.on("GET", kSalePath,
                   FakeAnswer::json(test::saleJson({{"status", "RETURNED"},
                                                    {"paymentStatus", "UNPAID"},
                                                    {"totalRefunded", "400.00"},
                                                    {"customerId", "c-1"},
                                                    {"customerName", "Nasrin"},
                                                    {"amountDue", "300.00"},
                                                    {"registerName", "Front"},
                                                    {"sessionId", "sess-4"}})));
  SaleScreen& screen = d.open();
  ASSERT_TRUE(spinUntil([&] { return screen.actions().has_value(); }));
  EXPECT_TRUE(d.shows(screen.printButton()));
  EXPECT_TRUE(d.shows(screen.releaseButton()));
  EXPECT_FALSE(d.shows(screen.addButton()));
  EXPECT_TRUE(d.shows(screen.returnButton()));
  // Subtotal, discount, VAT, total, one tender, refunded.
  EXPECT_EQ(screen.moneyLines()->count(), 6);

  ASSERT_TRUE(screen.customerTile()->tappable());
  EXPECT_EQ(screen.customerTile()->subtitle(), QStringLiteral("Nasrin"));
  tap(screen.customerTile());
  tap(screen.counterTile());
  screen.findChild<QToolButton*>()->click();
  EXPECT_EQ(d.opened, (std::vector<QString>{QStringLiteral("/pos/dues/c-1"), QStringLiteral("/pos/shift/sess-4"),
                                            QStringLiteral("/pos/sales")}));
}

TEST(SaleDetailScreen, AWalkInWithoutRightsOffersOnlyPrintingAndAFailedLoadRetries) {
  DetailRig d(test::counterContext({}));
  d.rig.service.onSequence("GET", kSalePath,
                           {FakeAnswer::json(Json{{"message", "No such sale"}}, 404),
                            FakeAnswer::json(test::saleJson({{"registerName", "Front"}}))});
  SaleScreen& screen = d.open();
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<ErrorState*>(screen.shownPart()) != nullptr; }));
  EXPECT_FALSE(screen.actions().has_value());
  screen.shownPart()->findChild<QPushButton*>()->click();
  ASSERT_TRUE(spinUntil([&] { return screen.actions().has_value(); }));
  EXPECT_EQ(d.rig.requestsTo(kSalePath), 2u);
  EXPECT_TRUE(d.shows(screen.printButton()));
  EXPECT_FALSE(d.shows(screen.releaseButton()));
  EXPECT_FALSE(d.shows(screen.addButton()));
  EXPECT_FALSE(d.shows(screen.returnButton()));
  EXPECT_EQ(screen.customerTile()->subtitle(), QStringLiteral("Walk-in"));
  EXPECT_FALSE(screen.customerTile()->tappable());
  // A counter without a shift to go to is not tappable either.
  EXPECT_FALSE(screen.counterTile()->tappable());
  tap(screen.customerTile());
  EXPECT_TRUE(d.opened.empty());
}

}  // namespace
}  // namespace ivrelt
