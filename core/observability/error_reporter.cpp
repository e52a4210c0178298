/*
 * Collects errors from direct calls, critical Qt messages and std::terminate, and brings each into
 * the form of a ReportedError. report() writes the debug line, lets shouldSend() filter, and has
 * send() build and post a scrubbed report. A terminating process sends nothing: its handler stores
 * the error in the crash file, and sendPendingCrash() passes it to report() in a later run. The
 * hooks are process-wide, so file-level globals record which reporter holds them, and install(),
 * setCrashFile() and the destructor must keep those globals in step.
 */
#include "core/observability/error_reporter.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <utility>

#include "core/api/api_problem.h"
#include "core/api/generated/models/diagnostics.h"
#include "core/files/private_files.h"
#include "core/observability/report_scrubber.h"

namespace ivrelt {

namespace {

// The one reporter holding the global hooks, and what it replaced.
std::weak_ptr<ErrorReporter> gInstalled;
// Only compared, never followed. The destructor needs it because the weak pointer can no longer be
// locked by then.
const ErrorReporter* gInstalledRaw = nullptr;
QtMessageHandler gPreviousMessageHandler = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;
// The crash file of the installed reporter, ready for the terminate handler (which must not
// depend on much more than the C library).
std::string gCrashFile;
// Set while the reporter itself writes, so its own output is never reported again.
thread_local bool tInsideReporter = false;

struct InsideReporter {
  // The earlier value is put back rather than false, so leaving an inner guard does not end the
  // protection of an outer one.
  bool outer = tInsideReporter;
  InsideReporter() { tInsideReporter = true; }
  ~InsideReporter() { tInsideReporter = outer; }
};

void writeDebugLine(const QString& text, const std::optional<QString>& stack) {
  const InsideReporter guard;
  // The debug output is no place for a secret either.
  qDebug().noquote() << unexpectedErrorLine(scrubReportText(text),
                                            stack ? std::optional(scrubReportText(*stack)) : stack);
}

std::optional<QString> messageStack(const QMessageLogContext& context) {
  // Release builds of Qt leave the location empty; there is no trace beyond it.
  if (context.file == nullptr && context.function == nullptr) return std::nullopt;
  // The place of the message stands in for a stack, for example "main.cpp:12 (run)"; a missing
  // file or function shows as "?".
  return QStringLiteral("%1:%2 (%3)")
      .arg(QString::fromUtf8(context.file ? context.file : "?"))
      .arg(context.line)
      .arg(QString::fromUtf8(context.function ? context.function : "?"));
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gPreviousMessageHandler != nullptr) {
    gPreviousMessageHandler(type, context, message);
  } else {
    std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
  }
  // A fatal message aborts as soon as this returns; only critical ones can still be sent.
  if (type != QtCriticalMsg || tInsideReporter) return;
  // Without an application object there is no event loop to post to, so messages from before or
  // after its lifetime are printed and not reported.
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  ReportedError error =
      ReportedError::fromQtMessage(QString::fromUtf8(context.category ? context.category : "default"), message);
  // The context's pointers are good only during this call, so their text is copied into strings
  // before the report is queued.
  std::optional<QString> stack = messageStack(context);
  // Qt may call this on any thread; the reporter lives on the application's.
  QMetaObject::invokeMethod(
      app,
      [weak = gInstalled, error = std::move(error), stack = std::move(stack)]() mutable {
        // Locked at delivery, so a message still queued when the reporter goes is dropped.
        if (auto reporter = weak.lock()) reporter->report(std::move(error), std::move(stack), false);
      },
      Qt::QueuedConnection);
}

// The first line is the type name, the rest the text; both already scrubbed.
void storeCrash(const ReportedError& error) {
  // Empty when no crash file was set or no reporter is installed.
  if (gCrashFile.empty()) return;
  const QByteArray body = (scrubReportText(error.typeName) + QLatin1Char('\n') + scrubReportText(error.text)).toUtf8();
  writePrivateFileNow(gCrashFile.c_str(), body.constData(), static_cast<std::size_t>(body.size()));
}

// Leaves the error in two places, the debug output and the crash file, and starts no request. It
// must end in abort(), because a terminate handler may not return.
[[noreturn]] void terminateHandler() {
  ReportedError error;
  if (auto current = std::current_exception()) {
    error = ReportedError::fromException(current);
  } else {
    // There is no exception when terminate is called for another reason, such as destroying a
    // std::thread that is still joinable.
    error.typeName = QStringLiteral("terminate");
    error.text = QStringLiteral("terminate called without an active exception");
  }
  writeDebugLine(error.text, std::nullopt);
  storeCrash(error);
  std::abort();
}

// Message, stack and route are scrubbed here, on the way out; the request id and the version go as
// they are. Version "1.4" with build "21" is sent as "1.4+21".
api::AppClientErrorDto buildReport(const AppEnv& env, const ReportedError& error, const std::optional<QString>& stack,
                                   bool fatal, const std::optional<QString>& route,
                                   const std::optional<QString>& requestId, Instant now) {
  api::AppClientErrorDto dto;
  dto.kind = fatal ? api::AppClientErrorKind::crash : api::AppClientErrorKind::error;
  dto.message = scrubReportText(error.text);
  dto.appVersion = env.version + QLatin1Char('+') + env.buildNumber;
  if (stack) dto.stack = scrubReportText(*stack);
  if (route) dto.route = scrubReportText(*route);
  dto.requestId = requestId;
  dto.occurredAt = now;
  return dto;
}

}  // namespace

QString unexpectedErrorLine(const QString& text, const std::optional<QString>& stack) {
  return QStringLiteral("Unexpected error: ") + text + QLatin1Char('\n') + stack.value_or(QStringLiteral("null"));
}

ReportedError ReportedError::fromException(const std::exception_ptr& error) {
  ReportedError out;
  // Rethrowing is how the type behind an exception_ptr is found, so the pointer must not be null.
  // The first matching handler wins: ApiProblem has to stay ahead of std::exception, as only its
  // branch sets isProblem and the request id.
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    out.typeName = QStringLiteral("ApiProblem");
    out.text = problem.toString();
    out.isProblem = true;
    out.requestId = problem.requestId();
  } catch (const std::exception& e) {
    out.typeName = QString::fromLatin1(typeid(e).name());
    out.text = QString::fromUtf8(e.what());
  } catch (...) {
    out.typeName = QStringLiteral("unknown");
    out.text = QStringLiteral("non-standard exception");
  }
  return out;
}

ReportedError ReportedError::fromQtMessage(const QString& category, const QString& message) {
  ReportedError out;
  out.typeName = QStringLiteral("QtCriticalMsg");
  // Category "net" with the message "closed" gives "net: closed". The category thereby becomes
  // part of the key that tells reports apart.
  out.text = category == QLatin1String("default") ? message : category + QStringLiteral(": ") + message;
  return out;
}

std::shared_ptr<ErrorReporter> ErrorReporter::create(AppEnv env, ClientSource clientSource, Clock clock) {
  const bool enabled = env.flavor != Flavor::dev;
  return std::make_shared<ErrorReporter>(std::move(env), std::move(clientSource), enabled, std::move(clock));
}

// An empty clock is replaced by the current UTC time, so send() can call clock_ without testing
// it.
ErrorReporter::ErrorReporter(AppEnv env, ClientSource clientSource, bool enabled, Clock clock)
    : env_(std::move(env)),
      clientSource_(std::move(clientSource)),
      enabled_(enabled),
      clock_(clock ? std::move(clock) : Clock([] { return Instant::nowUtc(); })) {}

ErrorReporter::~ErrorReporter() {
  if (gInstalledRaw != this) return;
  // The old handlers go back before the saved pointers are cleared; the other way round, a message
  // in between would miss the previous handler. With the globals empty, a later install() takes
  // the hooks afresh.
  qInstallMessageHandler(gPreviousMessageHandler);
  std::set_terminate(gPreviousTerminate);
  gPreviousMessageHandler = nullptr;
  gPreviousTerminate = nullptr;
  gInstalled.reset();
  gInstalledRaw = nullptr;
  gCrashFile.clear();
}

void ErrorReporter::install() {
  if (gInstalledRaw == this) return;
  // When another reporter already holds the hooks, only the owner changes. Taking them again would
  // save messageHandler as its own predecessor, and it would then call itself without end.
  if (gInstalledRaw == nullptr) {
    gPreviousMessageHandler = qInstallMessageHandler(messageHandler);
    gPreviousTerminate = std::set_terminate(terminateHandler);
  }
  // Empty if no shared_ptr owns the reporter, in which case queued messages would find nobody to
  // report them.
  gInstalled = weak_from_this();
  gInstalledRaw = this;
  gCrashFile = crashFile_.toStdString();
}

void ErrorReporter::setCrashFile(QString path) {
  crashFile_ = std::move(path);
  // Before installation only the member is set, and install() copies it. Copying here regardless
  // would redirect the crash file of whichever reporter is installed.
  if (installed()) gCrashFile = crashFile_.toStdString();
}

QCoro::Task<void> ErrorReporter::sendPendingCrash() {
  if (crashFile_.isEmpty() || !QFileInfo::exists(crashFile_)) co_return;
  QFile file(crashFile_);
  QByteArray stored;
  if (file.open(QIODevice::ReadOnly)) stored = file.readAll();
  file.close();
  // Removed first: a report that fails to go out is not sent again at every start.
  QFile::remove(crashFile_);
  // Covers a file that was empty or could not be opened; the removal has been attempted either
  // way.
  if (stored.isEmpty()) co_return;
  const QString text = QString::fromUtf8(stored);
  // Splits at the first line break only, so a text of several lines comes back whole. Without a
  // break, everything is text and the type name falls back to "terminate".
  const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
  ReportedError error;
  error.typeName = lineEnd < 0 ? QStringLiteral("terminate") : text.left(lineEnd);
  error.text = lineEnd < 0 ? text : text.mid(lineEnd + 1);
  // Goes through the ordinary filter, so it counts towards the limit, and a disabled reporter
  // removes the file without sending.
  co_await report(std::move(error), std::nullopt, true);
}

bool ErrorReporter::installed() const { return gInstalledRaw == this; }

QCoro::Task<void> ErrorReporter::report(std::exception_ptr error, std::optional<QString> stack, bool fatal) {
  return report(ReportedError::fromException(error), std::move(stack), fatal);
}

// Not a coroutine itself: the debug line, the filter and the count are done before it returns,
// whether or not the caller awaits the task. A refused error yields a task that has nothing to do.
QCoro::Task<void> ErrorReporter::report(ReportedError error, std::optional<QString> stack, bool fatal) {
  writeDebugLine(error.text, stack);
  if (!shouldSend(error)) return []() -> QCoro::Task<void> { co_return; }();
  // Counted before the send starts, so reports still under way use up the limit too, and a failed
  // one does not give its place back.
  ++sentCount_;
  return send(this, std::move(error), std::move(stack), fatal);
}

void ErrorReporter::reportUncaught(std::exception_ptr error, std::optional<QString> stack) {
  // Detached: the task frees itself when the send is done.
  report(std::move(error), std::move(stack), true);
}

QCoro::Task<void> ErrorReporter::send(ErrorReporter* self, ReportedError error, std::optional<QString> stack,
                                      bool fatal) {
  try {
    // Inside the try because the source may throw, as an empty std::function does when called. The
    // client and the dto are locals of the coroutine, so they last through the await; self must
    // not be used after it.
    api::AppClient client = self->clientSource_();
    const api::AppClientErrorDto dto =
        buildReport(self->env_, error, stack, fatal, self->lastRoute_, self->lastRequestId_, self->clock_());
    co_await client.appDiagnosticsReport(dto);
  } catch (...) {
    // A report that cannot be built or sent is dropped; it still counts.
  }
}

// Changes state, so ask once per error: a second call with the same one returns false. When
// disabled, or once 20 reports are counted, it returns before recording anything, request ids
// included.
bool ErrorReporter::shouldSend(const ReportedError& error) {
  if (!enabled_ || sentCount_ >= kMaxReports) return false;
  // Problems leave before the key is made, so they take up neither a key nor a place in the limit.
  // One without a request id keeps the earlier id.
  if (error.isProblem) {
    if (error.requestId) lastRequestId_ = error.requestId;
    return false;
  }
  // Built from the text before scrubbing, so messages that differ in any character count as
  // distinct.
  const QString key = error.typeName + QLatin1Char(':') + error.text;
  if (seenKeys_.contains(key)) return false;
  seenKeys_.insert(key);
  return true;
}

void ErrorReporter::setLastRoute(const QString& location) {
  // Asked at every navigation: a scan, not a pattern compiled each time.
  const auto cut = std::find_if(location.cbegin(), location.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
  // "/notes/7?tab=a#x" is kept as "/notes/7". With neither mark the search stops at the end and
  // the whole location stays.
  lastRoute_ = location.left(cut - location.cbegin());
}

}  // namespace ivrelt
