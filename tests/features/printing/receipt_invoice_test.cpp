// A counter receipt on A4 paper with the shop's design applied to the till prints as invoice
// pages; a provisional or test receipt keeps its marks there.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/settings/device_settings.h"
#include "core/db/app_database.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "fake_printing.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_printing.h"
#include "pdf_read_back.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::run;

// Fixed to English because the tests look for English words on the pages.
const PosStrings kTexts(QStringLiteral("en"));

// The tenant id is the same "shop-a" that the fixture sets as the active shop, and the shop's
// receipt paper is 0, which is A4.
PosContext counterOf() {
  PosContext c;
  c.tenantId = QStringLiteral("shop-a");
  c.memberName = QStringLiteral("Sumi");
  c.store.name = QStringLiteral("Nodi Mobile");
  c.store.phone = QStringLiteral("01711-000000");
  c.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::fromJson(api::JsonNumber(0));
  return c;
}

// Gives the receipt a BIN and an order number of its own, so that a test can tell whether they
// were printed or held back.
api::ReceiptDto taxedReceipt() {
  api::ReceiptDto receipt = testReceipt(counterOf(), kTexts);
  receipt.sale.orderNumber = QStringLiteral("S-2001");
  receipt.invoice.store.bin = QStringLiteral("000123456-0101");
  return receipt;
}

// Joins the drawn text of all pages with spaces, so a phrase is found even when it is drawn as
// several runs of whole words.
QString pageText(const doc::Elements& pages) {
  QStringList all;
  for (const doc::ElementPtr& page : pages) all << doc::drawnRuns(*page, 794).join(u' ');
  return all.join(u' ');
}

// One receipt is rendered three times with only the options changed, so any difference in the text
// comes from the options.
TEST(ReceiptInvoice, ProvisionalAndTestReceiptsKeepTheirMarks) {
  const api::ReceiptDto receipt = taxedReceipt();
  const Instant now = Instant::nowUtc();
  invoice::InvoiceAssets assets;
  assets.settings = receipt.invoice;

  const QString sale = pageText(receiptInvoicePages(receipt, assets, {}, kTexts, now));
  EXPECT_TRUE(sale.contains("Tax invoice (Mushak-6.3)"));
  EXPECT_TRUE(sale.contains("BIN: 000123456-0101"));
  EXPECT_TRUE(sale.contains("S-2001"));

  const ReceiptPrintOptions queued{.localNumber = QStringLiteral("L-9B1DEB4D"), .provisional = true};
  const QString provisional = pageText(receiptInvoicePages(receipt, assets, queued, kTexts, now));
  EXPECT_TRUE(provisional.contains("Provisional receipt"));
  EXPECT_TRUE(provisional.contains("Not a tax invoice."));
  EXPECT_TRUE(provisional.contains("L-9B1DEB4D"));
  EXPECT_FALSE(provisional.contains("Tax invoice (Mushak"));
  // The receipt does carry a BIN and the plain sale above shows it, so its absence here means the
  // provisional form leaves it out.
  EXPECT_FALSE(provisional.contains("BIN"));
  EXPECT_FALSE(provisional.contains("VAT Total")) << "no VAT column";

  const QString test = pageText(receiptInvoicePages(receipt, assets, {.test = true}, kTexts, now));
  EXPECT_TRUE(test.contains("TEST PRINT"));
  EXPECT_FALSE(test.contains("Tax invoice (Mushak"));
}

class ReceiptInvoicePrintTest : public ::testing::Test {
 protected:
  ReceiptInvoicePrintTest() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {
    auto printing = std::make_unique<test::FakePrinting>();
    // The plain pointer is taken before ownership moves to the services, as the unique_ptr is
    // empty afterwards. It stays usable as long as services_ keeps the object.
    printing_ = printing.get();
    services_.add(std::move(printing));
    container_ = std::make_unique<ProviderContainer>(
        std::vector<Override>{override(databaseProvider, db_), override(platformServicesProvider, &services_),
                              override(stringsProvider, kTexts),
                              override(activeShopIdProvider, std::optional<QString>(QStringLiteral("shop-a"))),
                              override(invoice::invoiceCacheRootProvider, cache_.path())});
    // A4 is saved as the device's own choice and waited for, so it is in place before a test
    // prints.
    run(container_->notifier(printSettingsProvider).save(PrintSettings{.paper = 0}));
  }

  // The container is declared last and so destroyed first, while the database and the services it
  // was given by address still exist.
  QTemporaryDir dir_;
  QTemporaryDir cache_;
  std::shared_ptr<AppDatabase> db_;
  platform::PlatformServices services_;
  test::FakePrinting* printing_ = nullptr;
  std::unique_ptr<ProviderContainer> container_;
};

// The two prints depend on their order: the first one, with a design on its receipt, fills the
// cache that the queued sale then draws on.
TEST_F(ReceiptInvoicePrintTest, A4WithTheDesignPrintsInvoicePagesAndCachesTheDesign) {
  api::ReceiptDto receipt = taxedReceipt();
  EXPECT_TRUE(run(printReceipt(*container_, counterOf(), receipt)).printed);
  // ASSERT stops the test here if nothing was printed, because the lines below index into the
  // list.
  ASSERT_EQ(printing_->jobs.size(), 1u);
  EXPECT_EQ(printing_->jobs[0].jobName, "S-2001");
  test::ReadPdf pdf(printing_->jobs[0].pdf);
  EXPECT_EQ(pdf.pages(), 1);
  EXPECT_EQ(pdf.title(), QStringLiteral("S-2001"));
  // The receipt's design became this shop's cached copy, for the next offline print.
  EXPECT_EQ(run(invoice::invoiceSettings(*container_, true)), receipt.invoice);

  // A queued sale prints with the cached design, still without its BIN.
  const ReceiptPrintOptions queued{.localNumber = QStringLiteral("L-9B1DEB4D"), .provisional = true};
  // Built without taxedReceipt(), so the BIN and the order number set there are not on this
  // receipt.
  api::ReceiptDto provisional = testReceipt(counterOf(), kTexts);
  EXPECT_TRUE(run(printReceipt(*container_, counterOf(), provisional, queued)).printed);
  // Jobs add up over the test, so the second print is at index 1.
  ASSERT_EQ(printing_->jobs.size(), 2u);
  EXPECT_EQ(test::ReadPdf(printing_->jobs[1].pdf).pages(), 1);
}

}  // namespace
}  // namespace ivrelt
