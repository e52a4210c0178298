// Printing receipts end to end: the receipt fetched from the fake service on 127.0.0.1, laid
// out, rendered, made into a PDF and handed to a scripted print service.
#include "features/printing/public/receipt_printing.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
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
#include "fake_printing.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/print_settings.h"
#include "pdf_read_back.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::run;

// The picture saves itself as PNG through a QBuffer that writes into the returned array, so the
// result can be served as the body of an HTTP answer. It is solid black at the given pixel size.
QByteArray receiptPrintPngOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The paper goes through fromJson as a plain number, the way the service sends it: 58 and 80 are
// roll widths in mm and 0 is A4.
PosContext counter(int shopPaper) {
  PosContext c;
  c.memberName = QStringLiteral("Sumi");
  c.store.name = QStringLiteral("Nodi Mobile");
  c.store.phone = QStringLiteral("01711-000000");
  c.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::fromJson(api::JsonNumber(shopPaper));
  c.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
  return c;
}

// Each test gets its own container with the database, platform services, API client and texts
// overridden. The real printing code runs, while the network ends at service_ and the print jobs
// end in printing_.
class ReceiptPrintTest : public ::testing::Test {
 protected:
  // db_ takes its path from dir_, so dir_ must be declared before it: members are built in the
  // order of their declaration.
  ReceiptPrintTest() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {
    auto printing = std::make_unique<test::FakePrinting>();
    // The plain pointer is taken before the move because services_ owns the fake afterwards. The
    // tests read the recorded jobs through it, so it is valid only as long as services_.
    printing_ = printing.get();
    services_.add(std::move(printing));
    auto http = std::make_shared<net::QtHttpClient>(net::apiClientOptions(service_.baseUrl(), QStringLiteral("test")));
    container_ = std::make_unique<ProviderContainer>(
        std::vector<Override>{override(databaseProvider, db_), override(platformServicesProvider, &services_),
                              override(posApiProvider, std::make_shared<api::AppPosClient>(http)),
                              override(stringsProvider, PosStrings(QStringLiteral("en")))});
  }
  // Saves through the notifier and waits for the coroutine to end, so the next read in the test
  // sees the choice. An unset value means that the device has no choice of its own.
  void devicePaper(std::optional<int> paper) {
    run(container_->notifier(printSettingsProvider).save(PrintSettings{.paper = paper}));
  }

  // The order of these members matters. The container holds a pointer to services_ and is
  // destroyed first, being last; the directory goes only after the fixture's own hold on the
  // database is released.
  test::FakeService service_;
  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  platform::PlatformServices services_;
  test::FakePrinting* printing_ = nullptr;
  std::unique_ptr<ProviderContainer> container_;
};

TEST_F(ReceiptPrintTest, PaperOfThisDevice) {
  struct Case {
    const char* name;
    // Unset and 0 are different here: 0 is a real choice, A4, and must win over the shop's 80.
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
    // The container is shared by the cases, so each one saves its choice, the unset one too, over
    // whatever the case before it left behind.
    devicePaper(c.device);
    EXPECT_EQ(paperFor(*container_, counter(c.shop)), c.want);
  }
}

TEST_F(ReceiptPrintTest, SaleReceiptFromTheServiceOnItsRoll) {
  const PosContext ctx = counter(58);
  api::ReceiptDto receipt = testReceipt(ctx, PosStrings(QStringLiteral("en")));
  receipt.sale.id = QStringLiteral("s-7");
  receipt.sale.orderNumber = QStringLiteral("S-1007");
  // The route must be in place before the print starts, since the print is given only the sale's
  // id and asks for the receipt itself.
  service_.on("GET", "/api/v1/app/pos/sales/s-7/receipt", FakeAnswer::json(receipt.toJson()));
  const PrintOutcome outcome = run(printSaleReceipt(*container_, ctx, QStringLiteral("s-7")));
  EXPECT_TRUE(outcome.printed);
  EXPECT_FALSE(outcome.printer);
  ASSERT_EQ(printing_->jobs.size(), 1u);
  EXPECT_TRUE(printing_->jobs[0].dialog);
  // The job is named after the order number, not after the id s-7 that was used to fetch it.
  EXPECT_EQ(printing_->jobs[0].jobName, "S-1007");
  test::ReadPdf pdf(printing_->jobs[0].pdf);
  EXPECT_EQ(pdf.title(), "Receipt");
  ASSERT_EQ(pdf.pages(), 1);
  // 58 mm is about 164.4 points at 72 points to the inch; half a point is left for rounding.
  EXPECT_NEAR(pdf.pagePoints(0).width(), 58 * kPointsPerMm, 0.5);
}

// The 404 must come out of the coroutine as an ApiProblem. FAIL covers a print that returns
// normally, and the empty job list shows that nothing was handed over before the error.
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
  // The shop asks for an 80 mm roll, so the paper of 0 expected below can come only from the
  // device's choice.
  PosContext ctx = counter(80);
  api::ReceiptDto receipt = testReceipt(ctx, PosStrings(QStringLiteral("en")));
  // A BIN is set on purpose: its absence from the page then follows from the provisional mark and
  // not from missing data.
  receipt.store.bin = QStringLiteral("000123456-0101");
  receipt.sale.orderNumber = QStringLiteral("L-9B1DEB4D");
  ASSERT_TRUE(receipt.invoice.applyToPos);
  const ReceiptPrintOptions options{.localNumber = QStringLiteral("L-9B1DEB4D"), .provisional = true};

  const ReceiptView view = receiptViewFor(*container_, ctx, receipt, options);
  EXPECT_EQ(view.paper, 0);
  EXPECT_TRUE(view.provisional);
  const doc::ElementPtr element = view.build();
  // The joined runs still carry their position and style prefixes, so a phrase is found only when
  // it lies within one drawn run.
  const QString page = doc::drawnRuns(*element, ReceiptView::widthFor(0)).join(u' ');
  EXPECT_TRUE(page.contains(QStringLiteral("Provisional receipt")));
  EXPECT_TRUE(page.contains(QStringLiteral("Not a tax invoice.")));
  EXPECT_FALSE(page.contains(QStringLiteral("BIN")));
  EXPECT_FALSE(page.contains(QStringLiteral("Tax invoice")));

  EXPECT_TRUE(run(printReceipt(*container_, ctx, receipt, options)).printed);
  ASSERT_EQ(printing_->jobs.size(), 1u);
  EXPECT_EQ(printing_->jobs[0].jobName, "L-9B1DEB4D");
  test::ReadPdf pdf(printing_->jobs[0].pdf);
  ASSERT_GE(pdf.pages(), 1);
  // A4 is 210 × 297 mm, about 595.3 × 841.9 points. Only the first page is measured, as the number
  // of pages is left open.
  EXPECT_NEAR(pdf.pagePoints(0).width(), 210 * kPointsPerMm, 0.5);
  EXPECT_NEAR(pdf.pagePoints(0).height(), 297 * kPointsPerMm, 0.5);
}

TEST_F(ReceiptPrintTest, LogoIsFetchedOnlyWhenTheShopPrintsIt) {
  // The picture is available in both passes, so the absence of a request in the first one is due
  // to the shop's setting alone.
  service_.on("GET", "/logo.png", FakeAnswer::text(receiptPrintPngOf(300, 100).toStdString(), 200, "image/png"));
  for (bool printsLogo : {false, true}) {
    SCOPED_TRACE(printsLogo);
    PosContext ctx = counter(80);
    api::ReceiptDto receipt = testReceipt(ctx, PosStrings(QStringLiteral("en")));
    receipt.settings.receiptLogo = printsLogo;
    receipt.store.logoUrl = service_.baseUrl() + QStringLiteral("/logo.png");
    // The service keeps its requests across both passes, so only the growth is counted. The
    // receipt is passed in directly, which leaves the logo as the one request expected.
    const size_t before = service_.requests().size();
    EXPECT_TRUE(run(printReceipt(*container_, ctx, receipt, {.test = true})).printed);
    EXPECT_EQ(service_.requests().size() - before, printsLogo ? 1u : 0u);
  }
}

}  // namespace
}  // namespace ivrelt
