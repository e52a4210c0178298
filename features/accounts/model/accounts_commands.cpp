/*
 * Carries out the accounts screen's actions against the server: reversing transfers, requesting
 * reports, and printing or saving the finished PDFs. The actions are coroutines that may outlive
 * the AccountsCommands object, so each keeps what it needs in its own frame and checks a QPointer
 * to the object before touching deps_ again after a wait. Successful writes invalidate the
 * affected providers; failures end in the feedback's problem call.
 */
#include "features/accounts/model/accounts_commands.h"

#include <QFileInfo>
#include <QSaveFile>

#include <coroutine>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/list/shop_floor_providers.h"
#include "core/money/money.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/printing.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "core/sse/scheduler.h"
#include "core/ui/screen_timer.h"
#include "features/accounts/model/accounts_providers.h"
#include "features/accounts/model/accounts_view.h"
#include "features/printing/public/print_output.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Resumes the awaiting coroutine from one of the scheduler's timers.
struct SchedulerWait {
  std::shared_ptr<Scheduler> scheduler;
  std::chrono::milliseconds delay;
  // Suspends even for a zero delay, so the coroutine continues from the scheduler's callback and
  // not inside the caller's stack.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    // The callback holds a bare handle that does not own the frame: the coroutine must still be
    // suspended here when the timer fires.
    scheduler->start(delay, [waiting] { waiting.resume(); });
  }
  void await_resume() const noexcept {}
};

SchedulerWait waitOn(std::shared_ptr<Scheduler> scheduler, std::chrono::milliseconds delay) {
  return SchedulerWait{std::move(scheduler), delay};
}

// Any status but these two ends the polling in makeReport.
bool pending(const api::ReportJobDto& job) {
  return job.status == api::ReportJobDtoStatus::queued || job.status == api::ReportJobDtoStatus::running;
}

ConfirmRequest reverseQuestion(const PosStrings& strings, const QString& title, const QString& amount) {
  ConfirmRequest request;
  request.confirmLabel = strings("m.acctReverse");
  request.title = strings("m.acctReverseTitle");
  // The body names the transfer first and explains below a blank line, as in "Cash → Bank · 500",
  // then the text about reversing.
  request.body = title + QStringLiteral(" \u00b7 ") + amount + QStringLiteral("\n\n") + strings("m.acctReverseBody");
  request.danger = true;
  return request;
}

platform::SaveFileOptions pdfSaveOptions(const PosStrings& strings, const api::ReportJobDto& job) {
  platform::SaveFileOptions options;
  options.title = strings("m.acctOpenPdf");
  options.suggestedName = pdfName(job);
  options.types.push_back({QStringLiteral("PDF"), {QStringLiteral("pdf")}});
  return options;
}

// Made to be thrown inside print and save, so that a lacking platform service reaches the user by
// the same catch as a failed request.
ApiProblem unavailable(const PosStrings& strings, const char* key) {
  return ApiProblem(ApiProblemKind::unknown, {.messages = {strings(key)}});
}

ApiProblem notWritten(const PosStrings& strings, const QString& path) {
  return ApiProblem(ApiProblemKind::unknown,
                    {.messages = {strings("desk.acct.pdfNotWritten", {{QStringLiteral("path"), path}})}});
}

QString savedTo(const PosStrings& strings, const QString& path) {
  return strings("desk.acct.pdfSaved", {{QStringLiteral("path"), path}});
}

}  // namespace

// The readings count from an arbitrary start, so only the difference of two means anything. The
// steady clock does not jump when the system time is set, which would otherwise cut a report wait
// short or stretch it.
const Provider<MonotonicClock> accountsMonotonicClockProvider{
    "accountsMonotonicClockProvider", [](Ref&) -> MonotonicClock {
      return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
      };
    }};

AccountsDeps accountsDeps(ProviderContainer& container, Invalidator& invalidator, Feedback& feedback) {
  return AccountsDeps{.client = container.read(apiProvider),
                      .invalidator = invalidator,
                      .feedback = feedback,
                      .today = container.read(shopTodayProvider),
                      .scheduler = container.read(screenSchedulerProvider),
                      .clock = container.read(accountsMonotonicClockProvider),
                      .services = container.read(platformServicesProvider)};
}

AccountsCommands::AccountsCommands(AccountsDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

KeyedWrite AccountsCommands::payoutWrite() const {
  KeyedWrite write;
  write.send = keyedSender(deps_.client->httpClient());
  write.readable = payoutAnswerReads;
  return write;
}

// Both cases refresh the couriers and the overview and count as good news; `already` changes only
// the wording.
void AccountsCommands::payoutRecorded(bool already) {
  deps_.invalidator.invalidate(accountsCouriersProvider);
  deps_.invalidator.invalidate(accountsOverviewProvider);
  const PosStrings strings = t(this);
  deps_.feedback.toast(strings(already ? "desk.acct.payoutAlready" : "m.acctPayoutSaved"), ToastTone::good);
}

// True means the server accepted the reversal, even if this object is gone by then. False covers a
// declined question, an object destroyed while the question was open (nothing is sent then) and a
// failed request.
QCoro::Task<bool> AccountsCommands::reverseTransfer(api::MoneyTransferDto transfer, QString fromName, QString toName,
                                                    QString currency) {
  QPointer<AccountsCommands> self(this);
  const PosStrings strings = t(this);
  const QString title = fromName + QStringLiteral(" \u2192 ") + toName;
  const ConfirmRequest question = reverseQuestion(strings, title, money(transfer.amount, currency));
  const bool sure = co_await deps_.feedback.confirm(question);
  if (!sure || !self) co_return false;
  // The frame's own reference keeps the client alive until the request ends, even if this object
  // and its deps_ go first.
  const std::shared_ptr<api::AppClient> client = deps_.client;
  try {
    co_await apiCall(client->appAccountingReverseTransfer(transfer.id));
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
    co_return false;
  }
  // The reversal has gone through, so the result stays true; only the refresh and the toast are
  // dropped.
  if (!self) co_return true;
  deps_.invalidator.invalidate(accountsTransfersProvider);
  deps_.invalidator.invalidate(accountsMoneyAccountsProvider);
  deps_.invalidator.invalidate(accountsOverviewProvider);
  deps_.feedback.toast(strings("m.acctReverseSaved"), ToastTone::good);
  co_return true;
}

// Requests the job, then asks for its status until it finishes or the time limit passes. After an
// exception the outcome comes back as constructed, with neither end nor job filled in, even if the
// job had been accepted and only a later status request failed.
QCoro::Task<ReportOutcome> AccountsCommands::makeReport(api::ReportJobInputDto request) {
  QPointer<AccountsCommands> self(this);
  // The wait goes on after the screen closed: keep what it needs in the frame.
  const std::shared_ptr<api::AppClient> client = deps_.client;
  const std::shared_ptr<Scheduler> scheduler = deps_.scheduler;
  const MonotonicClock clock = deps_.clock;
  ReportOutcome outcome;
  try {
    api::ReportJobDto job = co_await apiCall(client->appAccountingRequestJob(request));
    // Time counts from the answer to the request, so a slow request does not use up the wait.
    const std::chrono::milliseconds asked = clock();
    while (pending(job)) {
      // Checked before each pause, so the wait can run over the limit by one pause and one
      // request. Were the limit 10 s and the pause 3 s, the check at 9 s would pass and the wait
      // end at 12 s or later.
      if (clock() - asked > kJobWaitAtMost) {
        outcome.end = ReportEnd::stillMaking;
        break;
      }
      co_await waitOn(scheduler, kJobPollEvery);
      // The fresh status replaces the old one, so outcome.job holds the last state seen, also when
      // the time runs out.
      job = co_await apiCall(client->appAccountingJob(job.id));
    }
    if (outcome.end != ReportEnd::stillMaking)
      outcome.end = job.status == api::ReportJobDtoStatus::succeeded ? ReportEnd::ready : ReportEnd::failed;
    outcome.job = job;
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
    co_return outcome;
  }
  if (self) deps_.invalidator.invalidate(accountsJobsProvider);
  co_return outcome;
}

// A ready report gets no message here.
void AccountsCommands::tellReportEnd(const ReportOutcome& outcome) {
  const PosStrings strings = t(this);
  if (outcome.end == ReportEnd::stillMaking) {
    deps_.feedback.toast(strings("m.acctPdfMaking"));
  } else if (outcome.end == ReportEnd::failed) {
    // The job's own error text is preferred; the general failure text serves when there is no job
    // or it carries no error.
    const std::optional<QString> error = outcome.job ? outcome.job->error : std::nullopt;
    deps_.feedback.toast(error.value_or(strings("m.acctPdfFailed")), ToastTone::bad);
  }
}

// Returns once the job is accepted and does not wait for the PDF, unlike makeReport. `guard` is a
// second object whose life decides whether messages still appear: with it gone or null, the job
// list is still refreshed at once, but silently and without the later repeat.
QCoro::Task<bool> AccountsCommands::requestReport(api::ReportJobInputDto request, QPointer<QObject> guard) {
  QPointer<AccountsCommands> self(this);
  const std::shared_ptr<api::AppClient> client = deps_.client;
  try {
    co_await apiCall(client->appAccountingRequestJob(request));
  } catch (...) {
    if (self && guard) deps_.feedback.problem(std::current_exception());
    co_return false;
  }
  if (!self) co_return true;
  deps_.invalidator.invalidate(accountsJobsProvider);
  if (guard) deps_.feedback.toast(t(this)("m.acctPdfMaking"));
  // A fast job shows as finished without a refresh.
  deps_.scheduler->start(std::chrono::duration_cast<std::chrono::milliseconds>(kJobListAgainAfter), [self, guard] {
    // The timer may fire after either object is destroyed; the QPointers are null then and nothing
    // happens.
    if (self && guard) self->deps_.invalidator.invalidate(accountsJobsProvider);
  });
  co_return true;
}

// Catches nothing: a failed download passes to print or save, which report it.
QCoro::Task<QByteArray> AccountsCommands::download(QString jobId) {
  const std::shared_ptr<api::AppClient> client = deps_.client;
  co_return co_await apiCall(client->appAccountingJobDownload(jobId));
}

QCoro::Task<> AccountsCommands::print(api::ReportJobDto job) {
  QPointer<AccountsCommands> self(this);
  // Fetched before the first wait, because t(this) needs the object and the catch blocks below may
  // need the texts.
  const PosStrings strings = t(this);
  try {
    platform::Printing* printing = deps_.services ? deps_.services->get<platform::Printing>() : nullptr;
    if (printing == nullptr) throw unavailable(strings, "desk.printer.unavailable");
    QByteArray bytes = co_await download(job.id);
    if (!self) co_return;
    try {
      co_await sendPdf(*printing, PrintSettings{}, std::move(bytes), pdfName(job), true, false);
    } catch (const platform::PrintingUnavailable&) {
      // Printing can also turn out unavailable while sending; rethrown this way, it gives the same
      // message as a missing service.
      throw unavailable(strings, "desk.printer.unavailable");
    }
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
  }
}

QCoro::Task<> AccountsCommands::save(api::ReportJobDto job) {
  QPointer<AccountsCommands> self(this);
  const PosStrings strings = t(this);
  try {
    platform::FileDialogs* dialogs = deps_.services ? deps_.services->get<platform::FileDialogs>() : nullptr;
    if (dialogs == nullptr) throw unavailable(strings, "desk.acct.pdfNoDialog");
    // The path is asked for first, so a cancelled dialog costs no download.
    const std::optional<QString> path = co_await dialogs->saveFile(pdfSaveOptions(strings, job));
    if (!path || !self) co_return;
    const QByteArray bytes = co_await download(job.id);
    if (!self) co_return;
    // Written whole or not at all: a failed write leaves what was there.
    QSaveFile file(*path);
    // The order matters: commit, which puts the file in place, runs only after every byte was
    // taken. On an earlier failure the QSaveFile is destroyed uncommitted and discards what it
    // wrote.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
      throw notWritten(strings, *path);
    deps_.feedback.toast(savedTo(strings, *path), ToastTone::good);
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
  }
}

}  // namespace ivrelt

#include "moc_accounts_commands.cpp"
