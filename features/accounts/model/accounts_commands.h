#pragma once
// What the accounts screen does: record a courier payout, reverse a transfer, ask for a report
// PDF (and follow it), download, print and save one. Each tells its outcome through the screen's
// Feedback and marks what it changed through the Invalidator.
#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/models/accounting.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"
#include "features/accounts/model/courier_payout.h"

namespace ivrelt {

class Feedback;
class Invalidator;
class Scheduler;

namespace api {
class AppClient;
}
namespace platform {
class PlatformServices;
}

// Time that only moves forward, for waits a change of the wall clock must neither end nor stretch.
using MonotonicClock = std::function<std::chrono::milliseconds()>;
// The steady clock; tests put the fake clock of their scheduler here.
extern const Provider<MonotonicClock> accountsMonotonicClockProvider;

inline constexpr std::chrono::seconds kJobPollEvery{2};
inline constexpr std::chrono::seconds kJobWaitAtMost{90};
inline constexpr std::chrono::seconds kJobListAgainAfter{6};

// How a followed report ended.
enum class ReportEnd { ready, stillMaking, failed, problem };
struct ReportOutcome {
  ReportEnd end = ReportEnd::problem;
  std::optional<api::ReportJobDto> job;
};

struct AccountsDeps {
  std::shared_ptr<api::AppClient> client;
  Invalidator& invalidator;
  Feedback& feedback;
  std::function<QDate()> today;
  std::shared_ptr<Scheduler> scheduler;
  MonotonicClock clock;
  platform::PlatformServices* services = nullptr;
};
AccountsDeps accountsDeps(ProviderContainer& container, Invalidator& invalidator, Feedback& feedback);

class AccountsCommands : public QObject {
  Q_OBJECT

 public:
  AccountsCommands(AccountsDeps deps, QObject* parent);

  QDate today() const { return deps_.today(); }

  // How the payout dialog's write goes out and is read. A reused key's payout is the courier cash
  // read again, which payoutRecorded asks for.
  KeyedWrite payoutWrite() const;
  // A payout known stored (`already`: the service had its key before): the courier cash and the
  // overview are marked stale and the toast says which.
  void payoutRecorded(bool already);
  // Asks first; true once reversed.
  QCoro::Task<bool> reverseTransfer(api::MoneyTransferDto transfer, QString fromName, QString toName, QString currency);

  // Asks for the job and follows it every 2 s until it ends or 90 s have passed; the job list is
  // marked stale at the end. Goes on when the screen is gone; tells nothing itself.
  QCoro::Task<ReportOutcome> makeReport(api::ReportJobInputDto request);
  // The toast of an outcome other than ready.
  void tellReportEnd(const ReportOutcome& outcome);
  // Asks for the job without following it; the job list is marked stale now and 6 s later while
  // `guard` stands.
  QCoro::Task<bool> requestReport(api::ReportJobInputDto request, QPointer<QObject> guard);

  // The finished PDF: bytes that are not a PDF fail as a problem.
  QCoro::Task<QByteArray> download(QString jobId);
  // The bytes to the system print dialog, A4 with 2 cm margins proposed.
  QCoro::Task<> print(api::ReportJobDto job);
  // The place first; the download only once one was chosen.
  QCoro::Task<> save(api::ReportJobDto job);

 private:
  AccountsDeps deps_;
};

}  // namespace ivrelt
