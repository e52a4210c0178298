// The orders page of the demo shop's few hundred orders, with and without an order open and
// with its filters dialog, in both languages and themes at the usual and the smallest window,
// kept under the build tree for a person to look at. Asserted: no label runs past the right
// edge of the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>

#include "core/ui/count_chip.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_catalogue.h"
#include "demo_orders.h"
#include "features/orders/ui/incomplete_dialog.h"
#include "features/orders/ui/orders_filters_dialog.h"
#include "orders_screen_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::spinUntil;

std::vector<std::string> labelsCutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

TEST(OrdersScreenshot, TheDemoShopsOrdersInBothLanguagesThemesAndSizes) {
  ASSERT_TRUE(registerFonts());
  // The list asks for its window from this computer's clock, so the orders are placed up to it:
  // orders fixed to one day fell out of the week's window a few days later.
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      for (const QSize size : {QSize(1366, 800), QSize(1024, 640)}) {
        applyTheme(buildTheme(brightness, strings.isBangla()));
        const QString tag = QStringLiteral("%1_%2_%3")
                                .arg(QString::fromLatin1(locale), brightness == Brightness::light ? u"light" : u"dark",
                                     QString::number(size.width()));
        SCOPED_TRACE(tag.toStdString());
        test::OrdersScreenRig r(test::kAllOrderRights, locale);
        demo::scriptOrders(r.rig.service, demo::makeOrderStore(demo::makeCatalogue(), "s-1", now));
        r.window.resize(size);
        OrdersScreen& screen = r.open(QStringLiteral("/orders?status=PENDING"));
        r.settleAccess();
        ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() >= 20; }));
        ASSERT_TRUE(spinUntil([&] { return !screen.tabs()->chip(1)->countText().isEmpty(); }));
        screen.frame()->table()->toggleTick(screen.rows()->idAt(1));
        screen.frame()->table()->toggleTick(screen.rows()->idAt(2));
        test::saveScreenshot(r.window, QStringLiteral("orders_list_") + tag);
        EXPECT_EQ(labelsCutOff(screen), std::vector<std::string>{});

        screen.frame()->table()->ticks().clear();
        emit screen.frame()->table()->ticksChanged();
        // As the router would: the open order's pane in the child area.
        const QString open = screen.rows()->idAt(0);
        r.childArea->addWidget(makeOrderDetail(*r.rig.container, open, nullptr));
        screen.routeUpdated(test::matchOf(QStringLiteral("/orders/") + open +
                                          QStringLiteral("?range=week&payment=UNPAID&customer=cus-2")));
        ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() > 0; }));
        test::saveScreenshot(r.window, QStringLiteral("orders_open_") + tag);
        EXPECT_EQ(labelsCutOff(screen), std::vector<std::string>{});

        if (size.width() == 1366) {
          auto* filters = new OrdersFiltersDialog(
              screen.query(), [] { return QDate(2026, 12, 15); }, &r.window);
          filters->show();
          test::saveScreenshot(*filters, QStringLiteral("orders_filters_") + tag);
          delete filters;
          auto* incomplete = new IncompleteDialog(*r.rig.container, &r.window);
          incomplete->show();
          ASSERT_TRUE(spinUntil([&] { return incomplete->rows().size() >= 30; }));
          test::saveScreenshot(*incomplete, QStringLiteral("orders_incomplete_") + tag);
          delete incomplete;
        }
      }
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
