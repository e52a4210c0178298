// The till's sales reach the service exactly once, through crashes, a flaky network, shop
// switches, scans read just before paying and quotations sold at the till. Each trial runs the real till in a child
// process (real database file, real HTTP to the fake service, which deduplicates by idempotency key as the real one
// does), kills it at named points, starts it again, and lets the queue drain; then what the cashier saw as done or
// queued must be exactly what the service committed.
//
// IVRELT_TRIALS=10000 IVRELT_WORKERS=6 exactly_once_tests --gtest_also_run_disabled_tests
//   --gtest_filter='*Soak*'   runs many more and prints the figures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "core/db/raw_sqlite.h"
#include "support/fake_service.h"

extern char** environ;

using namespace ivrelt;
using namespace ivrelt::test;
using namespace std::chrono_literals;

namespace {

const char* const kKillPoints[] = {"sale:posting",    "sale:answered",   "commit",
                                   "enqueue:writing", "enqueue:during",  "replay:posting",
                                   "replay:answered", "replay:deleting", "till:aside"};

struct Figures {
  long trials = 0;
  long sales = 0;
  long committed = 0;
  long lost = 0;
  long doubled = 0;
  long phantom = 0;          // committed but never shown to the cashier
  long unfinished = 0;       // sales the child could not complete
  long pendingLeft = 0;      // queued rows left after the drain
  long wrongTenant = 0;      // posts whose shop header is not the sale's shop
  long overlaps = 0;         // two replay posts in flight at once
  long changed = 0;          // committed sales that are not the bill rung up (one unit, no discount)
  long reused = 0;           // known keys sent with another body (refused by the service)
  long editedFrozen = 0;     // changes the till took on a bill whose payment had gone out
  long editsRefused = 0;     // tries to change such a bill
  long putRight = 0;         // bills that came back between a change and its undo, put right
  long midPostSwitches = 0;  // shop switches while a post was out
  long midPostCommands = 0;  // quotation, addition and scan tried while a post was out
  long quotationsSold = 0;   // sales rung up by selling their quotation at the till
  long scansBeforePay = 0;   // scans read just before the pay key
  long scansDropped = 0;     // such scans neither on the bill paid nor refused aloud
  long crashes = 0;
  long exitCrashes = 0;  // the child failed at its exit, after finishing its work
  std::map<std::string, long> pointsHit;
  std::vector<std::string> failures;

  void add(const Figures& o) {
    trials += o.trials;
    sales += o.sales;
    committed += o.committed;
    lost += o.lost;
    doubled += o.doubled;
    phantom += o.phantom;
    unfinished += o.unfinished;
    pendingLeft += o.pendingLeft;
    wrongTenant += o.wrongTenant;
    overlaps += o.overlaps;
    changed += o.changed;
    reused += o.reused;
    editedFrozen += o.editedFrozen;
    editsRefused += o.editsRefused;
    putRight += o.putRight;
    midPostSwitches += o.midPostSwitches;
    midPostCommands += o.midPostCommands;
    quotationsSold += o.quotationsSold;
    scansBeforePay += o.scansBeforePay;
    scansDropped += o.scansDropped;
    crashes += o.crashes;
    exitCrashes += o.exitCrashes;
    for (const auto& [k, v] : o.pointsHit) pointsHit[k] += v;
    failures.insert(failures.end(), o.failures.begin(), o.failures.end());
  }
  bool clean() const {
    return lost == 0 && doubled == 0 && phantom == 0 && unfinished == 0 && pendingLeft == 0 && wrongTenant == 0 &&
           overlaps == 0 && changed == 0 && reused == 0 && editedFrozen == 0 && scansDropped == 0;
  }
  void print() const {
    std::printf("trials: %ld\nsales made: %ld\ncommitted: %ld\nlost: %ld\ndoubled: %ld\n", trials, sales, committed,
                lost, doubled);
    std::printf("committed unseen: %ld\nunfinished: %ld\npending left: %ld\nwrong shop: %ld\nreplay overlaps: %ld\n",
                phantom, unfinished, pendingLeft, wrongTenant, overlaps);
    std::printf("changed bodies: %ld\nkeys reused with another body: %ld\nfrozen bills changed: %ld\n", changed, reused,
                editedFrozen);
    std::printf("changes refused: %ld\nbills put right after a crash: %ld\nshop switches with a post out: %ld\n",
                editsRefused, putRight, midPostSwitches);
    std::printf("tries to change a bill mid-post: %ld\nquotations sold: %ld\nscans before paying: %ld\n",
                midPostCommands, quotationsSold, scansBeforePay);
    std::printf("scans dropped unseen: %ld\n", scansDropped);
    std::printf("crashes: %ld\ncrashes at exit after finishing: %ld\ncrash points hit:\n", crashes, exitCrashes);
    for (const auto& [k, v] : pointsHit) std::printf("  %s: %ld\n", k.c_str(), v);
    std::printf(
        "summary: %ld trials, %ld sales, %ld committed, %ld lost, %ld doubled, %ld unseen, %ld unfinished, %ld pending "
        "left, %ld wrong shop, %ld overlaps, %ld changed, %ld reused keys, %ld frozen bills changed, %ld changes "
        "refused, %ld bills put right, %ld switches mid-post, %ld crashes, %ld exit crashes, %ld quotations sold, %ld "
        "scans before paying, %ld scans dropped, %ld changes tried mid-post\n",
        trials, sales, committed, lost, doubled, phantom, unfinished, pendingLeft, wrongTenant, overlaps, changed,
        reused, editedFrozen, editsRefused, putRight, midPostSwitches, crashes, exitCrashes, quotationsSold,
        scansBeforePay, scansDropped, midPostCommands);
    std::fflush(stdout);
  }
};

// The child built beside this test, or a copy of it named by IVRELT_TILL_CRASH_CHILD (a long run
// goes on from copies while the build tree is rebuilt).
std::string childPath() {
  const char* path = std::getenv("IVRELT_TILL_CRASH_CHILD");
  return path && *path ? std::string(path) : std::string(TILL_CRASH_CHILD);
}

bool endsWithScan(const std::string& variant) { return variant.size() > 2 && variant.ends_with("-s"); }

// The sale's own item; an item scanned just before paying is that item with "-s" after it, and
// comes first (newest lines lead).
std::string saleOfBody(const Json& body) {
  if (!body.is_object() || !body.contains("lines") || !body["lines"].is_array() || body["lines"].empty()) return "?";
  for (const Json& line : body["lines"]) {
    const std::string variant = line.value("variantId", std::string("?"));
    if (!endsWithScan(variant)) return variant;
  }
  return body["lines"][0].value("variantId", std::string("?"));
}

std::string tenantOfSale(const std::string& sale) { return sale.substr(0, sale.find('-')); }

// Runs the child to its end; its pid is published while it runs. Returns the wait status.
int runChild(const std::vector<std::string>& args, const std::string& log, std::atomic<pid_t>& pid) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  const int rc = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  pid = child;
  int status = 0;
  // Bounded: a child that hangs is killed and the trial fails.
  for (int waited = 0;; waited += 10) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (waited > 60000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      status = -2;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid = 0;
  return status;
}

bool journalFinished(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return false;
  return f.readAll().endsWith("finished\n");
}

Figures runTrial(std::uint64_t seed, const QString& root) {
  Figures f;
  f.trials = 1;
  std::mt19937_64 rng(seed);
  const QString dir = QStringLiteral("%1/trial-%2").arg(root).arg(seed);
  QDir().mkpath(dir);
  const std::string db = (dir + QStringLiteral("/till.sqlite")).toStdString();
  const std::string journal = (dir + QStringLiteral("/journal.txt")).toStdString();
  const std::string log = (dir + QStringLiteral("/child.log")).toStdString();

  // Sales of shop A, some of shop B, in the order they are rung up.
  const int count = 2 + int(rng() % 4);
  std::vector<std::string> sales;
  int a = 0, b = 0;
  for (int i = 0; i < count; ++i)
    sales.push_back(rng() % 4 == 0 ? "B-" + std::to_string(++b) : "A-" + std::to_string(++a));
  std::string salesArg;
  for (const auto& s : sales) salesArg += (salesArg.empty() ? "" : ",") + s;
  f.sales = count;

  FakeService service;
  service.on("GET", "/api/v1/app/pos/catalog", FakeAnswer::json(Json::array()));
  service.on("GET", "/api/v1/app/pos/products", FakeAnswer::json(Json::array()));
  FakeIdempotentWrites writes(
      [](const FakeIdempotentWrites::Commit&, size_t n) {
        const std::string id = "o" + std::to_string(n);
        return Json{{"orderId", id},       {"orderNumber", "S-" + id},
                    {"grandTotal", "100"}, {"paid", "100"},
                    {"change", "0"},       {"due", "0"}};
      },
      350ms, 40ms);
  std::atomic<long> wrongTenant{0};
  std::mutex drawMutex;
  std::mt19937_64 faultRng(seed * 7919 + 1);
  long faultBudget = 2L * count;
  writes.setFaults([&](const FakeRequest& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    if (r.header("x-tenant-id").value_or("") != tenantOfSale(saleOfBody(body))) ++wrongTenant;
    std::lock_guard lock(drawMutex);
    if (faultBudget <= 0) return FakeFault::none;
    --faultBudget;
    const FakeFault all[] = {
        FakeFault::none,      FakeFault::timeoutBeforeCommit, FakeFault::timeoutAfterCommit, FakeFault::status500,
        FakeFault::status502, FakeFault::status408,           FakeFault::status429,          FakeFault::reset,
        FakeFault::slow};
    return all[faultRng() % std::size(all)];
  });
  service.on("POST", "/api/v1/app/pos/sales", writes.handler());

  std::atomic<pid_t> pid{0};
  std::atomic<int> commitKillAt{0};
  std::atomic<int> commitsSeen{0};
  writes.onCommit([&](const FakeIdempotentWrites::Commit&) {
    const int n = ++commitsSeen;
    if (commitKillAt > 0 && n == commitKillAt) {
      if (const pid_t p = pid; p > 0) kill(p, SIGKILL);
    }
  });

  const int kills = int(rng() % 4);
  bool finished = false;
  for (int run = 0; run < 12 && !finished; ++run) {
    std::string killArg;
    std::string point;
    commitKillAt = 0;
    if (run < kills) {
      point = kKillPoints[rng() % std::size(kKillPoints)];
      const int at = 1 + int(rng() % 2);
      if (point == "commit")
        commitKillAt = commitsSeen + at;
      else
        killArg = "kill=" + point + ":" + std::to_string(at);
    }
    std::vector<std::string> args{childPath(),         "base=" + service.baseUrl().toStdString(),
                                  "db=" + db,          "journal=" + journal,
                                  "sales=" + salesArg, "seed=" + std::to_string(seed * 31 + run)};
    if (!killArg.empty()) args.push_back(killArg);
    const int status = runChild(args, log, pid);
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      finished = true;
    } else if (status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL && journalFinished(journal)) {
      // Every sale was done and drained; the fault is in the program's exit, counted apart.
      ++f.exitCrashes;
      finished = true;
    } else if (status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      ++f.crashes;
      f.pointsHit[point.empty() ? "?" : point]++;
    } else {
      f.failures.push_back("seed " + std::to_string(seed) + ": child ended with status " + std::to_string(status) +
                           " (log " + log + ")");
      break;
    }
    // What the killed run left in flight ends before the next one starts.
    writes.waitIdle(5s);
  }

  // What the cashier saw, by sale.
  std::map<std::string, std::string> saleOfKey;
  std::set<std::string> seenSales;
  QFile jf(QString::fromStdString(journal));
  if (jf.open(QIODevice::ReadOnly)) {
    std::vector<std::string> seenKeys;
    for (const QByteArray& raw : jf.readAll().split('\n')) {
      const QList<QByteArray> p = raw.split(' ');
      if (p.size() >= 3 && p[0] == "attempt") saleOfKey[p[2].toStdString()] = p[1].toStdString();
      if (p.size() >= 2 && p[0] == "seen") seenKeys.push_back(p[1].toStdString());
      if (p[0] == "overlap") ++f.overlaps;
      if (p[0] == "edited-frozen") ++f.editedFrozen;
      if (p[0] == "edit-refused") ++f.editsRefused;
      if (p[0] == "put-right") ++f.putRight;
      if (p[0] == "switch-mid-post") ++f.midPostSwitches;
      if (p[0] == "commands-mid-post") ++f.midPostCommands;
      if (p[0] == "quotation") ++f.quotationsSold;
      if (p[0] == "scan-before-pay") ++f.scansBeforePay;
      if (p[0] == "scan-dropped") ++f.scansDropped;
    }
    for (const auto& k : seenKeys) seenSales.insert(saleOfKey.count(k) ? saleOfKey[k] : "?");
  }
  std::map<std::string, std::set<std::string>> keysOfSale;
  for (const auto& c : writes.commits()) {
    keysOfSale[saleOfBody(c.body)].insert(c.key);
    // One unit of the sale's item, and maybe one of the item scanned just before paying.
    bool asRungUp = c.body.is_object() && !c.body.contains("discount") && c.body["lines"].is_array() &&
                    (c.body["lines"].size() == 1 || c.body["lines"].size() == 2);
    const std::string sale = saleOfBody(c.body);
    if (asRungUp) {
      for (const Json& line : c.body["lines"]) {
        const std::string variant = line.value("variantId", std::string());
        asRungUp = asRungUp && line.value("quantity", 0) == 1 && (variant == sale || variant == sale + "-s");
      }
      if (c.body["lines"].size() == 2) asRungUp = asRungUp && endsWithScan(c.body["lines"][0].value("variantId", ""));
    }
    if (!asRungUp) ++f.changed;
  }
  f.reused = long(writes.reused());
  f.committed = long(keysOfSale.size());
  for (const auto& s : seenSales)
    if (!keysOfSale.count(s)) ++f.lost;
  for (const auto& [s, keys] : keysOfSale) {
    if (keys.size() > 1) ++f.doubled;
    if (!seenSales.count(s)) ++f.phantom;
  }
  for (const auto& s : sales)
    if (!seenSales.count(s)) ++f.unfinished;
  f.wrongTenant = wrongTenant;
  if (finished) {
    RawSqlite raw(QString::fromStdString(db));
    f.pendingLeft = std::stol("0" + raw.text("SELECT COUNT(*) FROM queued_sales"));
  } else if (f.failures.empty()) {
    f.failures.push_back("seed " + std::to_string(seed) + ": never finished");
  }
  if (!f.clean() && f.failures.empty()) {
    f.failures.push_back("seed " + std::to_string(seed) + ": lost " + std::to_string(f.lost) + ", doubled " +
                         std::to_string(f.doubled) + ", unseen " + std::to_string(f.phantom) + ", unfinished " +
                         std::to_string(f.unfinished) + ", pending " + std::to_string(f.pendingLeft) + ", wrong shop " +
                         std::to_string(f.wrongTenant) + ", overlaps " + std::to_string(f.overlaps) + ", changed " +
                         std::to_string(f.changed) + ", reused " + std::to_string(f.reused) + ", frozen changed " +
                         std::to_string(f.editedFrozen) + ", scans dropped " + std::to_string(f.scansDropped) +
                         "; see " + dir.toStdString());
  }
  if (f.clean() && f.failures.empty()) QDir(dir).removeRecursively();
  return f;
}

Figures runTrials(std::uint64_t firstSeed, long trials, int workers) {
  QTemporaryDir root;
  root.setAutoRemove(true);
  Figures total;
  std::mutex m;
  std::atomic<long> next{0};
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (long i = next++; i < trials; i = next++) {
        const Figures f = runTrial(firstSeed + std::uint64_t(i), root.path());
        std::lock_guard lock(m);
        total.add(f);
        for (const auto& failure : f.failures) std::fprintf(stderr, "FAILED TRIAL %s\n", failure.c_str());
        // The long run shows where it is.
        if (trials >= 1000 && total.trials % 500 == 0) {
          std::printf("-- after %ld trials:\n", total.trials);
          total.print();
        }
      }
    });
  }
  for (auto& t : pool) t.join();
  if (!total.clean() || !total.failures.empty()) root.setAutoRemove(false);
  return total;
}

long envLong(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

// CI: a few hundred seeded trials, in shards that ctest runs side by side.
class ExactlyOnce : public ::testing::TestWithParam<int> {};

TEST_P(ExactlyOnce, SeededTrials) {
  const long perShard = envLong("IVRELT_TRIALS_PER_SHARD", 15);
  const Figures f = runTrials(std::uint64_t(GetParam()) * 100000 + 1, perShard, 2);
  f.print();
  for (const auto& failure : f.failures) ADD_FAILURE() << failure;
  EXPECT_EQ(f.lost, 0);
  EXPECT_EQ(f.doubled, 0);
  EXPECT_EQ(f.phantom, 0);
  EXPECT_EQ(f.unfinished, 0);
  EXPECT_EQ(f.pendingLeft, 0);
  EXPECT_EQ(f.wrongTenant, 0);
  EXPECT_EQ(f.overlaps, 0);
  EXPECT_EQ(f.changed, 0);
  EXPECT_EQ(f.reused, 0);
  EXPECT_EQ(f.editedFrozen, 0);
  EXPECT_EQ(f.scansDropped, 0);
  EXPECT_GT(f.crashes, 0);
}

// Small shards: each stays well inside the test time-out on a loaded machine.
INSTANTIATE_TEST_SUITE_P(Shards, ExactlyOnce, ::testing::Range(0, 16));

// Seed 100003 once left a sale both held and on the till (killed while the bill went back to the
// till), and after the sale was paid its held copy went out again under its key with another body.
// Its kill lands at another moment on each run, so it runs a few times.
TEST(ExactlyOnce, AHeldCopyOfAPaidSaleIsNotPaidAgain) {
  Figures total;
  std::mutex m;
  std::vector<std::thread> runs;
  for (int r = 0; r < 4; ++r) {
    runs.emplace_back([&] {
      QTemporaryDir root;
      const Figures f = runTrial(100003, root.path());
      std::lock_guard lock(m);
      total.add(f);
    });
  }
  for (auto& t : runs) t.join();
  total.print();
  for (const auto& failure : total.failures) ADD_FAILURE() << failure;
  EXPECT_TRUE(total.clean());
}

// The long run: IVRELT_TRIALS trials (10,000 by default) over IVRELT_WORKERS workers.
TEST(ExactlyOnceSoak, DISABLED_ManyTrials) {
  const Figures f =
      runTrials(envLong("IVRELT_SEED", 1), envLong("IVRELT_TRIALS", 10000), int(envLong("IVRELT_WORKERS", 6)));
  f.print();
  for (const auto& failure : f.failures) ADD_FAILURE() << failure;
  EXPECT_TRUE(f.clean());
}

}  // namespace
