#pragma once
// Catches errors that no code handled: writes each to the debug output and, outside the dev
// flavour, sends up to 20 distinct ones per run to the service. UI thread only.
//
//   auto reporter = ErrorReporter::create(env, [&] { return api::AppClient(bareHttp); });
//   reporter->install();                      // once, before the app object runs
//   reporter->setLastRoute(location);         // the router, on every redirect decision
//   reporter->reportUncaught(std::current_exception());   // top of detached async work
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/clients/app_client.h"
#include "core/config/app_env.h"
#include "core/time/instant.h"

namespace ivrelt {

// One error as the reporter sees it.
struct ReportedError {
  QString typeName;  // with `text`, the key that makes reports distinct
  QString text;
  bool isProblem = false;  // an ApiProblem: never sent, lends its request id
  std::optional<QString> requestId;

  // ApiProblem, std::exception (by its dynamic type) or anything else.
  static ReportedError fromException(const std::exception_ptr& error);
  // A critical Qt message: the type name "QtCriticalMsg", the text "<category>: <message>"
  // unless the category is "default".
  static ReportedError fromQtMessage(const QString& category, const QString& message);
};

class ErrorReporter : public std::enable_shared_from_this<ErrorReporter> {
 public:
  // Called at the moment of sending; may throw (the report is then dropped).
  using ClientSource = std::function<api::AppClient()>;
  using Clock = std::function<Instant()>;

  static constexpr int kMaxReports = 20;

  // Enabled unless the flavour is dev.
  static std::shared_ptr<ErrorReporter> create(AppEnv env, ClientSource clientSource, Clock clock = {});
  ErrorReporter(AppEnv env, ClientSource clientSource, bool enabled, Clock clock = {});
  // Gives the global hooks back when this reporter holds them.
  ~ErrorReporter();
  ErrorReporter(const ErrorReporter&) = delete;
  ErrorReporter& operator=(const ErrorReporter&) = delete;

  // Takes Qt's message handler (critical messages are reported with kind "error" after the
  // previous handler has had them) and the terminate handler (writes the debug line, stores a
  // report in the crash file when one is set, then aborts). Call once, on the UI thread, with
  // the reporter held by a shared_ptr.
  void install();
  bool installed() const;

  // Where the terminate handler leaves its report for the next start. Set before install().
  void setCrashFile(QString path);
  // Sends the report a terminated earlier run left (kind "crash") and removes the file; does
  // nothing without one. Never fails.
  QCoro::Task<void> sendPendingCrash();

  // Writes "Unexpected error: <text>\n<stack or null>" to the debug output, then sends the
  // report when shouldSend agrees. Never fails; finishes when the send is done or given up.
  QCoro::Task<void> report(std::exception_ptr error, std::optional<QString> stack = std::nullopt, bool fatal = false);
  QCoro::Task<void> report(ReportedError error, std::optional<QString> stack = std::nullopt, bool fatal = false);
  // Starts report(..., fatal true) and returns at once: for errors that reached the top of
  // detached asynchronous work.
  void reportUncaught(std::exception_ptr error, std::optional<QString> stack = std::nullopt);

  // Whether `error` is sent; records its key, or for a problem its request id.
  bool shouldSend(const ReportedError& error);

  // The location the router resolved; kept without query or fragment.
  void setLastRoute(const QString& location);

  bool enabled() const { return enabled_; }
  int sentCount() const { return sentCount_; }
  const std::optional<QString>& lastRoute() const { return lastRoute_; }
  const std::optional<QString>& lastRequestId() const { return lastRequestId_; }

 private:
  // Reads the reporter only before its first suspension, so a send in flight does not keep the
  // reporter (and its hooks) alive.
  static QCoro::Task<void> send(ErrorReporter* self, ReportedError error, std::optional<QString> stack, bool fatal);

  AppEnv env_;
  ClientSource clientSource_;
  bool enabled_;
  Clock clock_;
  QSet<QString> seenKeys_;
  int sentCount_ = 0;
  std::optional<QString> lastRoute_;
  std::optional<QString> lastRequestId_;
  QString crashFile_;
};

// The debug line written for every error, in every flavour.
QString unexpectedErrorLine(const QString& text, const std::optional<QString>& stack);

}  // namespace ivrelt
