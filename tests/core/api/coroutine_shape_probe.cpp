// The order cancel flow's shape, built apart by a second compiler: a reason from an awaited
// dialog, then a conditional temporary passed by value into a coroutine inside a co_await. g++ 12
// frees that temporary's text twice; the build compiles this file both with the shape written
// inline and with the value named first, and the sanitizers must stop the first and pass the
// second. Plain main and exit codes: the program links only Qt Core and the coroutine library.
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

using namespace std::chrono_literals;
using QCoro::Task;

// Made at run time: a literal's text is static and a second release of it goes unnoticed.
QString probeText(const char* text) { return QString::fromUtf8(text).repeated(3); }

Task<std::optional<QString>> probeAsk(std::optional<QString> answer) {
  co_await QCoro::sleepFor(1ms);
  co_return answer;
}

// A screen's busy wrapper around a started action.
Task<> probeRunAction(Task<> action) { co_await std::move(action); }

Task<> probeCancel(QString id, std::optional<QString> reason, QString* sent) {
  co_await QCoro::sleepFor(1ms);
  *sent = id + u'|' + reason.value_or(QStringLiteral("none"));
}

Task<> probeCancelFlow(QString id, std::optional<QString> typed, QString* sent) {
  const std::optional<QString> reason = co_await probeAsk(std::move(typed));
  if (!reason) co_return;
#ifdef IVRELT_PROBE_INLINE
  co_await probeRunAction(probeCancel(id, reason->isEmpty() ? std::nullopt : reason, sent));
#else
  std::optional<QString> named;
  if (!reason->isEmpty()) named = *reason;
  co_await probeRunAction(probeCancel(id, named, sent));
#endif
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString id = probeText("order-");
  struct Case {
    const char* name;
    std::optional<QString> typed;
    QString want;
  };
  const Case cases[] = {
      {"a reason", probeText("damaged "), id + u'|' + probeText("damaged ")},
      {"an empty reason becomes none", QString(), id + QStringLiteral("|none")},
      {"no answer", std::nullopt, QString()},
  };
  int failed = 0;
  for (const Case& c : cases) {
    QString sent;
    QCoro::waitFor(probeCancelFlow(id, c.typed, &sent));
    if (sent != c.want) {
      std::fprintf(stderr, "%s: sent \"%s\", want \"%s\"\n", c.name, qPrintable(sent), qPrintable(c.want));
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
