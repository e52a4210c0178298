// The product picture cache against real HTTP on loopback: pictures decoded at the drawn width,
// failures not asked again, a few fetches at a time, the least recently drawn dropped past the
// byte budget, and a cache deleted while a fetch runs.
#include "features/sell/model/product_images.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <algorithm>

#include "picture_fixture.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;

size_t imagesRequestsOf(const FakeService& service, const std::string& path) {
  const auto log = service.requests();
  return size_t(std::count_if(log.begin(), log.end(), [&](const test::FakeRequest& r) { return r.path == path; }));
}

TEST(ProductImageDecode, AtMostTheDrawnWidthAndNeverTallerThanWide) {
  struct Case {
    const char* name;
    QSize source;
    int width;
    QSize want;
  };
  const Case cases[] = {
      {"wide, scaled to the width", {760, 380}, 380, {380, 190}},
      {"square, scaled to the thumbnail", {400, 400}, 96, {96, 96}},
      {"tall, its middle cut to a square", {200, 800}, 96, {96, 96}},
      {"smaller than the width, not enlarged", {120, 90}, 380, {120, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = test::plainPng(c.source, Qt::red);
    const std::optional<QImage> image = decodeProductImage(QByteArray::fromStdString(png), c.width);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), c.want);
  }

  // The cut keeps the middle: red between blue bands at the top and bottom.
  QImage tall(200, 800, QImage::Format_RGB32);
  tall.fill(Qt::blue);
  QPainter(&tall).fillRect(0, 250, 200, 300, Qt::red);
  const std::optional<QImage> middle = decodeProductImage(QByteArray::fromStdString(test::pngBytes(tall)), 96);
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->pixelColor(48, 1), QColor(Qt::red));
  EXPECT_EQ(middle->pixelColor(48, 94), QColor(Qt::red));

  EXPECT_FALSE(decodeProductImage(QByteArrayLiteral("<html>not a picture</html>"), 96));
  EXPECT_FALSE(decodeProductImage(QByteArray(), 96));
}

TEST(ProductImages, AFailedUrlIsNotAskedAgain) {
  FakeService service;
  service.on("GET", "/gone.png", FakeAnswer::text(test::plainPng({10, 10}, Qt::red), 404, "image/png"));
  service.on("GET", "/page", FakeAnswer::text("<html>not a picture</html>", 200, "text/html"));
  service.on("GET", "/to-file", FakeAnswer::text("", 302).withHeader("location", "file:///etc/hostname"));
  const QString base = service.baseUrl();
  struct Case {
    const char* name;
    QString url;
    const char* path;  // as asked of the service; none for a URL never fetched
  };
  const Case cases[] = {
      {"error status", base + "/gone.png", "/gone.png"},
      {"not a picture", base + "/page", "/page"},
      {"a redirect to a file", base + "/to-file", "/to-file"},
      {"not http", QStringLiteral("file:///etc/hostname"), nullptr},
      {"no host", QStringLiteral("/pictures/shirt.png"), nullptr},
  };
  ProductImages images;
  QSignalSpy arrived(&images, &ProductImages::arrived);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(images.image(c.url, kRowPictureWidth).isNull());
    ASSERT_TRUE(test::spinUntil([&] { return images.failed(c.url); }));
    // Drawn again, at either width: nothing is asked.
    EXPECT_TRUE(images.image(c.url, kRowPictureWidth).isNull());
    EXPECT_TRUE(images.image(c.url, kCardPictureWidth).isNull());
    test::drainEvents();
    if (c.path) {
      EXPECT_EQ(imagesRequestsOf(service, c.path), 1u);
    }
  }
  EXPECT_EQ(arrived.size(), 0);
  EXPECT_EQ(service.requestCount(), 3u);
}

TEST(ProductImages, TheLeastRecentlyDrawnIsDroppedPastTheBudget) {
  FakeService service;
  for (const char* path : {"/a.png", "/b.png", "/c.png"}) {
    service.on("GET", path, FakeAnswer::text(test::plainPng({200, 200}, Qt::green), 200, "image/png"));
  }
  const QString base = service.baseUrl();
  const qsizetype one = qsizetype(kRowPictureWidth) * kRowPictureWidth * 4;
  // Room for two.
  ProductImages images({.budgetBytes = 2 * one + one / 2});
  QSignalSpy arrived(&images, &ProductImages::arrived);
  const auto load = [&](const char* path) {
    EXPECT_TRUE(images.image(base + path, kRowPictureWidth).isNull());
    const qsizetype before = arrived.size();
    EXPECT_TRUE(test::spinUntil([&] { return arrived.size() > before; })) << path;
    EXPECT_LE(images.heldBytes(), 2 * one + one / 2);
  };
  load("/a.png");
  load("/b.png");
  EXPECT_EQ(images.heldBytes(), 2 * one);
  // "a" drawn again: "b" is now the least recently used.
  EXPECT_FALSE(images.image(base + "/a.png", kRowPictureWidth).isNull());
  load("/c.png");
  EXPECT_FALSE(images.image(base + "/a.png", kRowPictureWidth).isNull());
  EXPECT_FALSE(images.image(base + "/c.png", kRowPictureWidth).isNull());
  EXPECT_EQ(images.heldBytes(), 2 * one);
  // "b" was dropped, not failed: drawn again, it is fetched again.
  EXPECT_FALSE(images.failed(base + "/b.png"));
  load("/b.png");
  EXPECT_FALSE(images.image(base + "/b.png", kRowPictureWidth).isNull());
  EXPECT_EQ(imagesRequestsOf(service, "/a.png"), 1u);
  EXPECT_EQ(imagesRequestsOf(service, "/b.png"), 2u);
  EXPECT_EQ(imagesRequestsOf(service, "/c.png"), 1u);
}

TEST(ProductImages, AFewAtATimeAndOnlyARecentQueue) {
  // Every picture hangs until the fetch gives up, so that none ends while the count is looked at.
  FakeService service;
  QStringList urls;
  for (int i = 0; i < 10; ++i) {
    const std::string path = "/hang" + std::to_string(i) + ".png";
    service.on("GET", path, FakeAnswer::hanging());
    urls.append(service.baseUrl() + QString::fromStdString(path));
  }
  ProductImages images({.inFlight = 4, .queued = 6, .timeout = std::chrono::milliseconds(2000)});
  for (const QString& url : urls) images.image(url, kRowPictureWidth);
  ASSERT_TRUE(test::spinUntil([&] { return service.requestCount() >= 4; }));
  // A fifth would have gone out with the first four.
  EXPECT_FALSE(test::spinUntil([&] { return service.requestCount() > 4; }, std::chrono::milliseconds(300)));
  // The six drawn first are asked in turn as the others give up; the last four fell off the queue.
  ASSERT_TRUE(test::spinUntil([&] { return images.failed(urls[5]); }, std::chrono::seconds(10)));
  test::drainEvents();
  EXPECT_EQ(service.requestCount(), 6u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(images.failed(urls[i]), i < 6);
  }
  // One that fell off is asked when drawn again.
  images.image(urls[9], kRowPictureWidth);
  EXPECT_TRUE(test::spinUntil([&] { return service.requestCount() == 7; }));
}

TEST(ProductImages, DeletedWhileAFetchRuns) {
  FakeService service;
  service.on(
      "GET", "/slow.png",
      FakeAnswer::text(test::plainPng({50, 50}, Qt::red), 200, "image/png").withDelay(std::chrono::milliseconds(200)));
  service.on(
      "GET", "/later.png",
      FakeAnswer::text(test::plainPng({50, 50}, Qt::red), 200, "image/png").withDelay(std::chrono::milliseconds(500)));
  auto* gone = new ProductImages;
  gone->image(service.baseUrl() + "/slow.png", kRowPictureWidth);
  ASSERT_TRUE(test::spinUntil([&] { return service.requestCount() == 1; }));
  delete gone;
  // Asked after the first and answered later: by then the first answer has come to nobody.
  ProductImages other;
  QSignalSpy arrived(&other, &ProductImages::arrived);
  other.image(service.baseUrl() + "/later.png", kRowPictureWidth);
  EXPECT_TRUE(test::spinUntil([&] { return arrived.size() == 1; }));
  test::drainEvents();
}

}  // namespace
}  // namespace ivrelt
