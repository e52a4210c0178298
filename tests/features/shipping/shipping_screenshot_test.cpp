// The shipments page of the demo shop with a delivered parcel open beside the list, and the
// booking dialog, in both languages and themes, kept under the build tree for a person to look
// at. Asserted: no label of the page runs past its right edge.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>

#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_catalogue.h"
#include "demo_orders.h"
#include "demo_shipping.h"
#include "features/shipping/public/book_courier_dialog.h"
#include "features/shipping/ui/shipment_detail_pane.h"
#include "features/shipping/ui/shipments_screen.h"
#include "shipping_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::spinUntil;

// Lists the texts of labels whose right edge lies beyond the page. Positions are mapped to the
// page first, since a label's own coordinates are relative to its parent. Hidden and empty labels
// are skipped, and one pixel of slack is allowed: on a page 1366 wide an edge at 1367 still
// passes.
std::vector<std::string> shippingLabelsCutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

TEST(ShippingScreenshot, TheDemoShopsParcelsInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme is set before any widget is built, so the page and the dialog start out with its
      // colours and fonts.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      test::ShippingRig r(test::kShippingRights, locale);
      auto orders = demo::makeOrderStore(demo::makeCatalogue(), "s-1", now);
      demo::scriptOrders(r.rig.service, orders);
      demo::scriptShipping(r.rig.service, orders);
      r.start();
      auto* screen = new ShipmentsScreen(*r.rig.container, {}, &r.window);
      screen->resize(r.window.size());
      r.window.show();
      // A full page of 25 rows and a visible first card show that both the list and the figures
      // have arrived.
      ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 25 && screen->statCards()[0]->isVisible(); }));
      r.settleAccess();
      QString delivered;
      // Takes the first row whose second cell has the good tone, and the loop ends as soon as an
      // id is found.
      for (int i = 0; i < screen->rows()->rowCount() && delivered.isEmpty(); ++i) {
        if (screen->rows()->rowAt(i).cells[1].tone == Tone::good) delivered = screen->rows()->idAt(i);
      }
      ASSERT_FALSE(delivered.isEmpty());
      screen->select(delivered);
      ASSERT_TRUE(spinUntil([&] {
        return screen->detailPane() && screen->detailPane()->view().has_value() &&
               screen->detailPane()->states()->state() == PageState::content;
      }));
      test::saveScreenshot(r.window, QStringLiteral("shipments_") + tag);
      EXPECT_EQ(shippingLabelsCutOff(*screen), std::vector<std::string>{});

      // The dialog runs as a task, so the call returns while it is open. The task is kept to be
      // finished after the dialog is closed.
      auto booking = showBookCourierDialog(&r.window, *r.rig.container, test::bookingOrder());
      BookCourierDialog* dialog = nullptr;
      // The dialog is looked up anew on each turn, as it and its three connections may appear
      // late.
      ASSERT_TRUE(spinUntil([&] {
        dialog = r.window.findChild<BookCourierDialog*>();
        return dialog != nullptr && dialog->connectionButtons().size() == 3;
      }));
      dialog->connectionButtons()[0]->click();
      test::saveScreenshot(*dialog, QStringLiteral("book_courier_") + tag);
      dialog->reject();
      // Rejecting the dialog ends the task, and its result must say that nothing was booked.
      EXPECT_FALSE(test::run(std::move(booking)));
      // Removes the screen while the container it was built on still exists.
      delete screen;
    }
  }
  // The theme applies to the whole application, so the light one without Bangla is put back for
  // the tests that follow.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
