// Printing receipts end to end: the receipt fetched from the fake service on 127.0.0.1, laid
// out, rendered, made into a PDF and handed to a scripted print service.
#include "features/printing/model/receipt_printing.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "app/settings/device_settings.h"
#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/common.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/db/app_database.h"
#include "core/net/qt_http_client.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "features/printing/model/document/render.h"
#include "features/printing/model/print_output.h"
#include "features/printing/model/print_settings.h"
#include "features/printing/model/receipt_logo.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::run;

// The print service as a recorder of jobs; every job is printed.
class RecordingPrinting final : public platform::Printing {
 public:
  struct Job {
    bool dialog;
    QString jobName;
    QByteArray pdf;
  };
  QStringList printerNames() override { return {}; }
  QCoro::Task<std::vector<platform::PrinterEntry>> printers() override { co_return {}; }
  QCoro::Task<bool> printWithDialog(platform::PrintRequest request, platform::PdfSource pdf) override {
    jobs.push_back({true, request.jobName, pdf()});
    co_return true;
  }
  QCoro::Task<bool> printDirect(platform::PrinterEntry, platform::PrintRequest request,
                                platform::PdfSource pdf) override {
    jobs.push_back({false, request.jobName, pdf()});
    co_return true;
  }
  void printRaw(const QString&, const QString&, const QByteArray&) override {}

  std::vector<Job> jobs;
};

// The page boxes of a PDF in points, in page order.
std::vector<QSizeF> pageSizes(const QByteArray& pdf) {
  static const QRegularExpression box(QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])"));
  std::vector<QSizeF> out;
  for (auto it = box.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
    const auto m = it.next();
    out.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
  }
  return out;
}

QByteArray pngOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

PosContext counter(int shopPaper) {
  PosContext c;
  c.memberName = QStringLiteral("Sumi");
  c.store.name = QStringLiteral("Nodi Mobile");
  c.store.phone = QStringLiteral("01711-000000");
  c.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::fromJson(api::JsonNumber(shopPaper));
  c.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
  return c;
}

class ReceiptPrintTest : public ::testing::Test {
 protected:
  ReceiptPrintTest() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {
    auto printing = std::make_unique<RecordingPrinting>();
    printing_ = printing.get();
    services_.add(std::move(printing));
    auto http = std::make_shared<net::QtHttpClient>(net::apiClientOptions(service_.baseUrl(), QStringLiteral("test")));
    container_ = std::make_unique<ProviderContainer>(
        std::vector<Override>{override(databaseProvider, db_), override(platformServicesProvider, &services_),
                              override(posApiProvider, std::make_shared<api::AppPosClient>(http)),
                              override(stringsProvider, PosStrings(QStringLiteral("en")))});
  }
  void devicePaper(std::optional<int> paper) {
    run(container_->notifier(printSettingsProvider).save(PrintSettings{.paper = paper}));
  }

  test::FakeService service_;
  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  platform::PlatformServices services_;
  RecordingPrinting* printing_ = nullptr;
  std::unique_ptr<ProviderContainer> container_;
};

TEST_F(ReceiptPrintTest, PaperOfThisDevice) {
  struct Case {
    const char* name;
    std::optional<int> device;
    int shop;
    int want;
  };
  const Case cases[] = {
      {"device unset, shop 58", std::nullopt, 58, 58},
      {"device 80 over shop A4", 80, 0, 80},
      {"device A4 over shop 80", 0, 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    devicePaper(c.device);
    EXPECT_EQ(paperFor(*container_, counter(c.shop)), c.want);
  }
}

TEST_F(ReceiptPrintTest, SaleReceiptFromTheServiceOnItsRoll) {
  const PosContext ctx = counter(58);
  api::ReceiptDto receipt = testReceipt(ctx, PosStrings(QStringLiteral("en")));
  receipt.sale.id = QStringLiteral("s-7");
  receipt.sale.orderNumber = QStringLiteral("S-1007");
  service_.on("GET", "/api/v1/app/pos/sales/s-7/receipt", FakeAnswer::json(receipt.toJson()));
  const PrintOutcome outcome = run(printSaleReceipt(*container_, ctx, QStringLiteral("s-7")));
  EXPECT_TRUE(outcome.printed);
  EXPECT_FALSE(outcome.printer);
  ASSERT_EQ(printing_->jobs.size(), 1u);
  EXPECT_TRUE(printing_->jobs[0].dialog);
  EXPECT_EQ(printing_->jobs[0].jobName, "S-1007");
  const std::vector<QSizeF> pages = pageSizes(printing_->jobs[0].pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NEAR(pages[0].width(), 58 * kPointsPerMm, 0.5);
}

TEST_F(ReceiptPrintTest, FailedReceiptRequestPrintsNothing) {
  service_.on("GET", "/api/v1/app/pos/sales/s-8/receipt", FakeAnswer::json({{"message", "No such sale"}}, 404));
  try {
    run(printSaleReceipt(*container_, counter(80), QStringLiteral("s-8")));
    FAIL() << "printed a receipt the service did not give";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.kind(), ApiProblemKind::notFound);
  }
  EXPECT_TRUE(printing_->jobs.empty());
}

TEST_F(ReceiptPrintTest, QueuedSaleOnA4PrintsTheProvisionalView) {
  // The plain design applies to the till; a queued sale must still print with its marks.
  devicePaper(0);
  PosContext ctx = counter(80);
  api::ReceiptDto receipt = testReceipt(ctx, PosStrings(QStringLiteral("en")));
  receipt.store.bin = QStringLiteral("000123456-0101");
  receipt.sale.orderNumber = QStringLiteral("L-9B1DEB4D");
  ASSERT_TRUE(receipt.invoice.applyToPos);
  const ReceiptPrintOptions options{.localNumber = QStringLiteral("L-9B1DEB4D"), .provisional = true};

  const ReceiptView view = receiptViewFor(*container_, ctx, receipt, options);
  EXPECT_EQ(view.paper, 0);
  EXPECT_TRUE(view.provisional);
  const doc::ElementPtr element = view.build();
  const QString page = doc::drawnRuns(*element, ReceiptView::widthFor(0)).join(u' ');
  EXPECT_TRUE(page.contains(QStringLiteral("Provisional receipt")));
  EXPECT_TRUE(page.contains(QStringLiteral("Not a tax invoice.")));
  EXPECT_FALSE(page.contains(QStringLiteral("BIN")));
  EXPECT_FALSE(page.contains(QStringLiteral("Tax invoice")));

  EXPECT_TRUE(run(printReceipt(*container_, ctx, receipt, options)).printed);
  ASSERT_EQ(printing_->jobs.size(), 1u);
  EXPECT_EQ(printing_->jobs[0].jobName, "L-9B1DEB4D");
  const std::vector<QSizeF> pages = pageSizes(printing_->jobs[0].pdf);
  ASSERT_FALSE(pages.empty());
  EXPECT_NEAR(pages[0].width(), 210 * kPointsPerMm, 0.5);
  EXPECT_NEAR(pages[0].height(), 297 * kPointsPerMm, 0.5);
}

TEST_F(ReceiptPrintTest, LogoIsFetchedOnlyWhenTheShopPrintsIt) {
  service_.on("GET", "/logo.png", FakeAnswer::text(pngOf(300, 100).toStdString(), 200, "image/png"));
  for (bool printsLogo : {false, true}) {
    SCOPED_TRACE(printsLogo);
    PosContext ctx = counter(80);
    api::ReceiptDto receipt = testReceipt(ctx, PosStrings(QStringLiteral("en")));
    receipt.settings.receiptLogo = printsLogo;
    receipt.store.logoUrl = service_.baseUrl() + QStringLiteral("/logo.png");
    const size_t before = service_.requests().size();
    EXPECT_TRUE(run(printReceipt(*container_, ctx, receipt, {.test = true})).printed);
    EXPECT_EQ(service_.requests().size() - before, printsLogo ? 1u : 0u);
  }
}

TEST(ReceiptLogo, AnythingButAnImageGivesNone) {
  test::FakeService service;
  service.on("GET", "/logo.png", FakeAnswer::text(pngOf(300, 100).toStdString(), 200, "image/png"));
  service.on("GET", "/missing.png", FakeAnswer::text(pngOf(300, 100).toStdString(), 404, "image/png"));
  service.on("GET", "/page.html", FakeAnswer::text("<html>not an image</html>", 200, "text/html"));
  service.on("GET", "/dropped.png", FakeAnswer::dropped());
  service.on("GET", "/empty.png", FakeAnswer::empty(200));
  const QImage logo = run(loadLogo(service.baseUrl() + QStringLiteral("/logo.png")));
  EXPECT_EQ(logo.size(), QSize(432, 144));
  struct Case {
    const char* name;
    std::optional<QString> url;
  };
  const Case cases[] = {
      {"no address", std::nullopt},
      {"empty address", QString()},
      {"error status", service.baseUrl() + QStringLiteral("/missing.png")},
      {"not an image", service.baseUrl() + QStringLiteral("/page.html")},
      {"connection dropped", service.baseUrl() + QStringLiteral("/dropped.png")},
      {"empty body", service.baseUrl() + QStringLiteral("/empty.png")},
      {"nothing listening", QStringLiteral("http://127.0.0.1:1/logo.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(run(loadLogo(c.url)).isNull());
  }
}

}  // namespace
}  // namespace ivrelt
