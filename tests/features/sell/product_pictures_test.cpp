// The product grid with pictures served on loopback, driven offscreen: cards and rows draw the
// first variant's picture where the initial stood, a failed picture leaves the empty background
// and is not asked again, a picture that comes redraws only its rows, only drawn rows are asked
// for, and a late answer after the list changed or the grid went changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QSignalSpy>

#include <algorithm>
#include <set>

#include "core/ui/screen_elements.h"
#include "features/sell/model/product_images.h"
#include "features/sell/ui/product_grid.h"
#include "grid_fixture.h"
#include "l10n/strings.h"
#include "picture_fixture.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;

size_t picturesRequestsOf(const FakeService& service, const std::string& path) {
  const auto log = service.requests();
  return size_t(std::count_if(log.begin(), log.end(), [&](const test::FakeRequest& r) { return r.path == path; }));
}

// What a product's picture area shows.
enum class PictureShows { red, blue, background, initial };

class ProductPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.on("GET", "/red.png", FakeAnswer::text(test::plainPng({400, 300}, Qt::red), 200, "image/png"));
    service_.on("GET", "/blue.png", FakeAnswer::text(test::plainPng({300, 300}, Qt::blue), 200, "image/png"));
    service_.on("GET", "/gone.png", FakeAnswer::text(test::plainPng({10, 10}, Qt::red), 404, "image/png"));
    service_.on("GET", "/page", FakeAnswer::text("<html>not a picture</html>", 200, "text/html"));
    new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    grid_ = new ProductGrid(&window_);
    grid_->setGeometry(0, 0, 820, 700);
    window_.resize(820, 700);
  }

  QString url(const char* path) const { return service_.baseUrl() + QString::fromLatin1(path); }

  // The shop with pictures: the shirt's first size in red (its other sizes in blue, unused), the
  // rice and the charger in blue and red, the cable's gone, the tea's not a picture, the rest
  // without any.
  QList<api::CounterItemDto> shop() const {
    QList<api::CounterItemDto> items = test::gridShop();
    for (api::CounterItemDto& i : items) {
      if (i.variantId == u"shirt-s") i.imageUrl = url("/red.png");
      if (i.variantId == u"shirt-m" || i.variantId == u"shirt-xl") i.imageUrl = url("/blue.png");
      if (i.productId == u"rice") i.imageUrl = url("/blue.png") + QStringLiteral("  ");
      if (i.productId == u"charger") i.imageUrl = url("/red.png");
      if (i.productId == u"cable") i.imageUrl = url("/gone.png");
      if (i.productId == u"tea") i.imageUrl = url("/page");
      if (i.productId == u"bag") i.imageUrl = QStringLiteral("   ");
    }
    return items;
  }

  int rowOf(const QString& productId) const {
    for (int i = 0; i < grid_->groups().size(); ++i) {
      if (grid_->groups()[i].productId == productId) return i;
    }
    return -1;
  }

  // The middle of a product's picture area, in the view's viewport.
  QRect pictureMiddle(int row) const {
    const QRect r = grid_->view()->visualRect(grid_->view()->model()->index(row, 0));
    if (grid_->listView()) return QRect(r.left() + 12 + 22 - 10, r.center().y() - 10, 20, 20);
    return QRect(r.center().x() - 20, r.top() + 20, 40, int(r.height() * 0.45) - 20);
  }

  static PictureShows shows(const QImage& shot, const QRect& middle) {
    const QColor background = themeColorsOrLight().surfaceAlt;
    bool plain = true;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
      for (int x = middle.left(); x <= middle.right(); ++x) {
        if (shot.pixelColor(x, y) != background) plain = false;
      }
    }
    if (plain) return PictureShows::background;
    const QColor c = shot.pixelColor(middle.center());
    if (c == QColor(Qt::red) && shot.pixelColor(middle.topLeft()) == c) return PictureShows::red;
    if (c == QColor(Qt::blue) && shot.pixelColor(middle.topLeft()) == c) return PictureShows::blue;
    return PictureShows::initial;
  }

  PictureShows showsOf(const char* productId) const {
    const QImage shot = grid_->view()->viewport()->grab().toImage();
    return shows(shot, pictureMiddle(rowOf(QString::fromLatin1(productId))));
  }

  FakeService service_;
  QWidget window_;
  ProductGrid* grid_ = nullptr;
};

TEST_F(ProductPicturesTest, CardsAndRowsShowTheirPictures) {
  grid_->setItems(shop());
  QSignalSpy changed(grid_->view()->model(), &QAbstractItemModel::dataChanged);
  QSignalSpy reset(grid_->view()->model(), &QAbstractItemModel::modelReset);
  window_.show();
  struct Case {
    const char* name;
    const char* productId;
    PictureShows want;
  };
  const Case cases[] = {
      {"the first variant's picture", "shirt", PictureShows::red},
      {"a URL with blanks around it", "rice", PictureShows::blue},
      {"a picture shared with another product", "charger", PictureShows::red},
      {"an error status", "cable", PictureShows::background},
      {"not a picture", "tea", PictureShows::background},
      {"a blank URL", "bag", PictureShows::initial},
      {"no URL", "sandal", PictureShows::initial},
  };
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list ? "list" : "grid");
    grid_->setListView(list);
    ASSERT_TRUE(test::spinUntil([&] {
      return showsOf("shirt") == PictureShows::red && showsOf("rice") == PictureShows::blue &&
             grid_->images()->failed(url("/gone.png")) && grid_->images()->failed(url("/page"));
    }));
    test::drainEvents();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(showsOf(c.productId), c.want);
    }
    if (!list) {
      // Each picture that came redrew only the rows showing it, once.
      std::multiset<int> rows;
      for (const QList<QVariant>& signal : changed) {
        const QModelIndex top = signal[0].toModelIndex();
        EXPECT_EQ(top, signal[1].toModelIndex());
        EXPECT_EQ(signal[2].value<QList<int>>(), QList<int>{Qt::DecorationRole});
        rows.insert(top.row());
      }
      EXPECT_EQ(rows, (std::multiset<int>{rowOf("shirt"), rowOf("rice"), rowOf("charger")}));
      EXPECT_EQ(reset.size(), 0);
    }
  }
  // Drawn again and again, at both widths: a failed picture is asked once in all, a held one
  // once per width.
  grid_->setListView(false);
  grid_->view()->viewport()->repaint();
  test::drainEvents();
  EXPECT_EQ(picturesRequestsOf(service_, "/gone.png"), 1u);
  EXPECT_EQ(picturesRequestsOf(service_, "/page"), 1u);
  EXPECT_EQ(picturesRequestsOf(service_, "/red.png"), 2u);
  EXPECT_EQ(picturesRequestsOf(service_, "/blue.png"), 2u);
}

TEST_F(ProductPicturesTest, OnlyTheDrawnRowsAreAskedFor) {
  // Three hundred products, each with a picture of its own that the service does not have.
  QList<api::CounterItemDto> many;
  for (int i = 0; i < 300; ++i) {
    api::CounterItemDto item = test::gridItem(QStringLiteral("v%1").arg(i), QStringLiteral("p%1").arg(i),
                                              QStringLiteral("Product %1").arg(i), QStringLiteral("100"));
    item.imageUrl = url("/p/") + QString::number(i) + QStringLiteral(".png");
    many.append(item);
  }
  grid_->setItems(many);
  window_.show();
  QListView* view = grid_->view();
  const auto shownPaths = [&] {
    std::set<std::string> paths;
    for (int i = 0; i < 300; ++i) {
      if (view->visualRect(view->model()->index(i, 0)).intersects(view->viewport()->rect())) {
        paths.insert("/p/" + std::to_string(i) + ".png");
      }
    }
    return paths;
  };
  const auto askedPaths = [&] {
    std::set<std::string> paths;
    for (const test::FakeRequest& r : service_.requests()) paths.insert(r.path);
    return paths;
  };
  const std::set<std::string> top = shownPaths();
  ASSERT_GE(top.size(), 8u);
  ASSERT_LE(top.size(), 30u);
  ASSERT_TRUE(test::spinUntil([&] { return service_.requestCount() >= top.size(); }));
  test::drainEvents();
  EXPECT_EQ(askedPaths(), top);

  // Scrolled to the end: the rows shown there, none between.
  view->scrollToBottom();
  const std::set<std::string> bottom = shownPaths();
  ASSERT_TRUE(test::spinUntil([&] { return service_.requestCount() >= top.size() + bottom.size(); }));
  test::drainEvents();
  std::set<std::string> both = top;
  both.insert(bottom.begin(), bottom.end());
  EXPECT_EQ(askedPaths(), both);
  EXPECT_EQ(service_.requestCount(), both.size()) << "no picture asked twice";
}

TEST_F(ProductPicturesTest, ALateAnswerChangesNothing) {
  service_.on(
      "GET", "/slow.png",
      FakeAnswer::text(test::plainPng({50, 50}, Qt::red), 200, "image/png").withDelay(std::chrono::milliseconds(300)));
  QList<api::CounterItemDto> slow = test::gridShop();
  slow[0].imageUrl = url("/slow.png");
  grid_->setItems(slow);
  window_.show();
  ASSERT_TRUE(test::spinUntil([&] { return service_.requestCount() == 1; }));
  // The list replaced before the answer: it comes to rows that no longer show it.
  grid_->setItems(test::gridShop());
  test::drainEvents();
  QSignalSpy changed(grid_->view()->model(), &QAbstractItemModel::dataChanged);
  QSignalSpy reset(grid_->view()->model(), &QAbstractItemModel::modelReset);
  QSignalSpy arrived(grid_->images(), &ProductImages::arrived);
  ASSERT_TRUE(test::spinUntil([&] { return arrived.size() == 1; }));
  test::drainEvents();
  EXPECT_EQ(changed.size(), 0);
  EXPECT_EQ(reset.size(), 0);
  EXPECT_EQ(showsOf("shirt"), PictureShows::initial);
}

TEST_F(ProductPicturesTest, AGridDeletedWhileAFetchRuns) {
  service_.on(
      "GET", "/slow.png",
      FakeAnswer::text(test::plainPng({50, 50}, Qt::red), 200, "image/png").withDelay(std::chrono::milliseconds(300)));
  service_.on(
      "GET", "/later.png",
      FakeAnswer::text(test::plainPng({50, 50}, Qt::red), 200, "image/png").withDelay(std::chrono::milliseconds(600)));
  QList<api::CounterItemDto> slow = test::gridShop();
  slow[0].imageUrl = url("/slow.png");
  grid_->setItems(slow);
  window_.show();
  ASSERT_TRUE(test::spinUntil([&] { return service_.requestCount() == 1; }));
  delete grid_;
  grid_ = nullptr;
  // Asked after the first and answered later: by then the first answer has come to nobody.
  ProductImages other;
  QSignalSpy arrived(&other, &ProductImages::arrived);
  other.image(url("/later.png"), kRowPictureWidth);
  EXPECT_TRUE(test::spinUntil([&] { return arrived.size() == 1; }));
  test::drainEvents();
}

}  // namespace
}  // namespace ivrelt
