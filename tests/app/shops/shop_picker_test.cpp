/*
 * Tests the choice of a shop at three levels: the letter cut from a name, the view and rows
 * computed from a list of shops, and the screen over a real session. On the screen the data runs
 * in a circle: the controller signs in, the session's shops become table rows, and a key press on
 * a row sets the active shop in the session. Events are drained after a sign-in so that the table
 * has caught up before it is read.
 */
#include "app/shops/shop_picker_screen.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/shops/shop_picker_model.h"
#include "core/api/generated/models/auth.h"
#include "core/session_rig.h"
#include "core/ui/data_table.h"
#include "core/ui/page_states.h"
#include "core/ui/table_model.h"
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
  // This character lies outside the 16-bit range and takes two QChars, so cutting off a single
  // QChar would leave half of it.
  EXPECT_EQ(shopInitial(QStringLiteral("\U0001F600 shop")), QStringLiteral("\U0001F600"));
}

api::TenantSummaryDto pickerShop(const char* id, const QString& name, const char* slug) {
  api::TenantSummaryDto shop;
  shop.id = QString::fromLatin1(id);
  shop.name = name;
  shop.slug = QString::fromLatin1(slug);
  return shop;
}

TEST(ShopPickerView, TheTitleAndTheEmptyStateFollowTheShops) {
  const PosStrings strings(QStringLiteral("en"));
  const ShopPickerView none = shopPickerView(strings, {});
  EXPECT_EQ(none.state, PageState::empty);
  EXPECT_TRUE(none.title.isEmpty()) << "the empty state says it instead";
  EXPECT_EQ(none.emptyTitle, QStringLiteral("This account has no shop yet."));
  EXPECT_EQ(none.emptyBody, QStringLiteral("Create your shop on the web dashboard, then sign in here again."));
  const ShopPickerView some = shopPickerView(strings, {pickerShop("s-1", QStringLiteral("north"), "north")});
  EXPECT_EQ(some.state, PageState::content);
  EXPECT_EQ(some.title, QStringLiteral("Choose the shop for this counter"));

  // One row: the avatar's letter, the name over the slug, the chevron.
  const TableRow row = shopTableRow(pickerShop("s-2", QStringLiteral("দোকান North"), "north"));
  EXPECT_EQ(row.id, QStringLiteral("s-2"));
  // Fatal, because the cells are read by index right below.
  ASSERT_EQ(row.cells.size(), shopColumns().size());
  EXPECT_EQ(row.cells[0].text, QStringLiteral("দো"));
  EXPECT_EQ(row.cells[1].text, QStringLiteral("দোকান North"));
  EXPECT_EQ(row.cells[1].sub, QStringLiteral("north"));
}

TEST(ShopPickerScreen, ListsTheSessionsShopsAndDownAndEnterSelectOne) {
  test::SessionRig rig;
  rig.answerOnline("u-1", {"s-1", "s-2"});
  ProviderContainer& c = rig.startSettled();
  // Built before anybody has signed in, so the session has no shops. Signing out must still be
  // possible from here, hence the button.
  ShopPickerScreen empty(c);
  EXPECT_EQ(empty.table()->model()->rowCount(), 0);
  EXPECT_EQ(empty.states()->state(), PageState::empty);
  EXPECT_NE(empty.findChild<QPushButton*>(QStringLiteral("signOut")), nullptr);

  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"})));
  ShopPickerScreen picker(c);
  picker.resize(1024, 640);
  picker.show();
  test::drainEvents();
  EXPECT_EQ(picker.states()->state(), PageState::content);
  ASSERT_EQ(picker.table()->model()->rowCount(), 2);
  EXPECT_EQ(picker.table()->tableModel()->idAt(1), QStringLiteral("s-2"));
  // The keys below rest on this: from s-1 one Down leads to s-2, and Return selects it.
  EXPECT_EQ(picker.table()->currentId(), QStringLiteral("s-1")) << "the first shop is ready for Enter";
  QTest::keyClick(picker.table(), Qt::Key_Down);
  QTest::keyClick(picker.table(), Qt::Key_Return);
  // The choice is read from the session, not from the table, so the whole way from the key to the
  // controller is covered.
  ASSERT_TRUE(test::spinUntil([&] { return rig.state().signedIn()->activeShopId == QStringLiteral("s-2"); }));
}

TEST(ShopPickerScreen, RowsStayInPlaceWithTheCurrentOneWhenTheSessionChanges) {
  test::SessionRig rig;
  rig.answerOnline("u-1", {"s-1", "s-2"});
  ProviderContainer& c = rig.startSettled();
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"})));
  ShopPickerScreen picker(c);
  picker.resize(1024, 640);
  picker.show();
  test::drainEvents();
  DataTable* table = picker.table();
  int resets = 0;
  // A model reset makes a view drop its current row. The count has to stay at zero, which means
  // that rows are inserted and removed one by one.
  QObject::connect(table->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  table->setCurrentId(QStringLiteral("s-2"));
  table->setFocus(Qt::TabFocusReason);
  // Asks for the focus inside the picker's window, which does not need that window to be the
  // active one.
  ASSERT_EQ(picker.focusWidget(), table);

  // A third shop arrives: the current row stays the same shop and the table keeps the focus.
  rig.answerOnline("u-1", {"s-1", "s-2", "s-3"});
  // Signing in again as the same user with another list stands for a session whose shops have
  // changed.
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2", "s-3"})));
  test::drainEvents();
  EXPECT_EQ(table->tableModel()->ids(), (QStringList{"s-1", "s-2", "s-3"}));
  EXPECT_EQ(table->currentId(), QStringLiteral("s-2"));
  EXPECT_EQ(picker.focusWidget(), table);

  // A shop gone takes only its own row.
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-2", "s-3"})));
  test::drainEvents();
  EXPECT_EQ(table->tableModel()->ids(), (QStringList{"s-2", "s-3"}));
  EXPECT_EQ(table->currentId(), QStringLiteral("s-2"));
  EXPECT_EQ(picker.focusWidget(), table);
  EXPECT_EQ(resets, 0);
}

TEST(ShopPickerScreen, EveryRowStandsWholeInTheCardInBothLanguages) {
  for (bool bangla : {false, true}) {
    SCOPED_TRACE(bangla ? "bn" : "en");
    // Set before the screen is built, so its rows are laid out with the theme of this round.
    applyTheme(buildTheme(Brightness::light, bangla));
    test::SessionRig rig;
    rig.answerOnline("u-1", {"s-1", "s-2", "s-3"});
    ProviderContainer& c = rig.startSettled();
    test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2", "s-3"})));
    ShopPickerScreen picker(c);
    picker.resize(1024, 640);
    picker.show();
    test::drainEvents();
    DataTable* table = picker.table();
    ASSERT_EQ(table->model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_GE(table->rowHeight(row), 64);
    // The top of the last row plus its height is its lower edge inside the viewport. With three
    // rows of at least 64 pixels the viewport needs 192 or more, or the list would have to scroll.
    EXPECT_GE(table->viewport()->height(), table->rowViewportPosition(2) + table->rowHeight(2))
        << "the last row is cut";
  }
}

}  // namespace
}  // namespace ivrelt
