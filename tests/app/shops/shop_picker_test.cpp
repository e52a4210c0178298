#include "app/shops/shop_picker_screen.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/api/generated/models/auth.h"
#include "core/session_rig.h"
#include "core/ui/theme.h"

namespace ivrelt {
namespace {

TEST(ShopInitial, TakesTheWholeFirstCharacterUpperCased) {
  EXPECT_EQ(shopInitial(QStringLiteral("north")), QStringLiteral("N"));
  EXPECT_EQ(shopInitial(QString()), QStringLiteral("?"));
  // "e" with a combining acute accent is one character of two code points.
  EXPECT_EQ(shopInitial(QStringLiteral("e\u0301cole")), QStringLiteral("E\u0301"));
  // A Bengali consonant with its vowel sign.
  EXPECT_EQ(shopInitial(QStringLiteral("\u0995\u09BE\u09B2\u09BE")), QStringLiteral("\u0995\u09BE"));
  EXPECT_EQ(shopInitial(QStringLiteral("\U0001F600 shop")), QStringLiteral("\U0001F600"));
}

TEST(ShopPickerScreen, ListsTheSessionsShopsAndSelectsTheTappedOne) {
  test::SessionRig rig;
  rig.answerOnline("u-1", {"s-1", "s-2"});
  ProviderContainer& c = rig.startSettled();
  ShopPickerScreen empty(c);
  EXPECT_TRUE(empty.findChildren<ShopRow*>().isEmpty());
  EXPECT_NE(empty.findChild<QPushButton*>(QStringLiteral("signOut")), nullptr);

  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"})));
  ShopPickerScreen picker(c);
  test::drainEvents();
  const auto rows = picker.findChildren<ShopRow*>();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1]->shopId(), QStringLiteral("s-2"));
  rows[1]->click();
  ASSERT_TRUE(test::spinUntil([&] { return rig.state().signedIn()->activeShopId == QStringLiteral("s-2"); }));
}

TEST(ShopPickerScreen, RowsStayInPlaceWithTheirFocusWhenTheSessionChanges) {
  test::SessionRig rig;
  rig.answerOnline("u-1", {"s-1", "s-2"});
  ProviderContainer& c = rig.startSettled();
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"})));
  ShopPickerScreen picker(c);
  picker.resize(1024, 640);
  picker.show();
  test::drainEvents();
  auto rows = picker.findChildren<ShopRow*>();
  ASSERT_EQ(rows.size(), 2);
  ShopRow* second = rows[1];
  second->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(picker.focusWidget(), second);

  // A third shop arrives: the rows shown stay the same widgets, the focused one keeps the focus.
  rig.answerOnline("u-1", {"s-1", "s-2", "s-3"});
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2", "s-3"})));
  test::drainEvents();
  rows = picker.findChildren<ShopRow*>();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows.contains(second));
  EXPECT_EQ(second->shopId(), QStringLiteral("s-2"));
  EXPECT_EQ(picker.focusWidget(), second);

  // A shop gone takes only its own row.
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-2", "s-3"})));
  test::drainEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  rows = picker.findChildren<ShopRow*>();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows.indexOf(second) >= 0, true);
  EXPECT_EQ(picker.focusWidget(), second);
}

TEST(ShopRow, StandsAtLeastItsAvatarsHeightInsideTheButtonsBorder) {
  for (bool bangla : {false, true}) {
    SCOPED_TRACE(bangla ? "bn" : "en");
    applyTheme(buildTheme(Brightness::light, bangla));
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* row = new ShopRow;
    api::TenantSummaryDto shop;
    shop.id = QStringLiteral("s-1");
    shop.name = QStringLiteral("দোকান North");
    shop.slug = QStringLiteral("north");
    row->setShop(shop);
    layout->addWidget(row);
    page.resize(440, 300);
    page.show();
    test::drainEvents();
    EXPECT_GE(row->height(), ShopRow::kHeight);
    auto* avatar = row->findChild<QLabel*>(QStringLiteral("avatar"));
    ASSERT_NE(avatar, nullptr);
    const QRect inside = row->rect().adjusted(1, 1, -1, -1);
    EXPECT_TRUE(inside.contains(avatar->geometry())) << avatar->geometry().y() << " of " << row->height();
  }
}

}  // namespace
}  // namespace ivrelt
