#include "app/shops/shop_picker_screen.h"

#include <QLabel>
#include <gtest/gtest.h>

#include "core/session_rig.h"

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

}  // namespace
}  // namespace ivrelt
