// The product grid and the category tree driven offscreen: a new item list keeps the widgets,
// taps add at once or through the picker, the star and the buy price peek answer on their own
// parts, and the tree's rows and chevrons ask the till as they should.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "features/sell/ui/category_tree.h"
#include "features/sell/ui/product_grid.h"
#include "features/sell/ui/variant_picker.h"
#include "grid_fixture.h"
#include "l10n/strings.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::gridShop;

class GridWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The strings are attached to the window before the grid is made under it, so the grid can
    // find its language from the start.
    new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    grid_ = new ProductGrid(&window_);
    grid_->setGeometry(0, 0, 820, 700);
    window_.resize(820, 700);
    grid_->setItems(gridShop());
    window_.show();
    // Lets the grid lay out its tiles; the positions asked for in clickTile() depend on it.
    test::drainEvents();
  }
  void TearDown() override {
    // A test may end with a picker still open, and as a top-level window it would be found by the
    // next test. The loop runs over a returned list, so deleting a widget does not disturb it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<VariantPicker*>(w)) delete w;
    }
  }
  int rowOf(const QString& productId) const {
    for (int i = 0; i < grid_->groups().size(); ++i) {
      if (grid_->groups()[i].productId == productId) return i;
    }
    // An unknown id gives -1, which leads to an invalid index and an empty rectangle, so
    // clickTile() fails there instead of clicking somewhere else.
    return -1;
  }
  // A click at a point of a tile, given from the tile's top-left corner (negative: from the
  // right or bottom edge).
  void clickTile(int row, QPoint at) {
    QListView* view = grid_->view();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    ASSERT_TRUE(r.isValid());
    // For example {-22, 22} is 22 pixels left of the right edge and 22 below the top. Zero counts
    // from the left or top.
    const QPoint p(at.x() >= 0 ? r.left() + at.x() : r.right() + at.x(),
                   at.y() >= 0 ? r.top() + at.y() : r.bottom() + at.y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
  }
  static VariantPicker* shownPicker() {
    // Handles the pending events once and looks, which suits a check that no picker came up.
    // openPicker() waits for one instead and gives null if none appears in time.
    test::drainEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<VariantPicker*>(w); p && p->isVisible()) return p;
    }
    return nullptr;
  }
  static VariantPicker* openPicker() {
    VariantPicker* found = nullptr;
    test::spinUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<VariantPicker*>(w); p && p->isVisible()) found = p;
      }
      return found != nullptr;
    });
    return found;
  }

  QWidget window_;
  ProductGrid* grid_ = nullptr;
};

TEST_F(GridWidgetTest, ANewItemListKeepsTheWidgets) {
  // The widgets are compared by address and order, so a grid that rebuilt its children would fail
  // even if it looked the same.
  const QList<QWidget*> before = grid_->findChildren<QWidget*>();
  QListView* view = grid_->view();
  QList<api::CounterItemDto> many;
  for (int i = 0; i < 600; ++i) {
    // Whole-number division gives two variants to each product: v0 and v1 belong to p0, v2 and v3
    // to p1. The 600 items therefore make 300 rows.
    many.append(test::gridItem(QStringLiteral("v%1").arg(i), QStringLiteral("p%1").arg(i / 2),
                               QStringLiteral("Product %1").arg(i / 2), QStringLiteral("100")));
  }
  grid_->setItems(many);
  test::drainEvents();
  EXPECT_EQ(grid_->view(), view);
  EXPECT_EQ(grid_->findChildren<QWidget*>(), before);
  EXPECT_EQ(view->model()->rowCount(), 300);
  grid_->setListView(true);
  grid_->setItems(gridShop());
  test::drainEvents();
  EXPECT_EQ(grid_->findChildren<QWidget*>(), before);
  EXPECT_EQ(view->model()->rowCount(), 10);  // twelve variants of ten products
}

TEST_F(GridWidgetTest, OneVariantIsAddedAtOnce) {
  QSignalSpy tapped(grid_, &ProductGrid::tapped);
  // The point lies clear of the star at the top right and of the price strip at the bottom, so the
  // tap counts for the tile itself.
  clickTile(rowOf("cable"), {40, 40});
  ASSERT_EQ(tapped.size(), 1);
  EXPECT_EQ(tapped[0][0].value<api::CounterItemDto>().variantId, "cable");
  EXPECT_EQ(shownPicker(), nullptr);
}

TEST_F(GridWidgetTest, SeveralVariantsOpenThePickerAndItsChoiceIsAdded) {
  QSignalSpy tapped(grid_, &ProductGrid::tapped);
  // Set before the tap, because the picker's texts for the extra-large shirt are expected to
  // include the 2 already on the bill.
  grid_->setBillQuantities({{QStringLiteral("shirt-xl"), 2}});
  clickTile(rowOf("shirt"), {40, 40});
  EXPECT_EQ(tapped.size(), 0);
  VariantPicker* picker = openPicker();
  ASSERT_NE(picker, nullptr);
  QList<QAbstractButton*> variants;
  // The numbers follow the order of the items in the shop: 0 is S, 1 is M and 2 is XL. M has a
  // stock of 0 and therefore reads "Out".
  for (int i = 0; i < 3; ++i) variants.append(picker->findChild<QAbstractButton*>(QStringLiteral("variant%1").arg(i)));
  ASSERT_FALSE(variants.contains(nullptr));
  EXPECT_TRUE(test::spinUntil([&] { return variants[0]->hasFocus(); }));
  EXPECT_EQ(variants[2]->accessibleName(), "XL");
  EXPECT_EQ(variants[2]->property("status").toString(), "Stock: 2 pcs · 2 on the bill");
  EXPECT_EQ(variants[1]->property("status").toString(), "Out");
  // The buy price only when it is revealed on the product's tile.
  EXPECT_EQ(variants[2]->property("cost").toString(), "");
  variants[2]->click();
  // The choice may reach the grid after click() has returned, so the signal is waited for.
  ASSERT_TRUE(test::spinUntil([&] { return tapped.size() == 1; }));
  EXPECT_EQ(tapped[0][0].value<api::CounterItemDto>().variantId, "shirt-xl");
}

TEST_F(GridWidgetTest, CancellingThePickerAddsNothing) {
  QSignalSpy tapped(grid_, &ProductGrid::tapped);
  clickTile(rowOf("shirt"), {40, 40});
  VariantPicker* picker = openPicker();
  ASSERT_NE(picker, nullptr);
  picker->findChild<QPushButton*>(QStringLiteral("variantPickerCancel"))->click();
  test::drainEvents();
  EXPECT_EQ(tapped.size(), 0);
  // The grid takes the next tap again.
  clickTile(rowOf("shirt"), {40, 40});
  // A grid that still took the cancelled picker for open would ignore this tap.
  EXPECT_NE(openPicker(), nullptr);
}

TEST_F(GridWidgetTest, TheStarPinsTheWholeGroupAndAddsNothing) {
  QSignalSpy tapped(grid_, &ProductGrid::tapped);
  QSignalSpy pinned(grid_, &ProductGrid::pinToggled);
  // The star sits inside the tile, so its click must not also count as a tap, which would open the
  // picker for the shirt. The signal carries all three sizes.
  clickTile(rowOf("shirt"), {-22, 22});
  ASSERT_EQ(pinned.size(), 1);
  EXPECT_EQ(pinned[0][0].value<QList<api::CounterItemDto>>().size(), 3);
  EXPECT_EQ(tapped.size(), 0);
  EXPECT_EQ(shownPicker(), nullptr);
}

TEST_F(GridWidgetTest, ThePeekRevealsOneProductOnlyForManagers) {
  QSignalSpy tapped(grid_, &ProductGrid::tapped);
  // Without the right, the bottom of a tile is just the tile.
  clickTile(rowOf("cable"), {30, -20});
  EXPECT_EQ(tapped.size(), 1);
  EXPECT_FALSE(grid_->costRevealed("cable"));

  grid_->setCanManage(true);
  test::drainEvents();
  clickTile(rowOf("rice"), {30, -20});
  // Still the one tap from the cable: for a manager the same spot on the rice tile shows the buy
  // price and adds nothing. A second click there hides it again.
  EXPECT_EQ(tapped.size(), 1);
  EXPECT_TRUE(grid_->costRevealed("rice"));
  EXPECT_FALSE(grid_->costRevealed("oil"));
  clickTile(rowOf("rice"), {30, -20});
  EXPECT_FALSE(grid_->costRevealed("rice"));
}

TEST(CategoryTreeWidgetTest, RowsAndChevronsAskTheTill) {
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  auto* tree = new CategoryTree(&window);
  tree->resize(220, 600);
  window.show();
  CategoryChoice choice;
  choice.categories = test::gridCategories();
  choice.hasFavourites = true;
  tree->setChoice(choice);
  test::drainEvents();
  QSignalSpy categories(tree, &CategoryTree::categoryChosen);
  QListView* view = tree->view();
  // The tree starts closed, so Clothing, Grocery, Electronics and Home are its only category rows,
  // and Clothing is row 2 after the two fixed ones.
  ASSERT_EQ(view->model()->rowCount(), 6);  // All, Favourites, four top-level categories

  // The chevron of "Clothing" only opens it.
  const QRect clothing = view->visualRect(view->model()->index(2, 0));
  // A click 20 pixels in meets the chevron, one 120 pixels in the label. The rectangle stays right
  // after opening, because the new rows go in below it.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(clothing.left() + 20, clothing.center().y()));
  EXPECT_EQ(categories.size(), 0);
  // Men and Women are added to the six rows. Shirts stays hidden, as its parent Men is still
  // closed.
  EXPECT_EQ(view->model()->rowCount(), 8);
  // Its label selects it.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(clothing.left() + 120, clothing.center().y()));
  ASSERT_EQ(categories.size(), 1);
  EXPECT_EQ(categories[0][0].value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("clothing")));
  // Selecting the open category does not fold it.
  EXPECT_EQ(view->model()->rowCount(), 8);
  // "All" asks for none.
  const QRect all = view->visualRect(view->model()->index(0, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, all.center());
  ASSERT_EQ(categories.size(), 2);
  // The signal carries an empty value for no category, not an empty id.
  EXPECT_EQ(categories[1][0].value<std::optional<QString>>(), std::nullopt);
}

}  // namespace
}  // namespace ivrelt
