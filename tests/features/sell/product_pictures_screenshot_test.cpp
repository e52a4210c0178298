// The product grid as cards and as a list with pictures served on loopback (one gone, one
// product without any), in both languages and both themes, kept under the build tree for a person
// to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>

#include <map>

#include "core/ui/theme.h"
#include "features/sell/model/product_images.h"
#include "features/sell/ui/category_tree.h"
#include "features/sell/ui/product_grid.h"
#include "grid_fixture.h"
#include "grid_window.h"
#include "l10n/strings.h"
#include "picture_fixture.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;

// Checks only that the eight served pictures arrive, that the cable's fails, and that each
// screenshot is written; no pixel is compared. Every round builds its own window and grid and
// waits for the pictures before grabbing.
TEST(ProductPicturesScreenshotTest, GridAndListWithPictures) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath also succeeds when the directory is already there, and QImage::save would not create
  // it.
  ASSERT_TRUE(QDir().mkpath(dir));
  FakeService service;
  // Product to its picture's backdrop and object colours.
  const std::map<QString, std::pair<QColor, QColor>> photos = {
      {QStringLiteral("shirt"), {QColor(0xd9e4ec), QColor(0x6f8fb0)}},
      {QStringLiteral("rice"), {QColor(0xefe6d2), QColor(0xf4f1e8)}},
      {QStringLiteral("oil"), {QColor(0xf3ecc2), QColor(0xe0b422)}},
      {QStringLiteral("saree"), {QColor(0xf1d9d4), QColor(0xb3262d)}},
      {QStringLiteral("sandal"), {QColor(0xe6ddd3), QColor(0x8a5a35)}},
      {QStringLiteral("cups"), {QColor(0xe9e1d9), QColor(0xb86a3c)}},
      {QStringLiteral("bag"), {QColor(0xe4e8d9), QColor(0xb59a63)}},
      {QStringLiteral("charger"), {QColor(0xdfe2e6), QColor(0x2c2f33)}},
  };
  for (const auto& [product, colours] : photos) {
    service.on("GET", "/" + product.toStdString() + ".png",
               FakeAnswer::text(test::photoPng(colours.first, colours.second), 200, "image/png"));
  }
  QList<api::CounterItemDto> items = test::gridShop();
  for (api::CounterItemDto& i : items) {
    // Goes by product, so all variants of one product share a URL and it is fetched once per grid.
    // The path has to match the one registered above; "cable" has no entry in the map, so no
    // answer is registered for it.
    if (photos.count(i.productId)) i.imageUrl = service.baseUrl() + "/" + i.productId + ".png";
    // Gone from its host: the empty picture area. The tea has none: its initial.
    if (i.productId == u"cable") i.imageUrl = service.baseUrl() + "/cable.png";
  }

  // Two languages, two themes and two layouts make eight files.
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      for (const bool list : {false, true}) {
        QWidget window;
        auto [tree, grid, choice] = test::treeBesideGrid(window, strings);
        tree->setChoice(choice);
        // Watching starts before the items are set and the window shown, so no arrival is missed.
        QSignalSpy arrived(grid->images(), &ProductImages::arrived);
        grid->setCurrency(QStringLiteral("BDT"));
        // Chosen before the window is shown: cards and rows ask for different widths, and drawing
        // both would fetch pictures twice and push the count past eight.
        grid->setListView(list);
        grid->setItems(items);
        grid->setBillQuantities({{QStringLiteral("shirt-s"), 1}, {QStringLiteral("rice"), 3}});
        grid->setFavouriteIds({QStringLiteral("rice")});
        // Only drawn rows ask for their picture, so the window must be big enough to show all
        // eight photo products and the cable, or the wait below never ends well.
        window.resize(1100, list ? 760 : 900);
        window.show();
        ASSERT_TRUE(test::spinUntil([&] {
          return arrived.size() == qsizetype(photos.size()) &&
                 grid->images()->failed(service.baseUrl() + QStringLiteral("/cable.png"));
        }));
        test::drainEvents();
        // The multi-argument arg() fills all the places in one pass, so a percent sign in the
        // directory's path is not taken for another place.
        const QString name = QStringLiteral("%1/sell_pictures_%2_%3_%4.png")
                                 .arg(dir, list ? u"list" : u"grid", strings.locale(),
                                      brightness == Brightness::light ? u"light" : u"dark");
        EXPECT_TRUE(window.grab().toImage().save(name)) << name.toStdString();
      }
    }
  }
  // The theme outlives the windows, and the last round leaves the dark one set.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
