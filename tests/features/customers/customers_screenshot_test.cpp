// The demo shop's customers page with a customer open, one with a message history of two pages
// and one without messages, in both languages and themes, kept under the build tree for a person
// to look at. Asserted: no label runs past the right edge of the page.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>

#include "core/ui/busy_button.h"

#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "customers_screen_rig.h"
#include "demo_catalogue.h"
#include "demo_customers.h"
#include "demo_orders.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::spinUntil;

// Walks the label descendants of the page at any depth and returns the texts of those that end too
// far right, so an empty result means nothing is cut off and a failed comparison prints the
// offending texts.
std::vector<std::string> customersCutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    // Labels hidden within the page may never have been laid out, so their geometry says nothing
    // about what a person would see.
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    // The point is mapped from the label's own coordinates to the page's, since a label may sit
    // several containers deep and its x alone would be relative to its parent.
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    // One pixel of slack: on a page 800 wide, a label ending at 801 passes and one ending at 802
    // is reported.
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

TEST(CustomersScreenshot, TheDemoShopsCustomersWithAndWithoutMessages) {
  ASSERT_TRUE(registerFonts());
  // Taken once, so the four combinations of language and theme are seeded from the same instant.
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // Set before the rig builds its widgets. The theme outlives this loop, which is why the test
      // ends by putting the light, non-Bengali one back.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      test::CustomersScreenRig r({"customers.read", "orders.read"}, locale);
      auto orders = demo::makeOrderStore(demo::makeCatalogue(), "s-1", now);
      // The same orders feed both scripts, so the order lines in the pane and the customer figures
      // come from one source.
      demo::scriptOrders(r.rig.service, orders);
      demo::scriptCustomers(r.rig.service, orders);
      CustomersScreen& screen = r.open(QStringLiteral("/customers/cus-1"));
      // The answers arrive through the event loop, so each part of the page is awaited before the
      // picture is taken; otherwise it could show a half-loaded page.
      ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() >= 40; }));
      ASSERT_TRUE(spinUntil([&] { return r.pane->messageRows()->count() == 6; }));
      ASSERT_TRUE(spinUntil([&] { return r.pane->orderLines()->count() > 0; }));
      test::saveScreenshot(r.window, QStringLiteral("customers_contact_") + tag);
      EXPECT_EQ(customersCutOff(screen), std::vector<std::string>{});
      // The messages sit inside the pane's scroll area, so the button for older ones is scrolled
      // into view before the second picture.
      r.pane->findChild<QScrollArea*>(QStringLiteral("customerScroll"))->ensureWidgetVisible(r.pane->moreMessages());
      test::saveScreenshot(r.window, QStringLiteral("customers_messages_") + tag);

      // Eleven orders: a pager under the first ten.
      r.go(QStringLiteral("/customers/cus-17"));
      ASSERT_TRUE(spinUntil([&] { return r.pane->orderLines()->count() == 10; }));
      test::saveScreenshot(r.window, QStringLiteral("customers_pager_") + tag);

      r.go(QStringLiteral("/customers/cus-103"));
      // Waiting for the empty state, not just for zero rows, tells a finished load without
      // messages from one still under way.
      ASSERT_TRUE(spinUntil([&] { return r.pane->messagesStates()->state() == PageState::empty; }));
      r.pane->findChild<QScrollArea*>(QStringLiteral("customerScroll"))
          ->ensureWidgetVisible(r.pane->messagesStates());
      test::saveScreenshot(r.window, QStringLiteral("customers_plain_") + tag);
      EXPECT_EQ(customersCutOff(screen), std::vector<std::string>{});
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
