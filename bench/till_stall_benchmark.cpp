// The longest blocks of the till's UI thread, phase by phase, over catalogues of 1,000, 20,000
// and 50,000 items. Each size runs in a process of its own that holds the program's app library
// as the program does (its pages, providers, SQLite file and theme; the till screen the app
// frame builds; the application object of the program's host) on the tests' platform
// (offscreen, or with --x on an X server of the bench's own), against the demo service with the
// catalogue in a further process, over real HTTP on 127.0.0.1. A cashier's road: sign in, open
// the front counter's shift, "sell"; the catalogue arrives; 200 scans online, every tenth code
// unknown (the quick-product dialog opens and is closed) and a hold (F8) every 40, each code a
// scanner's burst; on a bill of three items the line editor (a tap of the first line) and the
// customer dialog, each opened and closed; a cash sale to its done panel;
// three refreshes of the catalogue as the till's timer makes them; the service stops and 200
// scans run offline. The probe is the program's stall monitor: its watcher posts one queued
// call at a time to the application object and records how late the UI thread runs it. For each
// phase and size: the longest block, its ratio to a frame (16 ms), the blocks of a frame or
// more, and the till's own phase mark and the event being delivered at the worst one; then
// whether a phase grows with the catalogue.
//
//   till_stall_benchmark [--x] [items...]   (1000 20000 50000 by default)
//   till_stall_benchmark --service <items> [port [codes]]   the service alone, until its input
//     closes; `codes` gets the barcodes and prices of the items sold without counting (for
//     bench/till_under_x.py, which drives the real program)
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "catalogue_fixture.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/net/qt_network.h"
#include "core/platform/heap_arenas.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/platform/stall_phase.h"
#include "core/ui/theme_fonts.h"
#include "counter_road.h"
#include "demo_data.h"
#include "demo_shop.h"
#include "features/register_features.h"
#include "features/sell/model/offline_search.h"
#include "features/sell/ui/customer_dialog.h"
#include "features/sell/ui/quick_product_dialog.h"
#include "features/till/model/catalogue_entry.h"
#include "features/till/model/till_controller.h"
#include "features/till/ui/bill_lines.h"
#include "features/till/ui/bill_panel.h"
#include "features/till/ui/line_editor_dialog.h"
#include "features/till/ui/pay_panel.h"
#include "host/guarded_application.h"
#include "host/stall_monitor.h"
#include "program_environment.h"
#include "support/fake_service.h"

namespace {

using namespace ivrelt;
using namespace std::chrono_literals;

constexpr double kFrameMs = 16.0;
constexpr int kWaitMs = 30000;
// The catalogue's answer waits this long before its headers, so that opening the till and the
// catalogue's arrival fall in phases of their own.
constexpr auto kCatalogueDelay = 2500ms;

enum Phase : int {
  kOpen,
  kCatalogue,
  kScansOnline,
  kQuickFirst,
  kQuickOpen,
  kQuickClose,
  kHold,
  kLineEditor,
  kCustomer,
  kSale,
  kRefresh,
  kScansOffline,
  kPhases
};

constexpr std::array<const char*, kPhases> kKeys = {"open",       "catalogue",   "scans-online", "quick-first",
                                                    "quick-open", "quick-close", "hold",         "line-editor",
                                                    "customer",   "sale",        "refresh",      "scans-offline"};
constexpr std::array<const char*, kPhases> kLabels = {
    "opening the till screen",
    "the catalogue arriving online (to 1.5 s after)",
    "200 scans online, unknown codes and holds",
    "  of them: the window's first quick-product dialog",
    "  of them: the quick-product dialog opening",
    "  of them: the quick-product dialog closing",
    "  of them: a hold (F8)",
    "the window's first line editor, open and closed",
    "the window's first customer dialog, open and closed",
    "a cash sale (F4, cash, Enter), until 6 s later",
    "three catalogue refreshes (the till's timer)",
    "200 scans offline (the service stopped)",
};

QByteArray loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().split(' ').mid(0, 3).join(' ');
}

// Lets the event loop run for `ms`.
void idle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// ---- the service, in a process of its own ----

QString codeIn(const std::string& query) {
  return QUrlQuery(QString::fromStdString(query)).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
}

int serveDemo(int argc, char** argv, int items, int port, const char* codesPath) {
  QCoreApplication app(argc, argv);
  test::FakeService service(port);
  service.keepWritesByKey();
  const std::shared_ptr<demo::DemoShop> shop = demo::scriptDemo(service);
  const QList<api::CounterItemDto> catalogue = bench::catalogueOf(items);
  // The shop prices and sells the bench's goods as its own, so that a sale of them completes.
  std::vector<demo::DemoItem> goods;
  goods.reserve(std::size_t(catalogue.size()));
  for (const api::CounterItemDto& item : catalogue) {
    demo::DemoItem good;
    good.variantId = item.variantId.toStdString();
    good.productId = item.productId.toStdString();
    good.name = item.name.toStdString();
    good.sku = item.sku.toStdString();
    if (item.barcode) good.barcode = item.barcode->toStdString();
    good.price = demo::Paisa(item.price.toLongLong()) * 100;
    good.tracked = item.tracked;
    good.stock = 1000000;
    goods.push_back(std::move(good));
  }
  shop->addCounterItems(demo::kDemoShop, std::move(goods));
  const QByteArray body = itemsText(catalogue).toUtf8();
  service.on("GET", "/api/v1/app/pos/catalog",
             test::FakeAnswer::text(std::string(body.constData(), std::size_t(body.size())), 200, "application/json")
                 .withDelay(kCatalogueDelay));
  // Codes are looked up in this catalogue, not in the demo shop's own.
  auto byCode = std::make_shared<QHash<QString, std::string>>();
  for (const api::CounterItemDto& item : catalogue)
    if (item.barcode && !byCode->contains(*item.barcode)) (*byCode)[*item.barcode] = item.toJson().dump();
  service.on("GET", "/api/v1/app/pos/lookup", [byCode](const test::FakeRequest& r) {
    const auto found = byCode->constFind(codeIn(r.query));
    if (found == byCode->cend()) {
      return test::FakeAnswer::json(
          Json{{"code", "NOT_FOUND"}, {"message", "No product has that code."}, {"statusCode", 404}}, 404);
    }
    return test::FakeAnswer::text(*found, 200, "application/json");
  });
  if (codesPath) {
    // The codes a driver of the real program scans: those the till sells without asking (not
    // counted, so never short of stock), in the catalogue's order.
    QFile codes(QString::fromLocal8Bit(codesPath));
    if (!codes.open(QIODevice::WriteOnly)) return 1;
    for (const api::CounterItemDto& item : catalogue)
      if (item.barcode && !item.tracked) codes.write(item.barcode->toUtf8() + ' ' + item.price.toUtf8() + '\n');
  }
  std::printf("port %d\n", service.port());
  std::fflush(stdout);
  // Until whoever started us closes our input.
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  service.stop();
  return 0;
}

// ---- the till, in a process of its own ----

// The monitor's samples later than a millisecond, gathered by the bench's phase: the outer one
// and the one within it that the bench names at the time the late call runs.
class Probe {
 public:
  Probe() : monitor_(1, [this](const QByteArray& line) { take(line); }) {
    platform::setStallPhaseSink(&host::StallMonitor::markPhase);
  }

  void begin(Phase phase) {
    const std::lock_guard<std::mutex> hold(lock_);
    outer_ = phase;
  }
  void beginInner(Phase phase) {
    const std::lock_guard<std::mutex> hold(lock_);
    inner_ = phase;
  }
  // A further phase within the inner one, until it ends.
  void alsoIn(Phase phase) {
    const std::lock_guard<std::mutex> hold(lock_);
    also_ = phase;
  }
  void endInner() {
    const std::lock_guard<std::mutex> hold(lock_);
    inner_ = kPhases;
    also_ = kPhases;
  }
  void end() {
    const std::lock_guard<std::mutex> hold(lock_);
    outer_ = kPhases;
    inner_ = kPhases;
    also_ = kPhases;
  }
  void print(Phase phase) {
    const std::lock_guard<std::mutex> hold(lock_);
    const Figures& f = figures_[phase];
    std::printf("figure %s %.1f %d %s | %s\n", kKeys[phase], f.worstMs, f.overFrame, loadAverage().constData(),
                f.worstLine.isEmpty() ? "-" : f.worstLine.constData());
    std::fflush(stdout);
  }

 private:
  struct Figures {
    double worstMs = 0;
    int overFrame = 0;
    QByteArray worstLine;
  };

  // On the watcher thread: "stall 23.4 ms; phase till.scan; in QWidget(KeyPress) > …".
  void take(const QByteArray& line) {
    const qsizetype end = line.indexOf(" ms;");
    if (!line.startsWith("stall ") || end < 0) return;
    const double ms = line.mid(6, end - 6).toDouble();
    const QByteArray where = line.mid(end + 5);
    const std::lock_guard<std::mutex> hold(lock_);
    for (const int phase : {outer_, inner_, also_}) {
      if (phase >= kPhases) continue;
      Figures& f = figures_[phase];
      if (ms >= kFrameMs) ++f.overFrame;
      if (ms > f.worstMs) {
        f.worstMs = ms;
        f.worstLine = where;
      }
    }
  }

  std::mutex lock_;
  int outer_ = kPhases;
  int inner_ = kPhases;
  int also_ = kPhases;
  std::array<Figures, kPhases> figures_;
  host::StallMonitor monitor_;
};

class TillRun {
 public:
  explicit TillRun(int items) : items_(items) {
    for (const api::CounterItemDto& item : bench::catalogueOf(items))
      if (item.barcode && !item.tracked) sellable_.append(*item.barcode);
  }

  int run() {
    if (!registerFonts()) return fail("no fonts");
    if (!startService()) return fail("no service");
    real_.start(port_, dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")));

    bench::CounterRoad road(*real_.app, *real_.container);
    if (!test::spinUntil([&] { return road.atSignIn(); }, 30s)) return fail("no sign-in page");
    if (!road.toRegisters()) return 1;
    idle(500);

    probe_.begin(kOpen);
    screen_ = road.sell();
    if (!screen_) return 1;
    idle(1000);
    probe_.print(kOpen);

    probe_.begin(kCatalogue);
    if (!test::spinUntil([&] { return indexed(); }, 120s)) return fail("the catalogue did not arrive");
    idle(1500);
    probe_.print(kCatalogue);

    if (!scansOnline()) return 1;
    if (!cashSale()) return 1;

    probe_.begin(kRefresh);
    TillController& controller = real_.container->notifier(tillProvider);
    for (int n = 0; n < 3; ++n) {
      const auto old = till().catalogue->identity();
      runDetached(controller.refreshCatalogue());
      if (!test::spinUntil([&] { return till().catalogue->identity() != old && indexed(); }, 120s))
        return fail("a refresh did not arrive");
      idle(1500);
    }
    probe_.print(kRefresh);

    stopService();
    // The first scan after finds the service gone and turns the till offline, as it does when
    // the network drops; the phase starts once the till knows.
    typeCode(knownCode(999));
    QElapsedTimer noticed;
    noticed.start();
    if (!test::spinUntil([&] { return !till().online; }, 60s)) return fail("the till did not go offline");
    std::printf("note offline: the till went offline %.1f s after the first scan\n",
                double(noticed.elapsed()) / 1000.0);
    real_.container->notifier(tillProvider).clearBill();
    probe_.begin(kScansOffline);
    int found = 0;
    int missed = 0;
    for (int n = 0; n < 200; ++n) {
      const int before = int(till().cart.lines.units());
      const bool known = n % 2 == 0;
      typeCode(known ? knownCode(1000 + n) : unknownCode(1000 + n));
      if (known && test::spinUntil([&] { return int(till().cart.lines.units()) != before; }, 2s)) {
        ++found;
      } else if (known && ++missed <= 3) {
        QWidget* focus = QApplication::focusWidget();
        const auto index = real_.container->read(offlineIndexProvider);
        std::printf(
            "note offline miss %s: focus %s/%s, field \"%s\", panel %d, payKey %d, lines %d, listed %d, "
            "in index %d, modal %s\n",
            qPrintable(knownCode(1000 + n)), focus ? focus->metaObject()->className() : "none",
            focus ? qPrintable(focus->objectName()) : "", qPrintable(screen_->searchField()->text()), int(till().panel),
            int(till().payKey.has_value()), int(till().cart.lines.size()), int(screen_->view().shows),
            index ? int(findOffline(*index, knownCode(1000 + n)).has_value()) : -1,
            QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none");
      }
      if (!known) idle(5);
      if (n % 20 == 19) real_.container->notifier(tillProvider).clearBill();
    }
    idle(300);
    probe_.print(kScansOffline);
    probe_.end();
    std::printf("note offline: %d of 100 known codes found, online %s\n", found, till().online ? "still" : "no more");

    real_.stop();
    return 0;
  }

 private:
  static int fail(const char* why) {
    std::printf("failed: %s\n", why);
    std::fflush(stdout);
    return 1;
  }

  const TillState& till() const { return real_.container->read(tillProvider); }
  bool indexed() const {
    const auto& c = till().catalogue;
    const auto index = real_.container->read(offlineIndexProvider);
    return c && c->size() == items_ && index && index->isOf(*c);
  }

  // The n-th of the items the till sells without asking (not counted, so never short of stock),
  // picked with a stride so that codes come from all over the catalogue.
  QString knownCode(int n) const { return sellable_[qsizetype((qint64(n) * 7919) % sellable_.size())]; }
  static QString unknownCode(int n) { return QStringLiteral("2990000%1").arg(n, 6, 10, QLatin1Char('0')); }

  // As a keyboard-wedge scanner types: the code's keys 3 ms apart and Enter, to the window as
  // the platform delivers them (stamped), so that the till's key filter and the search field's
  // guard tell the burst from typing as they do in the program. Keys sent to the field unstamped
  // are a person typing: an unknown code stays in the field for its correction, and every code
  // typed after it joins it there.
  void typeCode(const QString& code) {
    QWindow* window = screen_->window()->windowHandle();
    const auto send = [&](int key, const QString& text) {
      keyClock_ += 3;
      for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(keyClock_);
        QCoreApplication::sendEvent(window, &event);
      }
    };
    for (const QChar c : code) send(Qt::Key_0 + c.digitValue(), QString(c));
    send(Qt::Key_Return, QStringLiteral("\r"));
    // A scanner's next code comes later than a person's next key would.
    keyClock_ += 1000;
  }
  // A function key, to the window as the platform delivers it: the till's keys are read there.
  void press(Qt::Key key) { QTest::keyClick(screen_->window()->windowHandle(), key); }

  // Read as the screen reads it, cheaply: the probe counts whatever the bench does here too.
  static QPointer<QuickProductDialog> shownQuickProduct() {
    return qobject_cast<QuickProductDialog*>(QApplication::activeModalWidget());
  }

  bool scansOnline() {
    probe_.begin(kScansOnline);
    int added = 0;
    int dialogs = 0;
    int holds = 0;
    for (int n = 0; n < 200; ++n) {
      const int before = int(till().cart.lines.units());
      if (n % 10 == 9) {
        probe_.beginInner(kQuickOpen);
        // The first one is also a phase of its own: the window has no dialog of its own yet.
        if (n == 9) probe_.alsoIn(kQuickFirst);
        typeCode(unknownCode(n));
        QPointer<QuickProductDialog> dialog;
        test::spinUntil([&] { return (dialog = shownQuickProduct()) != nullptr; }, 20s);
        idle(300);
        probe_.endInner();
        if (!dialog) continue;
        ++dialogs;
        probe_.beginInner(kQuickClose);
        QTest::keyClick(dialog, Qt::Key_Escape);
        test::spinUntil([&] { return !dialog || !dialog->isVisible(); }, 10s);
        idle(300);
        probe_.endInner();
        continue;
      }
      typeCode(knownCode(n));
      if (test::spinUntil([&] { return int(till().cart.lines.units()) != before; }, 10s)) {
        ++added;
      } else if (added == 0) {
        // Nothing reaches the bill: the figures would say nothing.
        QWidget* focus = QApplication::focusWidget();
        std::printf("failed: a scan of %s added nothing (focus %s, field \"%s\", online %d)\n",
                    qPrintable(knownCode(n)), focus ? qPrintable(focus->objectName()) : "none",
                    qPrintable(screen_->searchField()->text()), int(till().online));
        return false;
      }
      if (n % 40 == 38) {
        const qsizetype parked = till().parked.size();
        probe_.beginInner(kHold);
        press(Qt::Key_F8);
        if (test::spinUntil([&] { return till().parked.size() != parked; }, 10s)) ++holds;
        idle(300);
        probe_.endInner();
      }
    }
    idle(300);
    probe_.print(kScansOnline);
    probe_.print(kQuickFirst);
    probe_.print(kQuickOpen);
    probe_.print(kQuickClose);
    probe_.print(kHold);
    std::printf("note online: %d of 180 known codes added, %d of 20 quick-product dialogs, %d of 5 holds\n", added,
                dialogs, holds);
    // A held bill is kept (at most 20); the sale starts from an empty bill.
    real_.container->notifier(tillProvider).clearBill();
    return true;
  }

  bool cashSale() {
    // The cashier's click on the till: the window the dialogs left is the active one again.
    screen_->window()->activateWindow();
    for (int n = 0; n < 3; ++n) {
      const int before = int(till().cart.lines.units());
      typeCode(knownCode(500 + n));
      test::spinUntil([&] { return int(till().cart.lines.units()) != before; }, 10s);
    }
    billDialogs();
    probe_.begin(kSale);
    QElapsedTimer since;
    since.start();
    press(Qt::Key_F4);
    // The cash row holds what is owed, selected, and has the focus once the quote is in.
    PayPanel* panel = nullptr;
    QLineEdit* cash = nullptr;
    test::spinUntil(
        [&] {
          panel = qobject_cast<PayPanel*>(screen_->rightPanel());
          cash = nullptr;
          if (panel)
            for (const TenderRow& row : panel->state().rows)
              if (row.tender == QLatin1String("CASH")) cash = panel->amountField(row.id);
          // The window's own focus: whether the platform made it the active one is not the till's.
          return cash && screen_->window()->focusWidget() == cash && !cash->text().isEmpty();
        },
        20s);
    bool done = false;
    QString typed;
    if (!cash || screen_->window()->focusWidget() != cash || cash->text().isEmpty()) {
      QWidget* focus = screen_->window()->focusWidget();
      std::printf("note sale: pay panel %s, cash field %s, text \"%s\", window focus %s/%s\n", panel ? "shown" : "none",
                  cash ? "made" : "none", cash ? qPrintable(cash->text()) : "",
                  focus ? focus->metaObject()->className() : "none", focus ? qPrintable(focus->objectName()) : "");
    } else {
      // Cash above the bill, as a cashier takes it (the next thousand), typed by hand: keys far
      // enough apart not to be a scanner's burst, then Enter completes the sale.
      typed = QString::number(qint64(cash->text().toDouble() / 1000.0 + 1.0) * 1000);
      cash->selectAll();
      for (const QChar c : typed) handKey(Qt::Key_0 + c.digitValue(), QString(c));
      handKey(Qt::Key_Return, QStringLiteral("\r"));
      done = test::spinUntil([&] { return till().panel == TillPanel::done; }, 20s);
    }
    idle(int(std::max<qint64>(0, 6000 - since.elapsed())));
    probe_.print(kSale);
    std::printf("note sale: %s (cash %s, panel %d, active window %s)\n", done ? "completed" : "not completed",
                typed.isEmpty() ? "not typed" : qPrintable(typed), int(till().panel),
                QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    if (done) {
      real_.container->notifier(tillProvider).newSale();
    } else {
      std::printf("failed: the sale did not complete\n");
      // Back to an empty bill, so that the scans after are not refused as scans while paying.
      real_.container->notifier(tillProvider).backToBill();
      real_.container->notifier(tillProvider).clearBill();
    }
    return true;
  }

  // The bill's dialogs, each the window's first, shown and then closed with Escape: the line
  // editor on a tap of the first line, and the customer dialog from the till's bar.
  void billDialogs() {
    auto* bill = qobject_cast<BillPanel*>(screen_->rightPanel());
    QListView* view = bill ? bill->linesView() : nullptr;
    // Where a tap edits the line, found before the phase: the search is the bench's, not the till's.
    QPoint edit(-1, -1);
    if (view && view->model()->rowCount() > 0) {
      auto* delegate = static_cast<BillLineDelegate*>(view->itemDelegate());
      const QRect rect = view->visualRect(view->model()->index(0, 0));
      for (int y = rect.top(); y < rect.bottom() && edit.x() < 0; y += 2)
        for (int x = rect.left(); x < rect.right() && edit.x() < 0; x += 2)
          if (delegate->partAt(rect, 0, QPoint(x, y)) == LinePart::edit) edit = QPoint(x, y);
    }
    auto* customer = screen_->findChild<QPushButton*>(QStringLiteral("tillCustomer"));
    QWidget* window = screen_->window();
    if (edit.x() >= 0 && customer) {
      // For a driver of the real program, which clicks the same places of the same window.
      const QPoint line = view->viewport()->mapTo(window, edit);
      const QPoint bar = customer->mapTo(window, customer->rect().center());
      std::printf("note places: the first line's edit at %d %d, the customer button at %d %d\n", line.x(), line.y(),
                  bar.x(), bar.y());
    }
    const auto openAndClose = [&](Phase phase, const char* what, const auto& open, const auto& shown) {
      probe_.begin(phase);
      open();
      QPointer<QWidget> dialog;
      test::spinUntil([&] { return (dialog = shown()) != nullptr; }, 20s);
      idle(300);
      if (dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        test::spinUntil([&] { return !dialog || !dialog->isVisible(); }, 10s);
      }
      idle(300);
      probe_.print(phase);
      std::printf("note %s: %s\n", what,
                  !dialog               ? "not shown"
                  : dialog->isVisible() ? "not closed"
                                        : "shown and closed");
      screen_->window()->activateWindow();
    };
    openAndClose(
        kLineEditor, "line editor",
        [&] {
          if (view && edit.x() >= 0) QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, edit);
        },
        [] { return qobject_cast<LineEditorDialog*>(QApplication::activeModalWidget()); });
    openAndClose(
        kCustomer, "customer dialog",
        [&] {
          if (customer) customer->click();
        },
        [] { return qobject_cast<CustomerDialog*>(QApplication::activeModalWidget()); });
  }

  // A key typed by hand on the window, as the platform delivers it (stamped, 200 ms after the last).
  void handKey(int key, const QString& text) {
    keyClock_ += 200;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier, text);
      event.setTimestamp(keyClock_);
      QCoreApplication::sendEvent(screen_->window()->windowHandle(), &event);
    }
    QCoreApplication::processEvents();
  }

  bool startService() {
    service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--service"), QString::number(items_)});
    if (!service_.waitForStarted(kWaitMs) || !service_.waitForReadyRead(kWaitMs)) return false;
    port_ = service_.readLine().trimmed().mid(5).toInt();
    return port_ > 0;
  }
  void stopService() {
    service_.closeWriteChannel();
    if (!service_.waitForFinished(kWaitMs)) service_.kill();
  }

  int items_;
  QStringList sellable_;
  QProcess service_;
  int port_ = 0;
  Probe probe_;
  QTemporaryDir dir_;
  bench::RealApp real_;
  QPointer<TillScreen> screen_;
  ulong keyClock_ = 1'000'000;
};

// ---- the benchmark ----

struct Figure {
  double worstMs = -1;
  int overFrame = 0;
  QByteArray load;
  QByteArray where;
};

int measure(int argc, char** argv, bool underX, std::vector<int> sizes) {
  QCoreApplication app(argc, argv);
  bench::XServer x(150);
  if (underX && !x.start()) {
    std::printf("no Xvfb to start (scripts/setup installs it)\n");
    return 1;
  }
  std::printf("the till's UI thread under the program's stall monitor, %s\n",
              underX ? qPrintable(QStringLiteral("under Xvfb (%1)").arg(x.display())) : "offscreen");
  std::map<int, std::array<Figure, kPhases>> figures;
  bool failed = false;
  for (const int items : sizes) {
    std::printf("\n%d items, load %s\n", items, loadAverage().constData());
    QTemporaryDir home;
    QProcess till;
    QProcessEnvironment env = bench::programEnvironment(home, underX ? x.display() : QString());
    env.remove(QStringLiteral("IVRELT_PAINT_MARKS"));
    till.setProcessEnvironment(env);
    till.setStandardErrorFile(QProcess::nullDevice());
    till.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--till"), QString::number(items)});
    if (!till.waitForStarted(kWaitMs)) return 1;
    QByteArray pending;
    QDeadlineTimer deadline(900000);
    while (!deadline.hasExpired() && till.state() != QProcess::NotRunning) {
      till.waitForReadyRead(100);
      pending += till.readAllStandardOutput();
      qsizetype end;
      while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        if (!line.startsWith("figure ")) {
          failed = failed || line.startsWith("failed");
          std::printf("  %s\n", line.constData());
          continue;
        }
        // "figure <key> <ms> <over a frame> <load 1> <load 5> <load 15> | <where>"
        const qsizetype bar = line.indexOf(" | ");
        const QList<QByteArray> parts = line.left(bar).split(' ');
        const auto key = std::find(kKeys.begin(), kKeys.end(), parts.value(1));
        if (key == kKeys.end()) continue;
        Figure& f = figures[items][std::size_t(key - kKeys.begin())];
        f.worstMs = parts.value(2).toDouble();
        f.overFrame = parts.value(3).toInt();
        f.load = parts.value(4);
        f.where = bar >= 0 ? line.mid(bar + 3) : QByteArray();
        std::printf("  %-46s %7.1f ms = %5.2fx a frame, %3d blocks >= 16 ms, load %s\n    at the worst: %s\n",
                    kLabels[std::size_t(key - kKeys.begin())], f.worstMs, f.worstMs / kFrameMs, f.overFrame,
                    f.load.constData(), f.where.constData());
      }
    }
    if (till.state() != QProcess::NotRunning) till.kill();
    till.waitForFinished(kWaitMs);
    failed = failed || till.exitCode() != 0;
  }

  // The table: each phase's longest block by size, and whether it grows from the smallest
  // catalogue to the largest (by half again and by more than a quarter of a frame: less is noise
  // on a loaded machine).
  std::printf("\n%-46s", "longest block, ms (x a frame of 16 ms)");
  for (const int items : sizes) std::printf(" %16d", items);
  std::printf("  grows with the catalogue\n");
  for (int p = 0; p < kPhases; ++p) {
    std::printf("%-46s", kLabels[std::size_t(p)]);
    for (const int items : sizes) {
      const Figure& f = figures[items][std::size_t(p)];
      if (f.worstMs < 0)
        std::printf(" %16s", "-");
      else
        std::printf(" %7.1f (%5.2fx)", f.worstMs, f.worstMs / kFrameMs);
    }
    const Figure& first = figures[sizes.front()][std::size_t(p)];
    const Figure& last = figures[sizes.back()][std::size_t(p)];
    const bool grows = sizes.size() > 1 && first.worstMs >= 0 && last.worstMs >= 0 &&
                       last.worstMs > first.worstMs * 1.5 && last.worstMs - first.worstMs > kFrameMs / 4;
    std::printf("  %s\n", sizes.size() < 2 ? "-" : grows ? "yes" : "no");
  }
  std::printf("goal: at most 16 ms (1.00x) in every phase, the same at every size; load now %s\n",
              loadAverage().constData());
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && qstrcmp(argv[1], "--service") == 0)
    return serveDemo(argc, argv, std::max(1, std::atoi(argv[2])), argc > 3 ? std::atoi(argv[3]) : 0,
                     argc > 4 ? argv[4] : nullptr);
  if (argc > 2 && qstrcmp(argv[1], "--till") == 0) {
    // As the program's main does.
    platform::limitHeapArenas();
    host::GuardedApplication app(argc, argv);
    // The network code is linked in: there is no network module beside this program.
    net::useNetworkModule(&net::qtNetworkModule());
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return TillRun(std::max(10, std::atoi(argv[2]))).run();
  }
  bool underX = false;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--x") == 0)
      underX = true;
    else if (const int n = std::atoi(argv[i]); n > 0)
      sizes.push_back(std::max(10, n));
  }
  if (sizes.empty()) sizes = {1000, 20000, 50000};
  return measure(argc, argv, underX, sizes);
}
