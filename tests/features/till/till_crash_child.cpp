// One run of the till for the exactly-once check: rings up the sales it is given (those not yet
// done), some by selling their quotation and some with a scan read just before the pay key, pays
// each (holding or clearing a bill between failed attempts and picking it up again, trying to
// change a bill whose payment went out, selling a quotation, adding to an earlier sale or scanning
// while its post is out, switching shop while a post is out), and at the end drains every shop's
// queue. It writes what the cashier saw to
// a journal and stops itself with SIGKILL at the named point it is told, as a crash would.
//
//   till_crash_child base=URL db=FILE journal=FILE sales=A-1,A-2,B-1 seed=N [kill=POINT:COUNT]
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>

#include <qcoro/qcorotimer.h>

#include "core/api/generated/models/pos_quotations.h"
#include "core/net/qt_network.h"
#include "features/sell/model/scan_add.h"
#include "features/till/model/payment_submission.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

// Lines survive the kill: each is one write() to a file opened for appending.
class Journal {
 public:
  explicit Journal(const QString& path) : path_(path) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
      for (const QByteArray& raw : f.readAll().split('\n')) {
        const QList<QByteArray> parts = raw.split(' ');
        if (parts.size() >= 3 && parts[0] == "attempt")
          saleOfKey[QString::fromUtf8(parts[2])] = QString::fromUtf8(parts[1]);
        if (parts.size() >= 2 && parts[0] == "seen") seenKeys.insert(QString::fromUtf8(parts[1]));
      }
    }
    fd_ = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  }
  ~Journal() { ::close(fd_); }
  void line(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    if (::write(fd_, bytes.constData(), size_t(bytes.size())) < 0) std::abort();
  }
  bool saleSeen(const QString& sale) const {
    for (const QString& key : seenKeys) {
      auto it = saleOfKey.find(key);
      if (it != saleOfKey.end() && it->second == sale) return true;
    }
    return false;
  }
  void attempt(const QString& sale, const QString& key) {
    saleOfKey[key] = sale;
    line(QStringLiteral("attempt %1 %2").arg(sale, key));
  }
  void seen(const QString& key, DoneKind kind) {
    seenKeys.insert(key);
    line(QStringLiteral("seen %1 %2").arg(key, toString(kind)));
  }

  std::map<QString, QString> saleOfKey;
  std::set<QString> seenKeys;

 private:
  QString path_;
  int fd_ = -1;
};

QString tenantOf(const QString& sale) { return sale.section(QLatin1Char('-'), 0, 0); }

// The item scanned just before paying is the sale's item with "-s" after it; newest lines come
// first, so the sale is the line that is not one.
bool scannedLine(const CartLine& line) { return line.variantId.endsWith(QStringLiteral("-s")); }
QString saleOfCart(const CartState& cart) {
  for (const CartLine& line : cart.lines)
    if (!scannedLine(line)) return line.variantId;
  return cart.lines.front().variantId;
}

PayMath cashFor100() {
  TenderRow cash;
  cash.id = 1;
  cash.tender = QStringLiteral("CASH");
  cash.amount = QStringLiteral("100");
  return PayMath(Decimal(100), Decimal(), {cash});
}

// An open quotation of one unit of the sale's item at 100, as the service sends it.
api::QuotationDto quotationOf(const QString& variant) {
  const std::string v = variant.toStdString();
  const Json line{{"variantId", v},        {"name", "Item " + v},   {"sku", "SKU-" + v},        {"quantity", 1},
                  {"unitPrice", "100.00"}, {"listPrice", "100.00"}, {"discountAmount", "0.00"}, {"total", "100.00"}};
  const Json quotation{{"id", "q-" + v},
                       {"number", "Q-" + v},
                       {"status", "OPEN"},
                       {"lines", Json::array({line})},
                       {"subtotal", "100.00"},
                       {"discountTotal", "0.00"},
                       {"taxTotal", "0.00"},
                       {"taxInclusive", true},
                       {"grandTotal", "100.00"},
                       {"currency", "BDT"},
                       {"validUntil", "2099-12-31T18:00:00.000Z"},
                       {"createdBy", {{"id", "u-1"}, {"name", "Rahim"}}},
                       {"createdAt", "2026-12-15T04:30:00.000Z"}};
  return api::QuotationDto::fromJson(quotation);
}

// The scanner as the sell screen wires it to the till; each lookup answers after up to 400 ms.
class ScanCounter final : public ScanAdd::Counter {
 public:
  ScanCounter(TillWorld& world, std::mt19937_64& rng) : world_(world), rng_(rng) {}
  const PosContext* context() const override {
    const AsyncValue<PosContext>& v = world_.container->read(posContextProvider);
    return v.hasError() ? nullptr : v.valueOrPrevious();
  }
  const TillState& till() const override { return world_.state(); }
  QCoro::Task<api::CounterItemDto> lookup(QString code, QString) override {
    const std::chrono::milliseconds held(rng_() % 400);
    co_await QCoro::sleepFor(held);
    co_return itemOf(code, QStringLiteral("50"), std::nullopt);
  }
  QCoro::Task<std::optional<api::CounterItemDto>> quickProduct(QString, QString) override { co_return std::nullopt; }
  QList<api::CounterItemDto> listed() const override { return {}; }
  PosStrings strings() const override { return PosStrings(QStringLiteral("en")); }
  bool add(const api::CounterItemDto& item) override { return world_.till().add(item); }
  void markOffline() override { world_.till().markOffline(); }
  void goPay() override { world_.till().goPay(); }

 private:
  TillWorld& world_;
  std::mt19937_64& rng_;
};

class Cashier {
 public:
  Cashier(TillWorld& world, Journal& journal, std::mt19937_64& rng, TillTrace trace, const int& postsStarted)
      : world_(world),
        journal_(journal),
        rng_(rng),
        trace_(std::move(trace)),
        postsStarted_(postsStarted),
        counter_(world, rng),
        scan_(counter_) {
    QObject::connect(&scan_, &ScanAdd::scanBad, [this] { ++refusedAloud_; });
  }

  bool open(const QString& tenant) {
    current_ = tenant;
    if (!world_.open(contextFor(tenant))) return false;
    return settle();
  }
  bool switchTo(const QString& tenant) {
    if (tenant == current_) return true;
    current_ = tenant;
    world_.switchTo(contextFor(tenant));
    if (!spinUntil([&] { return world_.state().tenantId == tenant && world_.state().restored; },
                   std::chrono::seconds(10)))
      return false;
    return settle();
  }

  // A restored result is what the cashier sees first; a restored bill is paid again, and so is
  // every held bill.
  bool settle() {
    const TillState& s = world_.state();
    if (s.panel == TillPanel::done && s.done && s.payKey) journal_.seen(*s.payKey, s.done->kind);
    world_.till().newSale();
    for (int bill = 0; bill <= kMaxParked + 1; ++bill) {
      if (world_.state().cart.lines.isEmpty() && !world_.state().parked.isEmpty())
        world_.till().resume(world_.state().parked.front(), QStringLiteral("Swapped out"));
      if (world_.state().cart.lines.isEmpty()) return true;
      const QString sale = saleOfCart(world_.state().cart);
      putRight(sale);
      // A restored bill may be one whose post went out: the cashier may try to change it, or
      // hold or clear it first.
      tryToEdit(sale);
      putAside(sale);
      if (!pay(sale)) return false;
    }
    return false;
  }

  bool sell(const QString& sale) {
    if (!switchTo(tenantOf(sale))) return false;
    if (journal_.saleSeen(sale)) return true;
    wander();
    if (rng_() % 5 == 0) {
      // Rung up by selling its quotation at the till.
      journal_.line(QStringLiteral("quotation ") + sale);
      world_.till().sellQuotation(quotationOf(sale), std::nullopt);
    } else {
      world_.till().add(itemOf(sale, QStringLiteral("100"), std::nullopt));
    }
    if (rng_() % 4 == 0) scanThenPay(sale);
    return pay(sale);
  }

  // A scan read just before the pay key (Enter on the empty search field): the pay key waits for
  // it, so its item is on the bill that is paid, or it is refused aloud; never dropped unseen.
  void scanThenPay(const QString& sale) {
    const QString code = sale + QStringLiteral("-s");
    const int before = refusedAloud_;
    QCoro::Task<bool> scanning = scan_.scan(code);
    const std::chrono::milliseconds gap(rng_() % 200);
    spinUntil([] { return false; }, gap);
    QCoro::Task<> paying = scan_.submit(QString());
    run(std::move(paying));
    run(std::move(scanning));
    journal_.line(QStringLiteral("scan-before-pay"));
    const QList<CartLine>& lines = world_.state().cart.lines;
    const bool onBill =
        std::any_of(lines.begin(), lines.end(), [&code](const CartLine& l) { return l.variantId == code; });
    if (!onBill && refusedAloud_ == before) journal_.line(QStringLiteral("scan-dropped ") + sale);
  }

  // While the bill is being paid (its post out, or its outcome unknown) it stays the bill that
  // went out: selling a quotation, adding to an earlier sale and a scan are each refused.
  void refuseWhilePaid(const QString& sale) {
    if (!world_.till().billFrozen()) return;
    bool took = world_.till().sellQuotation(quotationOf(sale + QStringLiteral("-q")), std::nullopt);
    AddToDraft earlier;
    earlier.orderId = QStringLiteral("o-earlier");
    earlier.orderNumber = QStringLiteral("S-earlier");
    took = world_.till().startAddTo(earlier) || took;
    QCoro::Task<bool> scanning = scan_.scan(sale + QStringLiteral("-x"));
    took = run(std::move(scanning)) || took;
    journal_.line(took ? QStringLiteral("edited-frozen ") + sale : QStringLiteral("edit-refused"));
  }

  // The post goes out; while it is out, the cashier tries what would replace or change the bill.
  PaymentOutcome commandsWhilePosting(const QString& sale, const std::shared_ptr<PaymentSubmission>& panel) {
    const int before = postsStarted_;
    QCoro::Task<PaymentOutcome> paying = panel->submit(cashFor100(), QStringLiteral("reg-1"));
    if (spinUntil([&] { return postsStarted_ > before; }, std::chrono::milliseconds(500))) {
      journal_.line(QStringLiteral("commands-mid-post"));
      refuseWhilePaid(sale);
    }
    return run(std::move(paying));
  }

  bool pay(const QString& sale) {
    auto panel = openPanel(sale);
    for (int attempt = 0; attempt < 30; ++attempt) {
      PaymentOutcome out;
      if (!switching_ && world_.state().online && rng_() % 6 == 0) {
        out = switchWhilePosting(sale, panel);
        if (out.elsewhere) {
          // The outcome went to the sale's own shop: back there, the till shows it as done, or
          // brings the bill back to be paid as it went out.
          switching_ = true;
          const bool back = switchTo(tenantOf(sale));
          switching_ = false;
          if (!back) return false;
          if (journal_.saleSeen(sale)) return true;
          if (world_.state().cart.lines.isEmpty()) world_.till().add(itemOf(sale, QStringLiteral("100"), std::nullopt));
          panel = openPanel(sale);
          continue;
        }
      } else if (rng_() % 5 == 0) {
        out = commandsWhilePosting(sale, panel);
      } else {
        out = run(panel->submit(cashFor100(), QStringLiteral("reg-1")));
      }
      if (out.done) {
        journal_.seen(panel->key(), out.done->kind);
        world_.till().completed(*out.done);
        world_.till().newSale();
        return true;
      }
      wander();
      tryToEdit(sale);
      if (rng_() % 3 == 0) refuseWhilePaid(sale);
      if (putAside(sale)) panel = openPanel(sale);
    }
    return false;
  }

  // The post goes out; while it is out, the cashier switches to the other shop. The till left
  // behind must take the outcome to its own shop, never to the one shown now.
  PaymentOutcome switchWhilePosting(const QString& sale, const std::shared_ptr<PaymentSubmission>& panel) {
    const int before = postsStarted_;
    QCoro::Task<PaymentOutcome> paying = panel->submit(cashFor100(), QStringLiteral("reg-1"));
    bool switched = false;
    if (spinUntil([&] { return postsStarted_ > before; }, std::chrono::milliseconds(500))) {
      journal_.line(QStringLiteral("switch-mid-post"));
      const QString other = tenantOf(sale) == QStringLiteral("A") ? QStringLiteral("B") : QStringLiteral("A");
      world_.switchTo(contextFor(other));
      // Whatever that shop's till brings back is taken up when the cashier next goes there.
      current_.clear();
      spinUntil([&] { return world_.state().tenantId == other && world_.state().restored; }, std::chrono::seconds(10));
      switched = true;
    }
    PaymentOutcome out = run(std::move(paying));
    if (switched && !out.elsewhere) {
      // Answered before the till was rebuilt: the cashier had already left that shop and never
      // saw it; the stored payment brings it back there.
      out = PaymentOutcome{};
      out.elsewhere = true;
    }
    return out;
  }

  // A bill whose payment went out is frozen: a change of its lines or discount is refused, so
  // the service can only ever be sent what the first attempt sent. A bill not yet paid takes
  // the change, which is then undone.
  void tryToEdit(const QString& sale) {
    if (rng_() % 3 != 0 || world_.state().cart.lines.isEmpty()) return;
    // Sometimes from the bill panel, where a bill not yet paid can change.
    if (rng_() % 2 == 0) world_.till().backToBill();
    const bool frozen = world_.till().billFrozen();
    const bool quantity = world_.till().setQuantity(sale, 2);
    CartDiscount off;
    off.type = DiscountType::amount;
    off.value = Decimal(10);
    const bool discount = world_.till().setBillDiscount(off);
    if (frozen && (quantity || discount)) journal_.line(QStringLiteral("edited-frozen ") + sale);
    if (frozen) journal_.line(QStringLiteral("edit-refused"));
    if (quantity) world_.till().setQuantity(sale, 1);
    if (discount) world_.till().setBillDiscount(std::nullopt);
  }

  // A crash lands between the writes of one turn of the till, so a bill can come back as it
  // was between a change and its undo. Its payment never went out, and the cashier puts it right
  // before paying, as one would on seeing it. A bill whose payment went out stays as it is: a
  // change there is the fault the soak looks for.
  void putRight(const QString& sale) {
    const CartState& cart = world_.state().cart;
    // One unit of the sale's item, and maybe one of the item scanned just before paying.
    const bool linesAsRungUp =
        std::all_of(cart.lines.begin(), cart.lines.end(),
                    [&sale](const CartLine& l) {
                      return l.quantity == 1 && (l.variantId == sale || l.variantId == sale + QStringLiteral("-s"));
                    }) &&
        (cart.lines.size() == 1 || (cart.lines.size() == 2 && scannedLine(cart.lines.front())));
    const bool asRungUp = linesAsRungUp && !cart.discount;
    if (asRungUp || world_.till().billFrozen()) return;
    world_.till().setQuantity(sale, 1);
    world_.till().setBillDiscount(std::nullopt);
    journal_.line(QStringLiteral("put-right ") + sale);
  }

  // The pay panel opens on the bill; each opening is one attempt in the journal.
  std::shared_ptr<PaymentSubmission> openPanel(const QString& sale) {
    auto panel = std::make_shared<PaymentSubmission>(*world_.container, payKeyFor(world_.state()),
                                                     PosStrings(QStringLiteral("en")));
    journal_.attempt(sale, panel->key());
    world_.till().goPay();
    return panel;
  }

  // After a failed payment the cashier may hold the bill or clear it, and then picks it up from
  // the held bills again; true when the bill went away and came back.
  bool putAside(const QString& sale) {
    const int roll = int(rng_() % 4);
    if (roll > 1) return false;
    // Held or cleared from the bill panel: Esc first.
    world_.till().backToBill();
    if (roll == 0) {
      world_.till().park([](std::int64_t) { return QStringLiteral("held"); });
    } else {
      world_.till().clearBill();
    }
    trace_("till:aside");
    if (!world_.state().parked.isEmpty())
      world_.till().resume(world_.state().parked.front(), QStringLiteral("Swapped out"));
    // A bill whose payment never started is gone once cleared: ring it up again.
    if (world_.state().cart.lines.isEmpty()) world_.till().add(itemOf(sale, QStringLiteral("100"), std::nullopt));
    return true;
  }

  // Between sales: the probe finds the service, a scan fails, the replay timer ticks.
  void wander() {
    const int roll = int(rng_() % 10);
    if (roll == 0) world_.till().markOffline();
    if (roll == 1 || roll == 2) world_.till().markOnline();
    if (roll == 3) world_.scheduler->fire(kReplayEvery);
  }

  bool drain(const QString& tenant) {
    if (!switchTo(tenant)) return false;
    for (int round = 0; round < 400; ++round) {
      const std::vector<QueuedSale> rows = run(world_.db->queued(tenant));
      bool pending = false;
      for (const auto& r : rows) pending = pending || r.status == QStringLiteral("pending");
      for (const auto& r : rows)
        if (r.status != QStringLiteral("pending")) std::cerr << "refused row " << r.id.toStdString() << "\n";
      if (!pending) return rows.empty();
      if (!world_.state().online) world_.till().markOnline();
      spinUntil([&] { return !world_.till().syncRunning(); }, std::chrono::seconds(5));
      run(world_.till().sync());
    }
    return false;
  }

 private:
  TillWorld& world_;
  Journal& journal_;
  std::mt19937_64& rng_;
  TillTrace trace_;
  const int& postsStarted_;
  ScanCounter counter_;
  ScanAdd scan_;
  int refusedAloud_ = 0;
  QString current_;
  bool switching_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Linked in, as in every test: there is no network module beside this program.
  ivrelt::net::useNetworkModule(&ivrelt::net::qtNetworkModule());
  std::map<QString, QString> args;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    args[a.section(QLatin1Char('='), 0, 0)] = a.section(QLatin1Char('='), 1);
  }
  const QStringList sales = args["sales"].split(QLatin1Char(','), Qt::SkipEmptyParts);
  // "replay:posting:2": the point's name holds a colon itself.
  const QString killPoint = args["kill"].section(QLatin1Char(':'), 0, -2);
  const int killAt = args["kill"].section(QLatin1Char(':'), -1).toInt();
  std::mt19937_64 rng(args["seed"].toULongLong());

  Journal journal(args["journal"]);
  int hits = 0;
  int replayInFlight = 0;
  int postsStarted = 0;
  TillTrace trace = [&](const char* point) {
    const QString p = QString::fromLatin1(point);
    if (p == QStringLiteral("sale:posting")) ++postsStarted;
    if (p == QStringLiteral("replay:posting") && ++replayInFlight > 1) journal.line(QStringLiteral("overlap"));
    if (p == QStringLiteral("replay:answered")) --replayInFlight;
    if (p == killPoint && ++hits == killAt) {
      journal.line(QStringLiteral("killed ") + p);
      ::raise(SIGKILL);
    }
  };
  TillWorld world(args["base"], args["db"], std::chrono::milliseconds(150), trace);
  Cashier cashier(world, journal, rng, trace, postsStarted);
  if (sales.isEmpty() || !cashier.open(tenantOf(sales.front()))) return 2;
  for (const QString& sale : sales)
    if (!cashier.sell(sale)) return 3;
  std::set<QString> tenants;
  for (const QString& sale : sales) tenants.insert(tenantOf(sale));
  for (const QString& t : tenants)
    if (!cashier.drain(t)) return 4;
  journal.line(QStringLiteral("finished"));
  return 0;
}
