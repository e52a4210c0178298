// The demo shop's payments page with a payment open, its refunds and the refund dialog, in both
// languages and themes, kept under the build tree for a person to look at. Asserted: no label
// runs past the right edge of the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>

#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/list_frame.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_catalogue.h"
#include "demo_orders.h"
#include "demo_payments.h"
#include "features/transactions/ui/gateway_refund_dialog.h"
#include "features/transactions/ui/payment_detail_panel.h"
#include "features/transactions/ui/transactions_screen.h"
#include "support/screenshots.h"
#include "transactions_rig.h"

namespace ivrelt {
namespace {

using test::spinUntil;

// Gives back the texts of the offending labels rather than a yes or no, so a failed comparison
// with an empty list prints which labels ran over.
std::vector<std::string> paymentsCutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    // isVisibleTo asks whether the label would show if the page did, so labels inside hidden
    // parts, which have no settled place, are passed over.
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    // The label's top right corner is mapped into page coordinates, so labels nested at different
    // depths are measured against the same edge.
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    // One pixel of slack: on a page 800 wide, a right edge at 801 passes and one at 802 is
    // reported.
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

TEST(TransactionsScreenshot, TheDemoShopsPaymentsARefundAndTheRefundDialog) {
  ASSERT_TRUE(registerFonts());
  // Read once, so all four variants build their orders from the same moment.
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      test::PayServiceRig r({"payments.read", "payments.refund", "orders.read"}, locale);
      auto orders = demo::makeOrderStore(demo::makeCatalogue(), "s-1", now);
      demo::scriptPayments(r.rig.service, orders);
      r.start();
      // The window is the parent, so it also deletes the screen when a failed ASSERT leaves the
      // test early.
      auto* screen = new TransactionsScreen(*r.rig.container, {}, &r.window);
      screen->resize(r.window.size());
      r.window.show();
      ASSERT_TRUE(spinUntil([&] { return screen->paymentRows()->rowCount() == 25; }));
      screen->select(QStringLiteral("pay-1001"));
      // The panel may not exist yet while this is polled, so the null check has to come before the
      // call to view().
      ASSERT_TRUE(spinUntil([&] { return screen->detailPanel() && screen->detailPanel()->view().has_value(); }));
      ASSERT_TRUE(spinUntil([&] { return screen->statCards().at(0)->isVisibleTo(screen); }));
      test::saveScreenshot(r.window, QStringLiteral("transactions_payment_") + tag);
      EXPECT_EQ(paymentsCutOff(*screen), std::vector<std::string>{});

      // The panel's lower half: the refunds against the order and what the gateway said, each
      // event's time whole at the right of its line.
      DataTable* events = screen->detailPanel()->eventsTable();
      if (auto* scroll = screen->detailPanel()->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(events, 0, 0);
      test::saveScreenshot(r.window, QStringLiteral("transactions_payment_events_") + tag);
      // The header's length is the sum of the column widths; within the viewport's width, no
      // column is pushed out of sight.
      EXPECT_LE(events->horizontalHeader()->length(), events->viewport()->width());
      if (auto* scroll = screen->detailPanel()->findChild<QScrollArea*>()) scroll->ensureVisible(0, 0);

      ASSERT_TRUE(screen->detailPanel()->refundButton()->isVisibleTo(screen));
      screen->detailPanel()->refundButton()->click();
      GatewayRefundDialog* dialog = nullptr;
      ASSERT_TRUE(spinUntil([&] {
        dialog = r.window.findChild<GatewayRefundDialog*>();
        // Finding the dialog is not enough, since it can exist before it is shown; the picture
        // needs it visible.
        return dialog != nullptr && dialog->isVisible();
      }));
      test::saveScreenshot(*dialog, QStringLiteral("transactions_refund_dialog_") + tag);
      dialog->cancelButton()->click();
      // Waits until the dialog is gone from the window's children, not merely hidden, so that it
      // cannot linger into the next picture.
      ASSERT_TRUE(spinUntil([&] { return r.window.findChild<GatewayRefundDialog*>() == nullptr; }));

      screen->viewSegments()->buttons().at(2)->click();
      ASSERT_TRUE(spinUntil([&] { return screen->refundRows()->rowCount() > 0; }));
      test::saveScreenshot(r.window, QStringLiteral("transactions_refunds_") + tag);
      EXPECT_EQ(paymentsCutOff(*screen), std::vector<std::string>{});
      // Deleted while the rig it refers to still lives; events left in the queue are then run
      // before the next variant starts.
      delete screen;
      test::drainEvents();
    }
  }
  // The theme outlives the test, and the last pass leaves it dark with the Bangla setting, so the
  // light one without it is put back.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
