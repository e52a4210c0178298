/*
 * Checks how a shop's invoice design and its images are fetched, cached on disk and read back. A
 * test scripts the answers of the fake service per path, builds a provider container for one
 * signed-in shop over the real HTTP client, and then compares the returned value, the requests
 * counted and the files left in a temporary folder. Answers must be set before the call that needs
 * them, and setting a path again replaces its former answer. The steps inside a test build on the
 * cache left by the steps before them, so their order matters.
 */
#include "features/printing/public/invoice/invoice_settings.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/api/ivrelt_api.h"
#include "core/net/qt_http_client.h"
#include "core/providers.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::invoice {
namespace {

using test::FakeAnswer;
using test::FakeService;
using test::run;

// The bytes come from an in-memory encode, so the same size and colour give the same string again;
// the last check of the image test compares a cached file with a second call.
std::string invoiceSettingsPngOf(int width, int height, QColor color = Qt::black) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Both the shop name and the BIN go into the value, so comparing whole designs tells which shop
// and which edit came back.
api::InvoiceSettingsDto designOf(const char* shop, const char* bin) {
  api::InvoiceSettingsDto design = plainInvoiceSettings(QString::fromUtf8(shop), QStringLiteral("01700-000000"));
  design.store.bin = QString::fromLatin1(bin);
  return design;
}

// One shop signed in on this computer, over the fake service, with the cache in a folder of the test.
class InvoiceCacheTest : public ::testing::Test {
 protected:
  // Every call builds a new container and client, while the service and the cache folder belong to
  // the fixture. Two containers in one test therefore act as two sign-ins on the same computer.
  std::unique_ptr<ProviderContainer> signedIn(const QString& shopId) {
    net::HttpClientOptions options = net::apiClientOptions(service_.baseUrl(), QStringLiteral("IvreltPOS/test"));
    // Short limits keep a request that gets no answer from holding up the test for long.
    options.timeouts.receive = std::chrono::seconds(3);
    options.timeouts.connect = std::chrono::seconds(3);
    auto http = std::make_shared<net::QtHttpClient>(options);
    auto facade = std::make_shared<api::IvreltApi>(http);
    // This pointer shares ownership with the facade but points at its app part, so the facade and
    // its HTTP client live as long as the container holds the override.
    auto app = std::shared_ptr<api::AppClient>(facade, &facade->app());
    return std::make_unique<ProviderContainer>(std::vector<Override>{
        override(apiProvider, app), override(activeShopIdProvider, std::optional<QString>(shopId)),
        override(invoiceCacheRootProvider, root_.path())});
  }
  // Holds for ids that are plain names; the tests use it both to look for the file and to damage
  // it by hand.
  QString settingsFile(const QString& shopId) const { return QDir(root_.path()).filePath(shopId + "/settings.json"); }

  // The containers are locals of the tests, so they are gone before the service stops and the
  // folder is removed.
  FakeService service_;
  QTemporaryDir root_;
};

// Walks one shop through the life of its copy: nothing cached, fetched, offline, edited, broken.
// The BIN changes with the edit so that an old copy cannot pass for the new one.
TEST_F(InvoiceCacheTest, FreshCachedOnlyAndOffline) {
  auto shop = signedIn(QStringLiteral("shop-a"));
  EXPECT_EQ(run(invoiceSettings(*shop, true)), std::nullopt) << "nothing cached yet";
  EXPECT_EQ(service_.requestCount(), 0u) << "cachedOnly asks nothing";

  // The design travels as JSON and is compared after parsing, so this also covers its way through
  // toJson and back.
  service_.on("GET", "/api/v1/app/invoice-settings", FakeAnswer::json(designOf("Shop A", "BIN-A").toJson()));
  EXPECT_EQ(run(invoiceSettings(*shop)), designOf("Shop A", "BIN-A"));
  EXPECT_TRUE(QFile::exists(settingsFile(QStringLiteral("shop-a"))));

  service_.on("GET", "/api/v1/app/invoice-settings", FakeAnswer::dropped());
  EXPECT_EQ(run(invoiceSettings(*shop)), designOf("Shop A", "BIN-A")) << "offline: the cached copy";
  // Counted after the offline call, because that call may itself have reached the service; the
  // checks below need only that the number stays still.
  const size_t asked = service_.requestCount();
  EXPECT_EQ(run(invoiceSettings(*shop, true)), designOf("Shop A", "BIN-A"));
  EXPECT_EQ(service_.requestCount(), asked) << "cachedOnly sends nothing, online or not";

  const api::InvoiceSettingsDto edited = designOf("Shop A", "BIN-A2");
  // The third argument hands in a design already known, as after saving an edit. It is returned as
  // it is and written over the cached BIN-A.
  EXPECT_EQ(run(invoiceSettings(*shop, false, edited)), edited);
  EXPECT_EQ(service_.requestCount(), asked) << "fresh is not fetched again";
  EXPECT_EQ(run(invoiceSettings(*shop, true)), edited) << "and it overwrote the cache";

  // A cached file that lacks a required key reads as nothing and stays until a refresh.
  QFile file(settingsFile(QStringLiteral("shop-a")));
  // Opening for writing empties the file first, so the short JSON below becomes its whole content:
  // well formed, but without the store.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"layout":"PLAIN"})");
  file.close();
  EXPECT_EQ(run(invoiceSettings(*shop, true)), std::nullopt);
  EXPECT_TRUE(QFile::exists(settingsFile(QStringLiteral("shop-a"))));

  // Here the service does answer, with a status and a JSON body that is not a design. Neither that
  // body nor the broken file may come back as settings.
  service_.on("GET", "/api/v1/app/invoice-settings", FakeAnswer::json(Json{{"message", "no"}}, 500));
  EXPECT_EQ(run(invoiceSettings(*shop)), std::nullopt) << "an error status leaves the broken copy: nothing";
}

// Both containers stay alive over one cache folder, so anything written under a shared name would
// show up in the other shop's reads.
TEST_F(InvoiceCacheTest, EachShopKeepsItsOwnDesign) {
  service_.on("GET", "/api/v1/app/invoice-settings", FakeAnswer::json(designOf("Shop A", "BIN-A").toJson()));
  auto a = signedIn(QStringLiteral("shop-a"));
  // An assertion, as the rest proves nothing unless shop A's copy is really on disk.
  ASSERT_TRUE(run(invoiceSettings(*a)));

  // Another shop signs in here and prints offline before its design was ever fetched.
  service_.on("GET", "/api/v1/app/invoice-settings", FakeAnswer::dropped());
  auto b = signedIn(QStringLiteral("shop-b"));
  EXPECT_EQ(run(invoiceSettings(*b)), std::nullopt) << "never shop A's letterhead and BIN";
  EXPECT_EQ(run(invoiceSettings(*b, true)), std::nullopt);

  service_.on("GET", "/api/v1/app/invoice-settings", FakeAnswer::json(designOf("Shop B", "BIN-B").toJson()));
  ASSERT_TRUE(run(invoiceSettings(*b)));
  EXPECT_EQ(run(invoiceSettings(*a, true)), designOf("Shop A", "BIN-A")) << "B's refresh leaves A's copy alone";

  // A design saved for shop A after the member moved on to shop B goes to A's folder only.
  const api::InvoiceSettingsDto savedForA = designOf("Shop A", "BIN-A3");
  // The fourth argument names the shop the design belongs to and wins over the active shop of the
  // container, here shop B.
  EXPECT_EQ(run(invoiceSettings(*b, false, savedForA, QStringLiteral("shop-a"))), savedForA);
  EXPECT_EQ(run(invoiceSettings(*a, true)), savedForA);
  EXPECT_EQ(run(invoiceSettings(*b, true)), designOf("Shop B", "BIN-B")) << "B's own copy is untouched";

  // An id that is not a plain name still stays inside the cache folder.
  auto odd = signedIn(QStringLiteral("../escape"));
  // The service still answers with a design, so this call succeeds and the missing file below is
  // not just the result of a failed fetch. The path checked is a sibling of the cache folder,
  // where a plain join of root and id would lead.
  ASSERT_TRUE(run(invoiceSettings(*odd)));
  EXPECT_FALSE(QFile::exists(QDir(root_.path()).filePath(QStringLiteral("../escape/settings.json"))));
}

TEST_F(InvoiceCacheTest, ImagesDownloadedOnceDecodedWideAndRefetchedWhenBroken) {
  // An image is stored under the SHA-1 of its URL in hex: 40 characters with no slash, colon or
  // extension, whatever the URL holds.
  EXPECT_EQ(
      imageFileName(QStringLiteral("https://cdn.shop.t/logo.png")),
      QString::fromLatin1(QCryptographicHash::hash("https://cdn.shop.t/logo.png", QCryptographicHash::Sha1).toHex()));
  // URLs differing only in case are different images. Their hashes differ in more than case, so
  // the files stay apart on file systems that ignore case too.
  EXPECT_NE(imageFileName(QStringLiteral("https://cdn.shop.t/A.png")),
            imageFileName(QStringLiteral("https://cdn.shop.t/a.png")));

  service_.on("GET", "/logo.png", FakeAnswer::text(invoiceSettingsPngOf(300, 100), 200, "image/png"));
  service_.on("GET", "/mark.png", FakeAnswer::text(invoiceSettingsPngOf(90, 90), 200, "image/png"));
  // The body is a good PNG, so only the 404 status can be the reason for refusing it.
  service_.on("GET", "/gone.png", FakeAnswer::text(invoiceSettingsPngOf(10, 10), 404, "image/png"));
  const QString base = service_.baseUrl();
  api::InvoiceSettingsDto design = designOf("Shop A", "");
  design.store.logoUrl = base + "/logo.png";
  design.watermarkImage = api::InvoiceImageDto{QStringLiteral("w"), base + "/mark.png"};
  design.signature = api::InvoiceImageDto{QStringLiteral("s"), base + "/gone.png"};
  design.brandLogos = {api::InvoiceImageDto{QStringLiteral("b"), base + "/mark.png"}};
  auto shop = signedIn(QStringLiteral("shop-a"));

  const InvoiceAssets assets = run(loadInvoiceAssets(*shop, design));
  EXPECT_EQ(assets.settings, design);
  // Images come out 900 wide with their proportions kept: 300 × 100 is tripled to 900 × 300, and
  // the 90 × 90 mark grows tenfold.
  EXPECT_EQ(assets.image(design.store.logoUrl).size(), QSize(900, 300));
  EXPECT_EQ(assets.image(base + "/mark.png").size(), QSize(900, 900));
  EXPECT_TRUE(assets.image(base + "/gone.png").isNull());
  // Four references give two entries: the logo and the mark, which is used twice. The failed image
  // gets no entry.
  EXPECT_EQ(assets.images.size(), 2);
  // Counts over all requests since the service started, so the numbers below are running totals
  // across the loads, not counts per load.
  const auto count = [&](const std::string& path) {
    size_t n = 0;
    for (const auto& r : service_.requests()) n += r.path == path;
    return n;
  };
  EXPECT_EQ(count("/mark.png"), 1u) << "a URL shared by watermark and brand logo is fetched once";
  const QString folder = QDir(root_.path()).filePath(QStringLiteral("shop-a"));
  EXPECT_FALSE(QFile::exists(QDir(folder).filePath(imageFileName(base + "/gone.png")))) << "an error leaves no file";

  run(loadInvoiceAssets(*shop, design));
  EXPECT_EQ(count("/logo.png"), 1u) << "once cached, never downloaded again";
  EXPECT_EQ(count("/gone.png"), 2u) << "a failed image is tried again on the next print";

  // A torn file in the cache is removed and fetched again instead of missing for ever.
  QFile torn(QDir(folder).filePath(imageFileName(base + "/logo.png")));
  ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
  // These are the first six of the eight signature bytes of a PNG: the file exists and begins
  // rightly but cannot be decoded.
  torn.write("\x89PNG\r\n");
  torn.close();
  // The same container notices the damage, so a load looks at the file on disk and does not rest
  // on images it decoded earlier.
  const InvoiceAssets again = run(loadInvoiceAssets(*shop, design));
  EXPECT_EQ(again.image(design.store.logoUrl).size(), QSize(900, 300));
  EXPECT_EQ(count("/logo.png"), 2u);
  ASSERT_TRUE(torn.open(QIODevice::ReadOnly));
  // The cache holds the bytes as downloaded, 300 × 100, not the picture scaled to 900 wide.
  EXPECT_EQ(torn.readAll().toStdString(), invoiceSettingsPngOf(300, 100)) << "the good bytes replaced it";
}

}  // namespace
}  // namespace ivrelt::invoice
