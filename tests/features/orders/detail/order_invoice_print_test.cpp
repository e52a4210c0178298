// Printing an order's invoice through the print service: the compact sheet as A5 pages of one
// PDF, asked at its own size, with as many pages as the rendered sheet needs; the shop's design
// on A4 when it applies to online orders; a cancelled dialog; and the A5 pages through a real
// CUPS scheduler of the test's own to its PDF queue.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

#include "app/settings/device_settings.h"
#include "core/db/app_database.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/qt_printing.h"
#include "core/providers.h"
#include "cups_scheduler.h"
#include "fake_printing.h"
#include "features/orders/model/order_invoice.h"
#include "features/orders/model/order_invoice_print.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/print_settings.h"
#include "l10n/mobile_strings.h"
#include "order_detail_fixtures.h"
#include "pdf_read_back.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

// Used for the container as well as for the sheets the tests render themselves, so both have the
// same texts and page counts.
const PosStrings kEnglishTexts(QStringLiteral("en"));

// Sets up a container with a fake printing service, an in-memory secure store, and a database and
// design cache in temporary folders. Tests call print() and then read what reached
// printing_->jobs. Without cacheDesign() the shop has no design in the cache, and the compact
// sheet is printed.
class OrderInvoicePrint : public ::testing::Test {
 protected:
  OrderInvoicePrint() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {
    auto printing = std::make_unique<test::FakePrinting>();
    // The pointer is taken before the move hands ownership to services_; it stays valid as long as
    // services_ lives.
    printing_ = printing.get();
    services_.add(std::move(printing));
    services_.add(std::make_unique<platform::InMemorySecureStorage>());
    AppEnv env;
    env.flavor = Flavor::prod;
    env.apiBaseUrl = service_.baseUrl();
    env.version = QStringLiteral("1.1.5");
    env.buildNumber = QStringLiteral("10");
    env.userAgent = QStringLiteral("IvreltPOS/1.1.5 (Linux; test-box)");
    env.platform = QStringLiteral("linux");
    // The container gets the address of services_, not a copy, so services_ must outlive it.
    container_ = std::make_unique<ProviderContainer>(
        std::vector<Override>{override(appEnvProvider, env), override(databaseProvider, db_),
                              override(platformServicesProvider, &services_), override(stringsProvider, kEnglishTexts),
                              override(activeShopIdProvider, std::optional<QString>(QStringLiteral("shop-a"))),
                              override(invoice::invoiceCacheRootProvider, cache_.path())});
  }

  // The shop's design as the printing area keeps it for this shop.
  void cacheDesign(bool applyToOnline) {
    // Writes the settings file under the shop's id, which has to match the id given to
    // activeShopIdProvider. Opening with WriteOnly empties the file first, so a second call
    // replaces the design, and the file is closed on return, before a print reads it.
    api::InvoiceSettingsDto design = plainInvoiceSettings(QStringLiteral("Rongdhonu Fashion"), std::nullopt);
    design.applyToOnline = applyToOnline;
    ASSERT_TRUE(QDir().mkpath(cache_.filePath(QStringLiteral("shop-a"))));
    QFile file(cache_.filePath(QStringLiteral("shop-a/settings.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(design.toJson().dump()));
  }

  // Runs the print to its end and returns its answer. The shop name and phone match those of the
  // sheets the tests render for comparison; a difference could change the page count.
  bool print(const api::AppOrderDetailDto& order) {
    return test::run(printOrderInvoice(*container_, order, MobileStrings(kEnglishTexts),
                                       QStringLiteral("Rongdhonu Fashion"), QStringLiteral("01811-000111")));
  }

  // The order of these members matters: db_ opens its file inside dir_, so dir_ comes first.
  // Destruction runs backwards, so container_ goes before the services and the folders it uses.
  test::FakeService service_;
  QTemporaryDir dir_;
  QTemporaryDir cache_;
  std::shared_ptr<AppDatabase> db_;
  platform::PlatformServices services_;
  test::FakePrinting* printing_ = nullptr;
  std::unique_ptr<ProviderContainer> container_;
};

// Just the rows change; the totals stay at the fixture's defaults. Each row has its own id and
// name.
api::AppOrderDetailDto orderOfLines(int lines) {
  Json items = Json::array();
  for (int i = 0; i < lines; ++i)
    items.push_back(test::orderItemJson("i-" + std::to_string(i), "Item " + std::to_string(i), 1, "180.00"));
  return test::order({{"items", items}});
}

TEST_F(OrderInvoicePrint, TheCompactSheetPrintsAsA5PagesAtTheirOwnSize) {
  // Two rows fit on one page and 60 do not, which covers both the plain and the split sheet.
  for (const int lines : {2, 60}) {
    SCOPED_TRACE(lines);
    // The fixture is shared by both rounds, so the list is emptied to count this round's jobs
    // alone.
    printing_->jobs.clear();
    const api::AppOrderDetailDto order = orderOfLines(lines);
    EXPECT_TRUE(print(order));
    ASSERT_EQ(printing_->jobs.size(), 1u);
    const test::FakePrinting::Job& job = printing_->jobs[0];
    EXPECT_TRUE(job.dialog);
    // No second margin or fit-to-page: the pages go at 100 %.
    EXPECT_FALSE(job.ownSettings);
    EXPECT_EQ(job.jobName, QStringLiteral("Invoice #1042"));
    test::ReadPdf pdf(job.pdf);
    // Renders the same sheet apart from the print, to derive the expected number of pages from its
    // height and not from a fixed number.
    doc::ElementPtr sheet = invoiceSheet(MobileStrings(kEnglishTexts), order, QStringLiteral("Rongdhonu Fashion"),
                                         QStringLiteral("01811-000111"));
    const QImage image = doc::renderToImage(*sheet, kInvoiceSheetWidth, kInvoiceSheetRatio);
    EXPECT_EQ(image.width(), 1452);
    // Kept under the build tree for a person to look at.
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    EXPECT_TRUE(image.save(shots + QStringLiteral("/order_invoice_sheet_%1.png").arg(lines)));
    EXPECT_EQ(pdf.pages(), invoicePageCount(image.width(), image.height()));
    // Guards the derived count above: exactly the 60-row order may take more than one page.
    EXPECT_EQ(pdf.pages() > 1, lines == 60);
    // A5 is 148 mm wide: 148 / 25.4 x 72 = 419.53 points.
    EXPECT_NEAR(pdf.pagePoints(0).width(), 419.53, 0.5);
    EXPECT_EQ(pdf.title(), QStringLiteral("Invoice #1042"));
  }
}

TEST_F(OrderInvoicePrint, TheShopsDesignPrintsOnA4WhenItAppliesToOnlineOrders) {
  cacheDesign(true);
  EXPECT_TRUE(print(test::order()));
  ASSERT_EQ(printing_->jobs.size(), 1u);
  EXPECT_TRUE(printing_->jobs[0].dialog);
  test::ReadPdf pdf(printing_->jobs[0].pdf);
  // A4 is 210 mm wide, about 595.3 points, so the width alone tells it from A5.
  EXPECT_NEAR(pdf.pagePoints(0).width(), 595.3, 1.0);

  printing_->jobs.clear();
  // The container is the same as for the first print, so this also needs the changed design file
  // to be noticed between two prints.
  cacheDesign(false);
  EXPECT_TRUE(print(test::order()));
  ASSERT_EQ(printing_->jobs.size(), 1u);
  EXPECT_NEAR(test::ReadPdf(printing_->jobs[0].pdf).pagePoints(0).width(), 419.53, 0.5);
}

// The fake dialog answers no, and printOrderInvoice() must pass that on as false and not report a
// print.
TEST_F(OrderInvoicePrint, ACancelledDialogIsNotAPrint) {
  printing_->dialogAnswer = false;
  EXPECT_FALSE(print(test::order()));
}

// The same sheet printed for real: the dialog (scripted) picks the scheduler's PDF queue, and
// the job the queue wrote has the sheet's pages at A5.
class OrderInvoiceCups : public OrderInvoicePrint, protected test::CupsScheduler {
 protected:
  // Starts the scheduler once for the whole suite. started_ is set before the attempt, so a failed
  // start is not tried again, and ready_ keeps the outcome so that each later test fails here at
  // once.
  void SetUp() override {
    if (!started_) {
      started_ = true;
      startScheduler();
      ready_ = !::testing::Test::HasFatalFailure();
    }
    ASSERT_TRUE(ready_) << "no CUPS scheduler of the test's own";
  }
  static void TearDownTestSuite() { stopScheduler(); }

  // Static because gtest builds a new fixture object for each test, while the scheduler is shared
  // by all of them.
  static inline bool started_ = false;
  static inline bool ready_ = false;
};

TEST_F(OrderInvoiceCups, TheA5PagesReachTheQueueAsOneJobOfThoseSizedPages) {
  QString docName;
  int shown = 0;
  platform::PlatformServices services;
  // The callback takes the place of the print dialog: it notes the document name, points the
  // printer at the PDF queue and accepts. It captures locals by reference, so they are declared
  // before the services.
  services.add(std::make_unique<platform::QtPrinting>(nullptr, [&](QPrinter& printer, QWidget*) {
    ++shown;
    docName = printer.docName();
    printer.setPrinterName(pdfQueue_);
    return true;
  }));
  services.add(std::make_unique<platform::InMemorySecureStorage>());
  // A container of its own, because the fixture's one prints to the fake. It is declared after
  // services and so is destroyed before them.
  ProviderContainer container(
      std::vector<Override>{override(databaseProvider, db_), override(platformServicesProvider, &services),
                            override(stringsProvider, kEnglishTexts),
                            override(activeShopIdProvider, std::optional<QString>(QStringLiteral("shop-a"))),
                            override(invoice::invoiceCacheRootProvider, cache_.path())});
  const api::AppOrderDetailDto order = orderOfLines(60);
  doc::ElementPtr sheet = invoiceSheet(MobileStrings(kEnglishTexts), order, QStringLiteral("Rongdhonu Fashion"),
                                       QStringLiteral("01811-000111"));
  const QImage image = doc::renderToImage(*sheet, kInvoiceSheetWidth, kInvoiceSheetRatio);
  const int pages = invoicePageCount(image.width(), image.height());
  // With a single page the test could not show that several pages arrive as one job.
  ASSERT_GT(pages, 1);

  // The files already in the queue's folder are noted before printing, so that the new document
  // can be told from those of earlier jobs.
  const QStringList known = outputs();
  EXPECT_TRUE(test::run(printOrderInvoice(container, order, MobileStrings(kEnglishTexts),
                                          QStringLiteral("Rongdhonu Fashion"), QStringLiteral("01811-000111"))));
  // One dialog for the whole document, not one for each page.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(docName, QStringLiteral("Invoice #1042"));
  const std::optional<QByteArray> bytes = newWholePdf(known);
  ASSERT_TRUE(bytes) << "the queue wrote no document";
  test::ReadPdf printed(*bytes);
  EXPECT_EQ(printed.pages(), pages);
  // Every page is measured, since a later one could be scaled or turned on its own. A5 is 148 x
  // 210 mm, or 419.53 x 595.28 points; the 1.5 points allowed are about half a millimetre, far
  // less than the step to another paper size.
  for (int page = 0; page < printed.pages(); ++page) {
    SCOPED_TRACE(page);
    // A5 as it is: no fit to another paper, no second margin.
    EXPECT_NEAR(printed.pagePoints(page).width(), 419.53, 1.5);
    EXPECT_NEAR(printed.pagePoints(page).height(), 595.28, 1.5);
  }
}

}  // namespace
}  // namespace ivrelt
