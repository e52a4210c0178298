// Start-up of the real program (launcher and app library) to its first frame and to its sign-in
// page drawn, against a bare Qt Widgets window of the same size: both started as processes the
// same way, offscreen, alternating, the medians printed with the ratio and the resident memory.
//
//   startup_time [runs]       (10 runs of each by default)
//
// The program's service address is not answered here: the sign-in page must not wait for it.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

struct Program {
  const char* name;
  QString path;
  std::vector<QByteArray> marks;  // the lines awaited, the last one ends the run
  QTemporaryDir home;
  std::map<QByteArray, std::vector<double>> ms;
  std::vector<double> rssMb;
};

// Resident memory of a running process, from the kernel's own account.
double residentMb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

QProcessEnvironment environmentIn(const QTemporaryDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("IVRELT_PAINT_MARKS"), QStringLiteral("1"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
  // Neither the tester's keyring nor their desktop: the same for both programs.
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  return env;
}

// One start, timed from just before the process is started to each mark read from its output.
bool runOnce(Program& p, bool keep) {
  QProcess process;
  process.setProcessEnvironment(environmentIn(p.home));
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  process.start(p.path, {});
  if (!process.waitForStarted(kWaitMs)) {
    std::fprintf(stderr, "%s did not start: %s\n", p.name, qPrintable(process.errorString()));
    return false;
  }
  std::map<QByteArray, double> seen;
  QByteArray pending;
  double rss = 0;
  QDeadlineTimer deadline(kWaitMs);
  while (seen.size() < p.marks.size()) {
    if (deadline.hasExpired() || process.state() == QProcess::NotRunning) break;
    process.waitForReadyRead(50);
    pending += process.readAllStandardOutput();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      for (const QByteArray& mark : p.marks) {
        if (line == "painted " + mark && !seen.count(mark)) seen[mark] = clock.nsecsElapsed() / 1e6;
      }
    }
    if (seen.count(p.marks.back()) && rss == 0) rss = residentMb(process.processId());
  }
  process.kill();
  process.waitForFinished(kWaitMs);
  if (seen.size() < p.marks.size()) {
    std::fprintf(stderr, "%s: not every mark came within %d ms\n", p.name, kWaitMs);
    return false;
  }
  if (keep) {
    for (const auto& [mark, ms] : seen) p.ms[mark].push_back(ms);
    p.rssMb.push_back(rss);
  }
  return true;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  Program pos{"program", QStringLiteral(IVRELT_POS_PATH), {"window", "sign-in"}};
  Program bare{"bare window", QStringLiteral(IVRELT_BARE_WINDOW_PATH), {"window"}};
  // One start each first, not counted: the program makes its database, the files are cached.
  if (!runOnce(pos, false) || !runOnce(bare, false)) return 1;
  for (int i = 0; i < runs; ++i) {
    Program& first = i % 2 == 0 ? pos : bare;
    Program& second = i % 2 == 0 ? bare : pos;
    if (!runOnce(first, true) || !runOnce(second, true)) return 1;
  }
  const double bareFrame = median(bare.ms["window"]);
  const double posFrame = median(pos.ms["window"]);
  const double posSignIn = median(pos.ms["sign-in"]);
  const double ratio = bareFrame > 0 ? posSignIn / bareFrame : 0;
  std::printf("Start-up, offscreen, %d runs of each alternating, medians\n", runs);
  std::printf("  bare window  first frame %7.1f ms                           resident %6.1f MB\n", bareFrame,
              median(bare.rssMb));
  std::printf("  program      first frame %7.1f ms  sign-in drawn %7.1f ms  resident %6.1f MB\n", posFrame, posSignIn,
              median(pos.rssMb));
  std::printf("  ratio        first frame %.2fx, sign-in drawn %.2fx (at most 1.30x: %s)\n",
              bareFrame > 0 ? posFrame / bareFrame : 0, ratio, ratio <= 1.3 ? "met" : "not met");
  return 0;
}
