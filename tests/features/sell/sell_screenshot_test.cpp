// The shortcuts sheet, the More menu, the held bills and queued sales dialogs and the first-run
// card in both languages and both themes, kept under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "core/api/generated/models/pos_sales.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/sell/ui/first_run_card.h"
#include "features/sell/ui/held_bills_dialog.h"
#include "features/sell/ui/more_menu.h"
#include "features/sell/ui/shortcuts_dialog.h"
#include "features/sell/ui/sync_dialog.h"
#include "sell_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::run;
using test::spinUntil;

// A page with no sales: the amounts are strings and the counts are numbers, as the fake service
// has to send them.
Json shotSalesPage() {
  return Json{{"data", Json::array()},
              {"summary", Json{{"count", 0}, {"sales", "0"}, {"returned", "0"}, {"net", "0"}}},
              {"total", 0},
              {"page", 1},
              {"limit", 1}};
}

TEST(SellScreenshot, SheetMenuDialogsAndCardInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath also succeeds when the folder exists, so a repeated run writes over the pictures of the
  // same name.
  ASSERT_TRUE(QDir().mkpath(dir));
  test::SellWorld sell;
  PosContext shop = test::contextFor(QStringLiteral("shop-a"));
  shop.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.refund"), QStringLiteral("pos.drawer"),
                      QStringLiteral("shop.manage")};
  shop.store.name = QStringLiteral("Dhanmondi Crafts");
  shop.tenantSlug = QStringLiteral("dhanmondi");
  sell.service.on("GET", "/api/v1/app/pos/sales", FakeAnswer::json(shotSalesPage()));
  ASSERT_TRUE(sell.open(shop));

  // Two held bills, one under a customer's name.
  for (int i = 0; i < 3; ++i) sell.till().add(test::itemOf(QStringLiteral("v%1").arg(i), QStringLiteral("1250")));
  // park() takes a function that makes the label from a number; these tests return fixed text and
  // ignore it.
  ASSERT_TRUE(sell.till().park([](std::int64_t) { return QStringLiteral("3 items"); }));
  api::CounterItemDto saree = test::itemOf(QStringLiteral("s1"), QStringLiteral("8450"));
  saree.name = QStringLiteral("Jamdani saree, red and gold");
  sell.till().add(saree);
  sell.till().newCustomer(NewCustomer{.phone = QStringLiteral("01711-223344")});
  ASSERT_TRUE(sell.till().park([](std::int64_t) { return QStringLiteral("1 item"); }));
  // Holding empties the bill, so one more item is added to leave a current bill beside the two
  // held ones.
  sell.till().add(test::itemOf(QStringLiteral("v9"), QStringLiteral("300")));

  // Two queued sales: one refused with the service's messages, one waiting.
  sell.service.on("POST", test::kSalesPath,
                  FakeAnswer::json(Json{{"message", Json::array({"Stock ran out for Silk scarf"})}}, 422));
  // The order makes the two states: this sale is in the queue when sync() runs and meets the 422,
  // while the second is queued after that sync. Queuing both first would show two refusals.
  run(sell.till().queue().enqueue(test::cashSaleOf(QStringLiteral("a"), "1450"), QStringLiteral("k-1"),
                          QStringLiteral("Rahima Khatun"), Decimal(1450)));
  run(sell.till().sync());
  run(sell.till().queue().enqueue(test::cashSaleOf(QStringLiteral("b"), "1450"), QStringLiteral("k-2"),
                          QStringLiteral("2 items"), Decimal(620)));

  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme is applied before the pass builds its window and dialogs, so they are created
      // under the fonts and colours they are pictured with.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString suffix = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                         brightness == Brightness::light ? u"light" : u"dark");
      // Turns the event loop a few times before grabbing, so pending layout and paint work is
      // done. The checks are EXPECTs, so one bad picture does not keep the others from being
      // written. A name comes out as sell_sync_bn_dark.png.
      const auto save = [&](QWidget* w, const char* what) {
        for (int turn = 0; turn < 5; ++turn) test::drainEvents();
        const QString name = QStringLiteral("%1/sell_%2_%3.png").arg(dir, QString::fromLatin1(what), suffix);
        EXPECT_TRUE(w->grab().toImage().save(name)) << name.toStdString();
        for (const QLabel* label : w->findChildren<QLabel*>()) {
          if (label->text().isEmpty()) continue;
          // QLabel guesses the format by default and would render text that looks like markup.
          // Names and service messages reach these labels, so each non-empty one has to be set to
          // plain text.
          EXPECT_EQ(label->textFormat(), Qt::PlainText)
              << what << " " << label->metaObject()->className() << " " << label->text().toStdString();
        }
      };
      // Built anew for each language and theme. It is declared before the dialogs that take it as
      // parent, so they are destroyed first and the window never tries to delete an object on the
      // stack.
      QWidget window;
      new PosStringsScope(&window, strings);
      auto* column = new QVBoxLayout(&window);
      window.resize(1100, 700);

      ShortcutsDialog sheet(&window);
      sheet.show();
      save(&sheet, "shortcuts");
      sheet.hide();

      MoreMenu::Actions actions;
      // The menu is only drawn here, so its actions do nothing.
      actions.hold = [] {};
      actions.openExchange = [](std::optional<QString>) {};
      actions.saveQuotation = [] {};
      actions.openQuotations = [] {};
      auto* more = new MoreMenu(sell.container(), actions, &window);
      column->addWidget(more, 0, Qt::AlignRight);
      more->setValues(shop, sell.state(), shop.registers[0]);
      auto* card = new FirstRunCard(sell.container(), &window);
      column->addWidget(card);
      column->addStretch(1);
      window.show();
      // The card may not show at once, so the picture waits until it says it does.
      ASSERT_TRUE(spinUntil([&] { return card->showing(); }));
      save(card, "first_run");
      // popup() returns at once, which leaves the menu open for the grab; exec() would block until
      // someone closed it.
      more->menu()->popup(window.mapToGlobal(QPoint(700, 60)));
      save(more->menu(), "more_menu");
      more->menu()->hide();

      HeldBillsDialog held(&window, sell.container());
      held.show();
      save(&held, "held_bills");
      held.hide();

      SyncDialog queued(&window, sell.container());
      queued.show();
      // The rows are loaded after the dialog is shown; without this wait the picture could be of
      // an empty list.
      ASSERT_TRUE(spinUntil([&] { return queued.rowCount() == 2; }));
      save(&queued, "sync");
      queued.hide();
    }
  }
}

}  // namespace
}  // namespace ivrelt
