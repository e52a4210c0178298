// The bill, pay and done panels over a 12-line bill, in both languages and both themes, kept
// under the build tree for a person to look at. Asserted: no label runs past the right edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/till/model/bill_math.h"
#include "features/till/ui/bill_panel.h"
#include "features/till/ui/done_panel.h"
#include "features/till/ui/pay_panel.h"
#include "l10n/strings.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;
using ivrelt::PosStringsScope;

namespace {

// Renders the till's panels from one shared TillWorld and saves them as PNG files. One cart and
// one fixed quote serve sixteen pictures (two languages, two themes, four panel states), so a
// round that alters the cart has to undo it before the next. The check walks the labels visible in
// a panel and returns the text of those whose right edge lies more than 1 px outside it. A label
// without word wrap whose text is over 2 px wider than itself comes back prefixed "cut: ". An
// empty list means the labels fit.
std::vector<std::string> labelsPastTheEdge(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
    if (label->wordWrap()) continue;
    if (label->fontMetrics().horizontalAdvance(label->text()) > label->width() + 2)
      out.push_back("cut: " + label->text().toStdString());
  }
  return out;
}

// The position is the item number in ringUpTwelveLines: entry 0 becomes v0, and entry 11 becomes
// v11, the one that tracks serials. The loop there reads indexes 0 to 11, so a shorter array would
// be read past its end.
const char* const kProducts[] = {"Jamdani saree, red and gold",
                                 "Cotton panjabi",
                                 "Nakshi kantha cushion cover",
                                 "Leather sandals",
                                 "Gift wrapping",
                                 "Clay tea cups (set of 6)",
                                 "Jute shopping bag",
                                 "Silk scarf",
                                 "Brass candle holder",
                                 "Handloom gamchha",
                                 "Bamboo basket",
                                 "Phone charger 65 W"};

PosContext managerShop() {
  PosContext c = contextFor(QStringLiteral("shop-s"));
  c.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.discount"), QStringLiteral("shop.manage")};
  c.store.name = QStringLiteral("Dhanmondi Crafts");
  c.store.currency = QStringLiteral("BDT");
  return c;
}

// Gives several lines a different extra, so the pictures show more than plain rows. Prices rise by
// 235 a step: v0 costs 150, v1 costs 385 and v11 costs 150 + 11 × 235 = 2735.
void ringUpTwelveLines(TillController& till) {
  // Counts down so that v11 goes in first. The code below expects it at lines[11], which relies on
  // a new line going to the top of the cart.
  for (int i = 11; i >= 0; --i) {
    api::CounterItemDto item = itemOf(QStringLiteral("v%1").arg(i), QString::number(150 + i * 235));
    item.name = QString::fromUtf8(kProducts[i]);
    if (i == 1) item.label = QStringLiteral("L · Blue");
    if (i == 11) item.trackSerials = true;
    till.add(item);
  }
  const CartState& cart = till.state().cart;
  // A copy: changing it does nothing to the till until putLine hands it back. Later lines are read
  // from till.state() again, as putLine has changed the cart by then.
  CartLine first = cart.lines[0];
  first.quantity = 2;
  till.putLine(first.copyWith(2, {.discount = CartDiscount{DiscountType::percent, *Decimal::parse("10")},
                                  .note = QStringLiteral("Wrapped as a gift")}));
  CartLine second = till.state().cart.lines[1];
  till.putLine(second.copyWith(3, {.unitPrice = *Decimal::parse("300")}));
  CartLine shelf = till.state().cart.lines[3];
  // Four units are asked for with one in stock, so the line goes beyond what the shelf holds.
  shelf.stockHere = 1;
  shelf.tracked = true;
  till.putLine(shelf.copyWith(4));
  CartLine serial = till.state().cart.lines[11];
  // Two units with a single serial number, so the serials are incomplete.
  till.putLine(serial.copyWith(2, {.serials = QStringList{QStringLiteral("SN-88412")}}));
  api::CounterCustomerDto customer = api::CounterCustomerDto::fromJson(
      Json{{"id", "c1"}, {"kind", "RETAIL"}, {"dueBalance", "0"}, {"ordersCount", 3}, {"name", "Rahima Khatun"}});
  till.pickCustomer(customer);
  till.setBillDiscount(CartDiscount{DiscountType::amount, *Decimal::parse("200")});
  till.setBillDate(QStringLiteral("2026-12-14"));
}

TEST(PanelScreenshot, BillPayAndDoneInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // Declared before the world and so destroyed after it: the world that uses the database file is
  // gone before the directory is removed.
  QTemporaryDir data;
  FakeService service;
  service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
  service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
  TillWorld world(service.baseUrl(), data.filePath(QStringLiteral("shots.sqlite")));
  const PosContext shop = managerShop();
  ASSERT_TRUE(world.open(shop));
  world.till().setRegister(QStringLiteral("reg-1"));
  ringUpTwelveLines(world.till());
  ASSERT_EQ(world.state().cart.lines.size(), 12);
  // The fake quote takes its total from the cart just built, so both show the same sum. The answer
  // is fixed from here on and does not follow later changes to the cart.
  const std::string total = totalOf(world.state().cart).toStringFixed(2).toStdString();
  service.on("POST", "/api/v1/app/pos/quote",
             FakeAnswer::json(Json{{"subtotal", total},
                                   {"discountTotal", "0.00"},
                                   {"taxTotal", "0.00"},
                                   {"taxInclusive", true},
                                   {"grandTotal", total}}));

  DoneInfo done;
  done.kind = DoneKind::sale;
  done.orderId = QStringLiteral("o-77");
  done.orderNumber = QStringLiteral("S-2026-00077");
  done.total = QString::fromStdString(total);
  done.change = QStringLiteral("0");
  done.due = QStringLiteral("1500");
  done.dueBalance = QStringLiteral("4250.50");

  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      // "changed": the pay panel over a bill that took a line more after it was priced.
      for (const char* which : {"bill", "pay", "changed", "done"}) {
        const std::string panelName(which);
        const bool paying = panelName == "pay" || panelName == "changed";
        if (panelName == "bill") world.till().backToBill();
        if (paying) world.till().goPay();
        // Lives for one picture: the panel and the strings scope are its children and go with it
        // at the end of the round.
        QWidget window;
        new PosStringsScope(&window, strings);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* panel = nullptr;
        if (panelName == "bill") {
          panel = new BillPanel(*world.container, shop, {}, &window);
        } else if (paying) {
          auto* pay = new PayPanel(
              *world.container, shop, QStringLiteral("reg-1"), [](const DoneInfo&, bool) {}, &window);
          panel = pay;
        } else {
          panel = new DonePanel(
              *world.container, shop, done, []() -> QCoro::Task<> { co_return; }, &window);
        }
        layout->addWidget(panel);
        window.resize(460, 900);
        window.show();
        if (auto* pay = qobject_cast<PayPanel*>(panel)) {
          // Without a quote there are no tenders to offer, so the clicks below have to wait for
          // it.
          ASSERT_TRUE(spinUntil([&] { return pay->state().quote.has_value(); }));
          // A wallet row beside the cash row, and the number pad, so that every part shows.
          for (QPushButton* tile : pay->findChildren<QPushButton*>())
            if (tile->property("tender").toString() == QStringLiteral("BKASH")) tile->click();
          for (QPushButton* b : pay->findChildren<QPushButton*>())
            if (b->text() == strings("pay.showPad")) b->click();
          if (panelName == "changed") {
            // The open panel keeps its quote while the cart gains a line, so the cart no longer
            // matches the one that was priced.
            world.till().backToBill();
            world.till().add(itemOf(QStringLiteral("extra"), QStringLiteral("10")));
            world.till().goPay();
          }
        }
        for (int turn = 0; turn < 5; ++turn) drainEvents();
        // Let the done panel's animations finish (they run for 600 ms at most).
        if (panelName == "done") spinUntil([] { return false; }, std::chrono::milliseconds(700));
        const QImage image = window.grab().toImage();
        const QString name = QStringLiteral("%1/till_%2_%3_%4.png")
                                 .arg(dir, QString::fromLatin1(which), QString::fromLatin1(locale),
                                      brightness == Brightness::light ? u"light" : u"dark");
        EXPECT_TRUE(image.save(name)) << name.toStdString();
        // EXPECT rather than ASSERT, so a bad layout is reported and the remaining pictures are
        // still made.
        EXPECT_EQ(labelsPastTheEdge(*panel), std::vector<std::string>{}) << name.toStdString();
        // Names, notes and the service's messages are never read as markup.
        for (const QLabel* label : panel->findChildren<QLabel*>())
          EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        // Back to twelve lines for the rounds that follow; with the extra line left in, their bill
        // would differ from the fixed quote.
        if (panelName == "changed") {
          world.till().backToBill();
          world.till().removeLine(QStringLiteral("extra"));
          world.till().goPay();
        }
      }
    }
  }
  // The theme applies to the whole application and the last round left the dark one on, so it is
  // put back for tests that run after this one.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
