#include "features/printing/model/receipt_logo.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;
using test::run;

std::string pngOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

TEST(ReceiptLogo, OnlyHttpAndNoDowngradingRedirect) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"https to https", "https://cdn.shop.t/a.png", "https://cdn2.shop.t/a.png", true},
      {"http to https", "http://cdn.shop.t/a.png", "https://cdn.shop.t/a.png", true},
      {"http to http", "http://cdn.shop.t/a.png", "http://other.t/a.png", true},
      {"https down to http", "https://cdn.shop.t/a.png", "http://cdn.shop.t/a.png", false},
      {"https down to HTTP", "https://cdn.shop.t/a.png", "HTTP://cdn.shop.t/a.png", false},
      {"to a file", "http://cdn.shop.t/a.png", "file:///etc/passwd", false},
      {"to ftp", "https://cdn.shop.t/a.png", "ftp://cdn.shop.t/a.png", false},
      {"to data", "https://cdn.shop.t/a.png", "data:image/png;base64,AAAA", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logoRedirectAllowed(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))), c.allowed);
  }
  EXPECT_FALSE(logoUrlAllowed(QUrl(QStringLiteral("file:///etc/passwd"))));
  EXPECT_FALSE(logoUrlAllowed(QUrl(QStringLiteral("/relative/logo.png"))));
  EXPECT_TRUE(logoUrlAllowed(QUrl(QStringLiteral("https://cdn.shop.t/logo.png"))));
}

TEST(ReceiptLogo, FetchedDecodedAndScaledOrNone) {
  FakeService service;
  service.on("GET", "/logo.png", FakeAnswer::text(pngOf(300, 100), 200, "image/png"));
  service.on("GET", "/moved", FakeAnswer::text("", 302).withHeader("location", "/logo.png"));
  service.on("GET", "/to-file", FakeAnswer::text("", 302).withHeader("location", "file:///etc/hostname"));
  service.on("GET", "/page", FakeAnswer::text("<html>not an image</html>", 200, "text/html"));
  service.on("GET", "/gone", FakeAnswer::text(pngOf(10, 10), 404, "image/png"));
  service.on("GET", "/slow", FakeAnswer::hanging());
  const QString base = service.baseUrl();

  const std::optional<QImage> logo = run(loadLogo(base + "/logo.png"));
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->size(), QSize(432, 144));
  const auto request = service.requests().front();
  EXPECT_FALSE(request.header("authorization")) << "a plain client: no authorisation of ours goes out";

  EXPECT_TRUE(run(loadLogo(base + "/moved"))) << "an http redirect on http is followed";

  struct Case {
    const char* name;
    std::optional<QString> url;
  };
  const Case cases[] = {
      {"no URL", std::nullopt},
      {"empty URL", QString()},
      {"a redirect to a file", base + "/to-file"},
      {"not an image", base + "/page"},
      {"error status", base + "/gone"},
      {"unreachable", QStringLiteral("http://127.0.0.1:1/logo.png")},
      {"not http", QStringLiteral("file:///etc/hostname")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(run(loadLogo(c.url)));
  }
  // Slower than the time-out (shortened here) gives none.
  EXPECT_FALSE(run(loadLogo(base + "/slow", std::chrono::milliseconds(300))));
}

}  // namespace
}  // namespace ivrelt
