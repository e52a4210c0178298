// The real print service against a CUPS scheduler of the test's own (cups_scheduler.h), with a
// raw queue to a listener of the test's besides its PDF queue.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include "app/settings/device_settings.h"
#include "core/db/app_database.h"
#include "core/platform/qt_platform_services.h"
#include "core/platform/qt_printing.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "cups_scheduler.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/cash_drawer.h"
#include "features/printing/public/document/element.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_printing.h"
#include "features/printing/ui/devices_dialog.h"
#include "pdf_read_back.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::ReadPdf;
using test::run;
using test::spinUntil;

// The device of the raw queue: what each connection from the scheduler delivered.
class RawListener {
 public:
  RawListener() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      auto data = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, [socket, data] { *data += socket->readAll(); });
      QObject::connect(socket, &QTcpSocket::disconnected, [this, socket, data] {
        *data += socket->readAll();
        jobs.push_back(*data);
        socket->deleteLater();
      });
    });
  }
  int port() const { return server_.serverPort(); }
  std::vector<QByteArray> jobs;  // one entry per closed connection

 private:
  QTcpServer server_;
};

class CupsQueueTest : public ::testing::Test, protected test::CupsScheduler {
 protected:
  // Started by the first test of the process and shared by the rest. Started from SetUp, not
  // SetUpTestSuite, so that a scheduler that cannot be had fails the test instead of skipping it.
  void SetUp() override {
    if (!started_) {
      started_ = true;
      startScheduler();
      raw_ = new RawListener();
      lpadmin({"-p", "drawer", "-E", "-v", QStringLiteral("socket://127.0.0.1:%1").arg(raw_->port())});
      ready_ = !::testing::Test::HasFatalFailure();
    }
    ASSERT_TRUE(ready_) << "no CUPS scheduler of the test's own";
  }

  static void TearDownTestSuite() {
    stopScheduler();
    delete raw_;
    raw_ = nullptr;
  }

  static inline bool started_ = false;
  static inline bool ready_ = false;
  static inline RawListener* raw_ = nullptr;
  platform::QtPrinting printing_;
};

TEST_F(CupsQueueTest, DrawerPulseThroughTheRawQueueArrivesAsExactlyItsBytes) {
  const size_t before = raw_->jobs.size();
  run(kickDrawer({.via = DrawerVia::printer, .printer = QStringLiteral("drawer")}, printing_));
  ASSERT_TRUE(spinUntil([&] { return raw_->jobs.size() > before; }, std::chrono::seconds(30)));
  EXPECT_EQ(raw_->jobs.back(), drawerPulse());

  try {
    run(kickDrawer({.via = DrawerVia::printer, .printer = QStringLiteral("no-such-queue")}, printing_));
    ADD_FAILURE() << "an unknown queue was accepted";
  } catch (const platform::RawPrintError& e) {
    EXPECT_STREQ(e.what(), "Could not open the printer \"no-such-queue\".");
  }
}

TEST_F(CupsQueueTest, PrintersAreListedWithNamesAndTheDefault) {
  const std::vector<platform::PrinterEntry> printers = run(printing_.printers());
  ASSERT_EQ(printers.size(), 2u);
  for (const platform::PrinterEntry& p : printers) {
    SCOPED_TRACE(p.id.toStdString());
    if (p.id == pdfQueue_) {
      EXPECT_EQ(p.name, QStringLiteral("Receipt PDF"));
      EXPECT_TRUE(p.isDefault);
    } else {
      EXPECT_EQ(p.id, QStringLiteral("drawer"));
      EXPECT_FALSE(p.isDefault);
    }
  }
}

// The program prints through the module it loads with the first use; it must list and send as
// the printing linked here does.
TEST_F(CupsQueueTest, TheProgramsPrintingModuleListsAndSendsAsThePrintingItLoads) {
  platform::ModulePrinting module(nullptr, QStringLiteral(IVRELT_PRINTING_MODULE_PATH));
  EXPECT_EQ(run(module.printers()), run(printing_.printers()));
  EXPECT_EQ(module.printerNames(), printing_.printerNames());
  const size_t before = raw_->jobs.size();
  module.printRaw(QStringLiteral("drawer"), QStringLiteral("Pulse"), drawerPulse());
  ASSERT_TRUE(spinUntil([&] { return raw_->jobs.size() > before; }, std::chrono::seconds(30)));
  EXPECT_EQ(raw_->jobs.back(), drawerPulse());
}

TEST_F(CupsQueueTest, AnA4ReceiptPrintedToThePdfQueueComesOutWithItsPages) {
  doc::Elements rows;
  for (int i = 0; i < 140; ++i) rows.push_back(doc::text(QStringLiteral("Line %1 of the receipt").arg(i), 14));
  doc::ElementPtr receipt = doc::column(std::move(rows), 8);
  const QByteArray pdf = receiptPdf(*receipt, 0);
  const int pages = ReadPdf(pdf).pages();
  ASSERT_GE(pages, 2);
  const PrintSettings settings{.printerUrl = pdfQueue_, .copies = 1};
  const QStringList known = outputs();
  const PrintOutcome outcome = run(sendPdf(printing_, settings, pdf, QStringLiteral("Receipt S-1"), false, false));
  EXPECT_EQ(outcome, (PrintOutcome{true, pdfQueue_}));
  const std::optional<QByteArray> bytes = newWholePdf(known);
  ASSERT_TRUE(bytes);
  ReadPdf printed(*bytes);
  EXPECT_EQ(printed.pages(), pages);
  EXPECT_NEAR(printed.pagePoints(0).width(), 595.28, 1.5);
  EXPECT_NEAR(printed.pagePoints(0).height(), 841.89, 1.5);

  // An unknown queue refuses the job.
  const platform::PdfSource source = [pdf] { return pdf; };
  EXPECT_FALSE(run(printing_.printDirect({.id = QStringLiteral("no-such-queue"), .name = QString()},
                                         {.jobName = QStringLiteral("x")}, source)));
}

// A direct job asks the queue for the document's own paper unless the printer's own settings
// are to apply; with them, the queue puts the page on its default paper.
TEST_F(CupsQueueTest, ADirectJobGetsItsOwnPaperUnlessThePrintersSettingsApply) {
  doc::Elements rows;
  for (int i = 0; i < 30; ++i) rows.push_back(doc::text(QStringLiteral("Line %1 of the receipt").arg(i), 14));
  const doc::ElementPtr receipt = doc::column(std::move(rows), 8);
  const QByteArray pdf = receiptPdf(*receipt, 80);
  const QSizeF own = ReadPdf(pdf).pagePoints(0);
  ASSERT_NEAR(own.width(), 226.77, 0.01);
  struct Case {
    const char* name;
    bool ownSettings;
  };
  for (const Case& c : {Case{"the document's paper", false}, Case{"the printer's own settings", true}}) {
    SCOPED_TRACE(c.name);
    const QStringList known = outputs();
    const PrintSettings settings{.printerUrl = pdfQueue_, .copies = 1};
    const PrintOutcome outcome =
        run(sendPdf(printing_, settings, pdf, QStringLiteral("Receipt S-2"), false, c.ownSettings));
    ASSERT_TRUE(outcome.printed);
    const std::optional<QByteArray> bytes = newWholePdf(known);
    ASSERT_TRUE(bytes);
    const QSizeF printed = ReadPdf(*bytes).pagePoints(0);
    if (c.ownSettings) {
      EXPECT_GT(printed.width(), 500) << "the queue's default paper";
    } else {
      EXPECT_NEAR(printed.width(), own.width(), 1.5);
      EXPECT_NEAR(printed.height(), own.height(), 1.5);
    }
  }
}

// What the print dialog of a test answers, and what it was shown.
struct DialogScript {
  bool accept = false;
  QString printer = QString();  // the queue chosen in it
  QString file = QString();     // "print to file" chosen in it
  int shown = 0;
  QString docName = QString();
  QPageLayout layout = QPageLayout();
};

TEST_F(CupsQueueTest, TheDialogsAnswerDecidesWhatPrintRenderedAndPrintPagesSend) {
  QTemporaryDir dir;
  auto db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("ivrelt_pos.sqlite")));
  DialogScript script;
  platform::PlatformServices services;
  services.add(std::make_unique<platform::QtPrinting>(nullptr, [&script](QPrinter& printer, QWidget*) {
    ++script.shown;
    script.docName = printer.docName();
    script.layout = printer.pageLayout();
    if (!script.printer.isEmpty()) printer.setPrinterName(script.printer);
    if (!script.file.isEmpty()) printer.setOutputFileName(script.file);
    return script.accept;
  }));
  ProviderContainer container(
      std::vector<Override>{override(databaseProvider, db), override(platformServicesProvider, &services)});
  const auto jobsKnown = [] {
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")});
    lpstat.waitForFinished(10000);
    return lpstat.readAllStandardOutput().count('\n');
  };
  doc::Elements rows;
  for (int i = 0; i < 30; ++i) rows.push_back(doc::text(QStringLiteral("Line %1 of the receipt").arg(i), 14));
  const doc::ElementPtr receipt = doc::column(std::move(rows), 8);
  const std::vector<doc::ElementPtr> pages{doc::text(QStringLiteral("one")), doc::text(QStringLiteral("two"))};
  // A roll receipt without a printer chosen, and A4 pages with the dialog asked for although
  // one is chosen.
  const auto printReceipt = [&] { return run(printRendered(container, receipt, QStringLiteral("Receipt S-7"), 80)); };
  const auto printQuotation = [&] {
    run(container.notifier(printSettingsProvider).save({.printerUrl = QStringLiteral("drawer"), .copies = 2}));
    const PrintOutcome got = run(printPages(container, pages, QStringLiteral("Quotation Q-7"), true));
    run(container.notifier(printSettingsProvider).save({}));
    return got;
  };
  struct Case {
    const char* name;
    std::function<PrintOutcome()> print;
    const char* jobName;
    int pages;
    qreal widthPt;
  };
  const Case cases[] = {
      {"receipt", printReceipt, "Receipt S-7", 1, 226.77},
      {"A4 pages", printQuotation, "Quotation Q-7", 2, 595.28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cancelled: the outcome says not printed and names no printer, and no job reaches the scheduler.
    script = {.accept = false, .printer = pdfQueue_};
    const int before = jobsKnown();
    const QStringList known = outputs();
    EXPECT_EQ(c.print(), PrintOutcome{});
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(script.docName, QString::fromLatin1(c.jobName));
    // The dialog starts from A4 with 2 cm margins.
    EXPECT_EQ(script.layout.pageSize().id(), QPageSize::A4);
    EXPECT_NEAR(script.layout.margins(QPageLayout::Millimeter).left(), 20, 0.01);
    EXPECT_NEAR(script.layout.margins(QPageLayout::Millimeter).bottom(), 20, 0.01);
    EXPECT_EQ(jobsKnown(), before);

    // Accepted on the PDF queue: printed, still no printer named, and the queue prints it.
    script = {.accept = true, .printer = pdfQueue_};
    EXPECT_EQ(c.print(), (PrintOutcome{true, std::nullopt}));
    EXPECT_EQ(jobsKnown(), before + 1) << "one job, whatever copies the settings hold";
    const std::optional<QByteArray> bytes = newWholePdf(known);
    ASSERT_TRUE(bytes);
    // The queue fits the pages to its own paper; their count stays.
    EXPECT_EQ(ReadPdf(*bytes).pages(), c.pages);

    // Accepted with "print to file": the file is the document itself.
    const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(c.jobName));
    script = {.accept = true, .file = file};
    EXPECT_EQ(c.print(), (PrintOutcome{true, std::nullopt}));
    EXPECT_EQ(jobsKnown(), before + 1);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    ReadPdf read(saved.readAll());
    EXPECT_EQ(read.pages(), c.pages);
    EXPECT_NEAR(read.pagePoints(0).width(), c.widthPt, 0.01);
  }
}

class FixedCounter : public PosContextController {
 public:
  explicit FixedCounter(PosContext context) : context_(std::move(context)) {}
  QCoro::Task<PosContext> build() override { co_return PosContext(context_); }

 private:
  PosContext context_;
};

PosContext rollCounter() {
  PosContext context;
  context.tenantId = QStringLiteral("s-1");
  context.permissions = {QStringLiteral("pos.sell")};
  context.store.name = QStringLiteral("Nodi Mobile");
  context.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::fromJson(api::JsonNumber(80));
  return context;
}

// The test print of the devices dialog through the real scheduler: a queue that takes the job
// says where it went, one that refuses it says so as a failure.
TEST_F(CupsQueueTest, TheDevicesDialogsTestPrintReportsWhatTheQueueAnswered) {
  lpadmin({"-p", "closed", "-E", "-v", QStringLiteral("socket://127.0.0.1:%1").arg(raw_->port()), "-D", "Closed till"});
  QProcess reject;
  reject.start(QStringLiteral("cupsreject"), {QStringLiteral("-h"), socket_, QStringLiteral("closed")});
  ASSERT_TRUE(reject.waitForFinished(15000));
  ASSERT_EQ(reject.exitCode(), 0);

  applyTheme(buildTheme(Brightness::light, false));
  QTemporaryDir dir;
  auto db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("ivrelt_pos.sqlite")));
  platform::PlatformServices services;
  services.add(std::make_unique<platform::QtPrinting>());
  const PosContext context = rollCounter();
  ProviderContainer container(std::vector<Override>{
      override(databaseProvider, db), override(platformServicesProvider, &services),
      overrideWith(posContextProvider, [context] { return std::make_shared<FixedCounter>(context); })});
  struct Case {
    const char* name;
    QString queue;
    QString shown;
    const char* toast;
    ToastTone tone;
  };
  const Case cases[] = {
      {"taken", pdfQueue_, QStringLiteral("Receipt PDF"), "Sent to Receipt PDF.", ToastTone::plain},
      {"refused", QStringLiteral("closed"), QStringLiteral("Closed till"),
       "Could not print: Closed till did not take the job.", ToastTone::bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(container.notifier(printSettingsProvider)
            .save(PrintSettings{.printerUrl = c.queue, .printerName = c.shown, .paper = 80, .copies = 1}));
    QWidget window;
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    DevicesDialog dialog(container, &window, [](QWidget*) { return false; });
    dialog.show();
    ASSERT_TRUE(spinUntil([&] { return dialog.shown().testEnabled; }));
    BusyButton* test = nullptr;
    for (BusyButton* button : dialog.findChildren<BusyButton*>())
      if (button->label() == QStringLiteral("Print test receipt")) test = button;
    ASSERT_NE(test, nullptr);
    test->click();
    ASSERT_TRUE(spinUntil([&] { return dialog.findChild<SnackBar*>() != nullptr; }, std::chrono::seconds(30)));
    const SnackBarContent& shown = dialog.findChild<SnackBar*>()->content();
    EXPECT_EQ(shown.message, QString::fromUtf8(c.toast));
    EXPECT_EQ(shown.tone, c.tone);
  }
  // The other tests count the scheduler's queues.
  lpadmin({"-x", "closed"});
}

TEST(ModulePrintingTest, WithoutItsModuleEveryPrintFailsAndARawJobSaysWhichPrinter) {
  QTemporaryDir dir;
  platform::ModulePrinting module(nullptr, dir.filePath(QStringLiteral("printing.so")));
  EXPECT_TRUE(module.printerNames().isEmpty());
  EXPECT_TRUE(run(module.printers()).empty());
  EXPECT_THROW(
      run(module.printDirect(platform::PrinterEntry{.id = QStringLiteral("drawer"), .name = {}, .isDefault = false}, {},
                             [] { return QByteArray("%PDF"); })),
      platform::PrintingUnavailable);
  EXPECT_THROW(run(module.printWithDialog({}, [] { return QByteArray("%PDF"); })), platform::PrintingUnavailable);
  try {
    module.printRaw(QStringLiteral("drawer"), QStringLiteral("Pulse"), QByteArray("x"));
    ADD_FAILURE() << "a raw job without the module was accepted";
  } catch (const platform::RawPrintError& e) {
    EXPECT_STREQ(e.what(), "Could not open the printer \"drawer\".");
  }
}

// Receipts, Z reports (one element on the paper) and quotations (A4 pages through the dialog),
// with a printer chosen or not: without the module each is a failure that says so, never an
// answer of "not printed" that reads as a cancelled dialog.
TEST(ModulePrintingTest, WithoutItsModuleReceiptsReportsAndQuotationsFailWithTheirMessage) {
  QTemporaryDir dir;
  auto db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("ivrelt_pos.sqlite")));
  platform::PlatformServices services;
  services.add(std::make_unique<platform::ModulePrinting>(nullptr, dir.filePath(QStringLiteral("printing.so"))));
  const PosContext context = rollCounter();
  for (const char* locale : {"en", "bn"}) {
    const PosStrings texts{QString::fromLatin1(locale)};
    ProviderContainer container(std::vector<Override>{override(databaseProvider, db),
                                                      override(platformServicesProvider, &services),
                                                      override(stringsProvider, texts)});
    const auto receipt = [&] { return run(printReceipt(container, context, testReceipt(context, texts))); };
    const auto report = [&] {
      return run(printRendered(container, doc::text(QStringLiteral("Z Front till")), QStringLiteral("Z Front"), 80));
    };
    const auto quotation = [&] {
      return run(printPages(container, {doc::text(QStringLiteral("Q-7"))}, QStringLiteral("Q-7"), true));
    };
    struct Case {
      const char* name;
      std::function<PrintOutcome()> print;
    };
    const Case cases[] = {{"receipt", receipt}, {"Z report", report}, {"quotation", quotation}};
    for (const std::optional<QString>& printer : {std::optional<QString>(), std::optional<QString>("front")}) {
      run(container.notifier(printSettingsProvider).save(PrintSettings{.printerUrl = printer, .paper = 80}));
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(locale) + " " + c.name + (printer ? " direct" : " dialog"));
        try {
          c.print();
          ADD_FAILURE() << "printed without printing";
        } catch (const ApiProblem& problem) {
          EXPECT_EQ(describeProblem(texts, std::make_exception_ptr(problem)), texts("desk.printer.unavailable"));
        }
      }
    }
  }
}

}  // namespace
}  // namespace ivrelt
