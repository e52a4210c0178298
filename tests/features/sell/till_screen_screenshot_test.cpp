// The till screen with a 10-line bill over the product grid, with the category tree where the
// product area is 900 px wide and the chip rows where it is narrower, and with the toast of a hold
// the device could not store, in both languages and both themes, kept under the build tree for a
// person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/db/raw_sqlite.h"
#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/sell/ui/held_bills_dialog.h"
#include "features/sell/ui/product_grid.h"
#include "features/sell/ui/till_screen.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

// Paints the till screen against a fake HTTP service and saves each variant as a PNG, with a few
// checks on the same widgets. One product table feeds both the service's answers and the items put
// on the bill, so the grid and the bill show the same goods. Each test opens one till and reuses
// it for its languages and themes, while every picture gets a new window: theme first, then the
// screen, then a wait for the answers, then the grab. The bill lives in the till and not in the
// window, so it carries over from one picture to the next.
struct ShotProduct {
  const char* variant;
  const char* name;
  const char* price;
};
const ShotProduct kShotProducts[] = {
    {"s1", "জামদানি শাড়ি, লাল", "8500"}, {"s2", "Cotton panjabi", "1850"},       {"s3", "নকশি কাঁথা কুশন কভার", "650"},
    {"s4", "Leather sandals", "2200"},   {"s5", "মাটির চায়ের কাপ (৬টি)", "480"}, {"s6", "Jute shopping bag", "250"},
    {"s7", "Silk scarf", "1200"},        {"s8", "পিতলের মোমদানি", "900"},        {"s9", "Handloom gamchha", "350"},
    {"s10", "বাঁশের ঝুড়ি", "420"},         {"s11", "Phone charger 65 W", "1650"},  {"s12", "Walton 32\" LED TV", "21500"},
};

// Gives the products in the JSON form the service sends; the tests also read it back with fromJson
// to fill the bill. Names go through fromUtf8 because several are Bengali, and fromLatin1 would
// turn each of their bytes into a character of its own. Ids and prices are plain ASCII.
Json shotItems() {
  Json out = Json::array();
  for (const ShotProduct& p : kShotProducts) {
    api::CounterItemDto item = itemOf(QString::fromLatin1(p.variant), QString::fromLatin1(p.price), 7);
    item.name = QString::fromUtf8(p.name);
    item.tracked = true;
    out.push_back(item.toJson());
  }
  return out;
}

// Two levels linked by parentId: Clothes holds Sarees and Panjabi, Home holds Kitchen, and
// Electronics has no children. The first test selects c-saree, so a child and not a top entry is
// the chosen one in its pictures.
Json shotCategories() {
  return Json::array({Json{{"id", "c-clothes"}, {"name", "Clothes"}}, Json{{"id", "c-home"}, {"name", "Home"}},
                      Json{{"id", "c-saree"}, {"name", "Sarees"}, {"parentId", "c-clothes"}},
                      Json{{"id", "c-panjabi"}, {"name", "Panjabi"}, {"parentId", "c-clothes"}},
                      Json{{"id", "c-kitchen"}, {"name", "Kitchen"}, {"parentId", "c-home"}},
                      Json{{"id", "c-tech"}, {"name", "Electronics"}}});
}

// An active register with an open session, which the till needs to show the selling page; without
// openSession it would show the closed-shift card. Amounts are strings and the count is a number.
Json shotRegister() {
  return Json{{"id", "reg-1"},
              {"name", "Front till"},
              {"locationId", "l1"},
              {"locationName", "Main shop"},
              {"isActive", true},
              {"todaySales", "0"},
              {"todayCount", 0},
              {"openSession", Json{{"id", "shift-1"},
                                   {"registerId", "reg-1"},
                                   {"registerName", "Front till"},
                                   {"status", "OPEN"},
                                   {"openingFloat", "2000"},
                                   {"openedAt", "2026-12-15T03:15:00.000Z"},
                                   {"openedBy", Json{{"id", "p1"}, {"name", "Rina Akter"}}}}}};
}

}  // namespace

TEST(TillScreenScreenshot, TenLinesGridTreeAndChipsInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  // applicationDirPath needs a running application object. mkpath also succeeds when the directory
  // is already there, so a repeated run writes over the earlier pictures.
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  FakeService service;
  // The answers are set before the till opens, so its first requests already find them. Catalogue
  // and product search give the same twelve items.
  service.on("GET", kCataloguePath, FakeAnswer::json(shotItems()));
  service.on("GET", kProductsPath, FakeAnswer::json(shotItems()));
  service.on("GET", "/api/v1/app/pos/categories", FakeAnswer::json(shotCategories()));
  // One named brand and one entry with an empty name, marked unbranded, so both kinds of entry
  // reach the screen.
  service.on("GET", "/api/v1/app/pos/brands",
             FakeAnswer::json(Json::array({Json{{"name", "Aarong"}, {"count", 8}, {"unbranded", false}},
                                           Json{{"name", ""}, {"count", 3}, {"unbranded", true}}})));
  // Declared before the world so that it is destroyed after it: the database file's directory
  // outlives the till that uses it.
  QTemporaryDir data;
  TillWorld world(service.baseUrl(), data.filePath(QStringLiteral("shots.sqlite")));
  PosContext shop = contextFor(QStringLiteral("shop-s"), {api::PosRegisterDto::fromJson(shotRegister())});
  // Without pos.sell the screen would show its forbidden page instead of the grid and the bill.
  shop.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.drawer"), QStringLiteral("pos.discount")};
  shop.store.name = QStringLiteral("Dhanmondi Crafts");
  shop.posOnly = true;
  ASSERT_TRUE(world.open(shop));
  world.till().setRegister(QStringLiteral("reg-1"));
  const Json items = shotItems();
  // A new line goes on top of the bill, so adding from the tenth item down to the first leaves s1
  // at the top and s10 at the bottom.
  for (int i = 9; i >= 0; --i) world.till().add(api::CounterItemDto::fromJson(items[std::size_t(i)]));
  world.till().pinGroup({api::CounterItemDto::fromJson(items[4])});
  // Ten different variants make ten lines; adding a variant that is already on the bill would make
  // no new line.
  ASSERT_EQ(world.state().cart.lines.size(), 10);

  struct Size {
    const char* name;
    int width;
    int height;
  };
  // 1440 gives the product area 958 px, over the tree's 900; at 1280 the area has 818 px and
  // shows the chip rows, like 1024.
  const Size sizes[] = {{"tree", 1440, 900}, {"chips", 1024, 768}};
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme belongs to the whole application, so it is set before the window is built and
      // the widgets start out in the right look and font.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      for (const Size& size : sizes) {
        QWidget window;
        new PosStringsScope(&window, strings);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new TillScreen(*world.container, {}, &window);
        layout->addWidget(screen);
        window.resize(size.width, size.height);
        window.show();
        // The list arrives over HTTP, so the event loop has to run until it is there. Each of the
        // twelve items is a product of its own and makes one group.
        ASSERT_TRUE(spinUntil([&] { return screen->grid()->groups().size() == 12; }));
        ASSERT_TRUE(spinUntil([&] { return !screen->categories().isEmpty(); }));
        // The fake service gives the same twelve items for the chosen category, which is why the
        // wait below still expects 12.
        screen->selectCategory(QStringLiteral("c-saree"));
        ASSERT_TRUE(spinUntil([&] { return !screen->brands().isEmpty(); }));
        ASSERT_TRUE(spinUntil([&] { return screen->grid()->groups().size() == 12; }));
        // Lets layout and paint events that are still queued run before the picture is taken.
        for (int turn = 0; turn < 5; ++turn) drainEvents();
        EXPECT_EQ(screen->productArea().tree, size.width == 1440);
        // Gives names such as sell_tree_en_light.png; two languages, two themes and two sizes make
        // eight files.
        const QString name = QStringLiteral("%1/sell_%2_%3_%4.png")
                                 .arg(dir, QString::fromLatin1(size.name), QString::fromLatin1(locale),
                                      brightness == Brightness::light ? u"light" : u"dark");
        EXPECT_TRUE(window.grab().toImage().save(name)) << name.toStdString();
        // Names and the service's texts are never read as markup.
        for (const QLabel* label : screen->findChildren<QLabel*>()) {
          if (label->text().isEmpty()) continue;
          // A QLabel starts with Qt::AutoText, which shows text that looks like HTML as rich text,
          // so each label has to be set to plain text explicitly.
          EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
      }
    }
  }
  // Puts the light theme without Bangla back, since tests that run later in the same process would
  // otherwise inherit the dark Bangla one.
  applyTheme(buildTheme(Brightness::light, false));
}

// F8 when the device cannot store the held bills: the bad toast over the till, in both languages
// and both themes.
TEST(TillScreenScreenshot, AHoldTheDeviceCannotStoreInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  FakeService service;
  service.on("GET", kCataloguePath, FakeAnswer::json(shotItems()));
  service.on("GET", kProductsPath, FakeAnswer::json(shotItems()));
  service.on("GET", "/api/v1/app/pos/categories", FakeAnswer::json(Json::array()));
  QTemporaryDir data;
  // The path is kept because the test opens the same file a second time to add its trigger.
  const QString file = data.filePath(QStringLiteral("hold.sqlite"));
  TillWorld world(service.baseUrl(), file);
  PosContext shop = contextFor(QStringLiteral("shop-s"), {api::PosRegisterDto::fromJson(shotRegister())});
  shop.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.drawer")};
  shop.posOnly = true;
  ASSERT_TRUE(world.open(shop));
  world.till().setRegister(QStringLiteral("reg-1"));
  // Runs after the till is open, since SQLite makes a trigger only on a table that exists. Only
  // the row with the key 'parked' is refused, so other entries can still be stored, and the
  // trigger stays in the file for all four rounds.
  RawSqlite(file).exec(
      "CREATE TRIGGER no_room BEFORE INSERT ON till_entries WHEN NEW.entry_key = 'parked' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const Json items = shotItems();
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      QWidget window;
      new PosStringsScope(&window, strings);
      auto* layout = new QVBoxLayout(&window);
      layout->setContentsMargins(0, 0, 0, 0);
      auto* screen = new TillScreen(*world.container, {}, &window);
      layout->addWidget(screen);
      window.resize(1024, 768);
      window.show();
      ASSERT_TRUE(spinUntil([&] { return !screen->grid()->groups().isEmpty(); }));
      world.till().add(api::CounterItemDto::fromJson(items[0]));
      world.till().add(api::CounterItemDto::fromJson(items[1]));
      // The hold still moves the bill to the parked list in memory, though storing that list
      // fails; the end of the round relies on this.
      holdCurrentBill(screen, *world.container);
      ASSERT_TRUE(spinUntil([&] { return SnackBar::current(screen) != nullptr; }));
      // A copy, so the checks don't depend on how long the toast stays up.
      const SnackBarContent shown = SnackBar::current(screen)->content();
      EXPECT_EQ(shown.message, strings("held.notSaved"));
      EXPECT_EQ(shown.tone, ToastTone::bad);
      for (int turn = 0; turn < 5; ++turn) drainEvents();
      const QString name =
          QStringLiteral("%1/till_hold_not_saved_%2_%3.png")
              .arg(dir, QString::fromLatin1(locale), brightness == Brightness::light ? u"light" : u"dark");
      EXPECT_TRUE(window.grab().toImage().save(name)) << name.toStdString();
      for (const QLabel* label : SnackBar::current(screen)->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
      }
      // Undoes the hold for the next round: resuming puts the held bill back into the cart, and
      // clearing then empties it. In the other order the two items would stay on the bill.
      world.till().resume(world.state().parked.front(), strings("held.swapped"));
      world.till().clearBill();
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}
