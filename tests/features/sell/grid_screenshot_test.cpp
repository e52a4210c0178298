// The product grid as tiles and as a list, the variant picker, the buy price peek and the
// category tree, in both languages and both themes, kept under the build tree for a person to
// look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "core/ui/theme.h"
#include "features/sell/ui/category_tree.h"
#include "features/sell/ui/product_grid.h"
#include "features/sell/ui/variant_picker.h"
#include "grid_fixture.h"
#include "grid_window.h"
#include "l10n/strings.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

// For example "list" in English on the dark theme becomes sell_list_en_dark.png. All four parts
// are put in by one arg() call, so a percent sign in the directory is not taken for a placeholder.
QString shotName(const QString& dir, const char* which, const PosStrings& strings, Brightness brightness) {
  return QStringLiteral("%1/sell_%2_%3_%4.png")
      .arg(dir, QString::fromLatin1(which), strings.locale(), brightness == Brightness::light ? u"light" : u"dark");
}

TEST(GridScreenshotTest, GridListPickerPeekAndTree) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath also succeeds when the directory is already there, so repeated runs write over the
  // earlier pictures.
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      // Set before the window is built, so its widgets start out in the right theme. The language
      // matters too, as the theme is built differently for Bengali.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      for (const bool list : {false, true}) {
        QWidget window;
        auto [tree, grid, choice] = test::treeBesideGrid(window, strings);
        // The two passes also differ in their selection, so that a nested category, a named brand
        // and the entry for unbranded goods are all seen selected.
        choice.category = list ? QStringLiteral("shirts") : QStringLiteral("rice");
        choice.brands = test::gridBrands();
        choice.brand = list ? kNoBrandKey : QStringLiteral("Yellow");
        tree->setChoice(choice);
        grid->setCurrency(QStringLiteral("BDT"));
        grid->setCanManage(true);
        grid->setListView(list);
        grid->setItems(test::gridShop());
        grid->setBillQuantities(
            {{QStringLiteral("shirt-s"), 1}, {QStringLiteral("shirt-xl"), 2}, {QStringLiteral("rice"), 3}});
        grid->setFavouriteIds({QStringLiteral("rice"), QStringLiteral("shirt-m")});
        window.resize(1100, list ? 760 : 900);
        window.show();
        test::drainEvents();
        // One product's buy price revealed, beside hidden ones.
        for (int i = 0; i < grid->groups().size(); ++i) {
          // toggleCost takes the position of a group, not an id, so the shirt is looked up first.
          if (grid->groups()[i].productId == u"shirt") grid->toggleCost(i);
        }
        test::drainEvents();
        EXPECT_TRUE(grid->costRevealed(QStringLiteral("shirt")));
        EXPECT_FALSE(grid->costRevealed(QStringLiteral("rice")));
        const QString name = shotName(dir, list ? "list" : "grid", strings, brightness);
        EXPECT_TRUE(window.grab().toImage().save(name)) << name.toStdString();

        if (list) continue;
        // The picker over the grid, the shirt's buy price revealed.
        for (int i = 0; i < grid->groups().size(); ++i) {
          if (grid->groups()[i].productId == u"shirt") grid->tapGroup(i);
        }
        VariantPicker* picker = nullptr;
        // The picker is a window of its own and may appear after the tap has returned, so it is
        // searched for among the top-level windows until it is visible.
        ASSERT_TRUE(test::spinUntil([&] {
          for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<VariantPicker*>(w); p && p->isVisible()) picker = p;
          }
          return picker != nullptr;
        }));
        test::drainEvents();
        for (const QLabel* label : picker->findChildren<QLabel*>()) {
          // Plain text keeps a product name with markup characters from being read as HTML.
          EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
        const QString pickerName = shotName(dir, "picker", strings, brightness);
        EXPECT_TRUE(picker->grab().toImage().save(pickerName)) << pickerName.toStdString();
        // Closed before the window goes out of scope, so the next pass cannot find this picker
        // instead of its own.
        picker->reject();
        test::drainEvents();
      }
    }
  }
  // The theme belongs to the whole application and would otherwise stay dark and Bengali for later
  // tests.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
