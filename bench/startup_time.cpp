// Start-up of the real program (launcher and app library) to its first frame and to its sign-in
// page drawn, against a bare Qt Widgets window of the same size: both started as processes the
// same way, alternating, the medians printed with the ratio and the resident memory. Measured
// offscreen, then on an X server of the benchmark's own (Xvfb) when one is installed.
// Goals: the sign-in page drawn at most 1.3x the bare window showing one line of text, resident
// memory at most 1.5x the bare window's.
//
//   startup_time [runs] [ivrelt_pos]   (10 runs of each by default)
//
// A second program path (another build's launcher) is measured in the same rotation, to compare.
// The program's service address is not answered here: the sign-in page must not wait for it.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "program_environment.h"

namespace {

constexpr int kWaitMs = 20000;

struct Program {
  Program(const char* n, QString p, std::vector<QByteArray> m, QStringList a = {})
      : name(n), path(std::move(p)), arguments(std::move(a)), marks(std::move(m)) {}
  const char* name;
  QString path;
  QStringList arguments;
  std::vector<QByteArray> marks;  // the lines awaited, the last one ends the run
  QTemporaryDir home;
  std::map<QByteArray, std::vector<double>> ms;
  std::vector<double> rssMb;
  std::vector<double> cpuMs;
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

// Processor time of every thread of a running process so far, from the scheduler's account in
// nanoseconds: unlike the wall clock, it holds still while other work on the machine runs.
double cpuMs(qint64 pid) {
  double ns = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
    if (stat.open(QIODevice::ReadOnly)) ns += stat.readAll().split(' ').value(0).toDouble();
  }
  return ns / 1e6;
}

// One start, timed from just before the process is started to each mark read from its output.
bool runOnceTried(Program& p, bool keep, const QString& xDisplay, bool& endedUnmarked) {
  QProcess process;
  process.setProcessEnvironment(ivrelt::bench::programEnvironment(p.home, xDisplay));
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  process.start(p.path, p.arguments);
  if (!process.waitForStarted(kWaitMs)) {
    std::fprintf(stderr, "%s did not start: %s\n", p.name, qPrintable(process.errorString()));
    return false;
  }
  std::map<QByteArray, double> seen;
  QByteArray pending;
  double rss = 0;
  double cpu = 0;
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
    if (seen.count(p.marks.back()) && rss == 0) {
      rss = residentMb(process.processId());
      cpu = cpuMs(process.processId());
    }
  }
  endedUnmarked = seen.empty() && process.state() == QProcess::NotRunning;
  process.kill();
  process.waitForFinished(kWaitMs);
  if (seen.size() < p.marks.size()) {
    std::fprintf(stderr, "%s: not every mark came within %d ms%s\n", p.name, kWaitMs,
                 endedUnmarked ? " (it ended before its first frame)" : "");
    return false;
  }
  if (keep) {
    for (const auto& [mark, ms] : seen) p.ms[mark].push_back(ms);
    p.rssMb.push_back(rss);
    p.cpuMs.push_back(cpu);
  }
  return true;
}

// A loaded Xvfb now and then refuses a new client, and Qt then ends the process before any
// frame: that start measured nothing and is made again, a few times at most.
bool runOnce(Program& p, bool keep, const QString& xDisplay) {
  constexpr int kTries = 3;
  for (int i = 0; i < kTries; ++i) {
    bool endedUnmarked = false;
    if (runOnceTried(p, keep, xDisplay, endedUnmarked)) return true;
    if (!endedUnmarked) return false;
  }
  return false;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every program started `runs` times in turn on one platform (offscreen, or the X display
// given), then the medians and ratios printed. False when a program did not come up.
bool measure(const char* platform, const QString& xDisplay, int runs, const QString& otherPath) {
  Program pos{"program", QStringLiteral(IVRELT_POS_PATH), {"window", "sign-in"}};
  Program bare{"bare window", QStringLiteral(IVRELT_BARE_WINDOW_PATH), {"window"}};
  Program text{"bare + text", QStringLiteral(IVRELT_BARE_WINDOW_PATH), {"window"}, {QStringLiteral("--text")}};
  Program other{"other build", otherPath, {"window", "sign-in"}};
  std::vector<Program*> programs{&pos, &bare, &text};
  if (!other.path.isEmpty()) programs.push_back(&other);
  // One start each first, not counted: the program makes its database, the files are cached.
  for (Program* p : programs) {
    if (!runOnce(*p, false, xDisplay)) return false;
  }
  // Each round starts with the next program, so that none always follows the same one.
  for (int i = 0; i < runs; ++i) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      if (!runOnce(*programs[(static_cast<std::size_t>(i) + k) % programs.size()], true, xDisplay)) return false;
    }
  }
  const double bareFrame = median(bare.ms["window"]);
  const double textFrame = median(text.ms["window"]);
  const double textRss = median(text.rssMb);
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  std::printf("Start-up, %s, %d runs of each in turn, medians\n", platform, runs);
  std::printf("  bare window  first frame %7.1f ms                           resident %6.1f MB  processor %6.1f ms\n",
              bareFrame, median(bare.rssMb), median(bare.cpuMs));
  std::printf(
      "  bare + text  first frame %7.1f ms (%.2fx the bare window)             resident %6.1f MB  processor %6.1f ms\n",
      textFrame, ratio(textFrame, bareFrame), textRss, median(text.cpuMs));
  for (Program* p : programs) {
    if (p == &bare || p == &text) continue;
    const double frame = median(p->ms["window"]);
    const double signIn = median(p->ms["sign-in"]);
    const double rss = median(p->rssMb);
    std::printf("  %-11s  first frame %7.1f ms  sign-in drawn %7.1f ms  resident %6.1f MB  processor %6.1f ms\n",
                p->name, frame, signIn, rss, median(p->cpuMs));
    std::printf(
        "  %-11s  to the bare window with one line of text: first frame %.2fx, sign-in drawn %.2fx "
        "(at most 1.30x: %s)\n",
        "", ratio(frame, textFrame), ratio(signIn, textFrame), ratio(signIn, textFrame) <= 1.3 ? "met" : "not met");
    std::printf("  %-11s  resident memory %.2fx the bare window with text (at most 1.50x: %s)\n", "",
                ratio(rss, textRss), ratio(rss, textRss) <= 1.5 ? "met" : "not met");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const QString otherPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  if (!measure("offscreen", QString(), runs, otherPath)) return 1;
  ivrelt::bench::XServer x(90);
  if (!x.start()) {
    std::printf("Start-up under X: not measured, no Xvfb to start (scripts/setup installs it)\n");
    return 0;
  }
  return measure(qPrintable(QStringLiteral("under Xvfb (%1)").arg(x.display())), x.display(), runs, otherPath) ? 0 : 1;
}
