/*
 * Asks for report PDFs, lists their jobs and lets the user print or save a finished one. PdfButton
 * waits for its report and then opens the same menu that a finished row of the list opens, while
 * the named buttons of the tab open none themselves. The menu does not block: its answer comes
 * back as a signal to a waiting coroutine. Widgets can be destroyed during such a wait, so the
 * coroutines hold guarded pointers and test them before they go on.
 */
#include "features/accounts/ui/pdf_panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

#include "core/ui/flow_row.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/accounts/model/accounts_commands.h"
#include "features/accounts/model/accounts_view.h"
#include "features/accounts/ui/accounts_icons.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

QIcon pdfIcon() { return accountsIcon(AccountsIcon::pdf, themeColorsOrLight().brandInk, 18); }

// Carries the menu's answer past the dialog's own end.
class MenuAnswer : public QObject {
 public:
  int action = 0;
};

// One job of the list: its title, its days and creation time, and its menu or status.
class JobRow : public Live<QWidget> {
 public:
  JobRow(AccountsCommands* commands, QWidget* parent = nullptr) : Live<QWidget>(parent), commands_(commands) {
    setObjectName(QStringLiteral("pdfJobRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    icon_ = new QLabel(this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("pdfJobTitle"));
    days_ = new QLabel(this);
    days_->setTextFormat(Qt::PlainText);
    days_->setObjectName(QStringLiteral("pdfJobDays"));
    texts->addWidget(title_);
    texts->addWidget(days_);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setObjectName(QStringLiteral("pdfJobStatus"));
    menu_ = new MenuButton(this);
    menu_->setObjectName(QStringLiteral("pdfJobMenu"));
    // job_ is read at the click, so the menu gets the job last given to setJob(). openPdfMenu()
    // takes it by value, and a later setJob() leaves an open menu unchanged.
    connect(menu_, &QToolButton::clicked, this,
            guarded([this]() -> QCoro::Task<> { return openPdfMenu(this, commands_, job_); }));
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(status_);
    row->addWidget(menu_);
    render();
  }

  // Can run again on a row already in use, since it sets every text and both visibilities each
  // time. Status and menu hang on the same test, so a row shows exactly one of them.
  void setJob(const api::ReportJobDto& job) {
    job_ = job;
    title_->setText(job.title);
    days_->setText(jobDaysLine(job));
    status_->setText(jobStatusText(job));
    status_->setVisible(!jobOffersMenu(job));
    menu_->setVisible(jobOffersMenu(job));
  }

 protected:
  void render() override {
    icon_->setPixmap(pdfIcon().pixmap(20, 20));
    setTextStyle(title_, &TextTheme::titleSmall);
    setTextStyle(days_, &TextTheme::bodySmall);
    setInk(days_, &AppColors::inkMuted);
    setInk(status_, &AppColors::inkMuted);
  }

 private:
  AccountsCommands* commands_;
  api::ReportJobDto job_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* days_;
  QLabel* status_;
  MenuButton* menu_;
};

}  // namespace

// ---- the button that waits

PdfButton::PdfButton(AccountsCommands* commands, QWidget* parent)
    : BusyButton({}, {}, pdfIcon(), {.outlined = true}, parent), commands_(commands) {
  // The request is read when the button is pressed, so the latest setRequest() counts. make() is
  // static and keeps its arguments in its own frame, so it can resume after this button is gone.
  setAction([this] { return make(QPointer<PdfButton>(this), commands_, request_.value_or(api::ReportJobInputDto())); });
}

// Ready with a job opens the menu, problem ends here without a message, and any other end,
// including ready without a job, goes to tellReportEnd().
QCoro::Task<> PdfButton::make(QPointer<PdfButton> self, AccountsCommands* commands, api::ReportJobInputDto request) {
  QPointer<AccountsCommands> owner(commands);
  const ReportOutcome outcome = co_await commands->makeReport(request);
  // Either object can be destroyed during the wait. The menu needs self as its context and
  // commands is a raw pointer, so both guards must hold before going on.
  if (!self || !owner) co_return;
  if (outcome.end == ReportEnd::ready && outcome.job) {
    co_await openPdfMenu(self, commands, *outcome.job);
  } else if (outcome.end != ReportEnd::problem) {
    commands->tellReportEnd(outcome);
  }
}

// ---- the menu of a finished job

PdfMenuDialog::PdfMenuDialog(QWidget* parent, const QString& title) : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("pdfMenu"));
  setWindowTitle(title);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);
  auto* heading = new QLabel(title, this);
  heading->setTextFormat(Qt::PlainText);
  setTextStyle(heading, &TextTheme::titleMedium);
  column->addWidget(heading);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  print_ = new QPushButton(this);
  print_->setObjectName(QStringLiteral("pdfPrint"));
  setUiRole(print_, UiRole::textButton);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("pdfSave"));
  setUiRole(save_, UiRole::filledButton);
  actions->addWidget(print_);
  actions->addWidget(save_);
  column->addLayout(actions);
  // The numbers are the action codes openPdfMenu() compares with: 1 prints, 2 saves. Both go
  // through the done() override, which emits the answer and closes the dialog.
  connect(print_, &QPushButton::clicked, this, [this] { done(1); });
  connect(save_, &QPushButton::clicked, this, [this] { done(2); });
  render();
}

void PdfMenuDialog::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  print_->setText(buttonLabel(strings("m.acctPrintPdf")));
  print_->setIcon(accountsIcon(AccountsIcon::print, colors.brandInk, 18));
  save_->setText(buttonLabel(strings("m.acctOpenPdf")));
  save_->setIcon(accountsIcon(AccountsIcon::save, colors.onBrand, 18));
}

// Escape reaches this through reject() as 0, so the waiting coroutine is answered on dismissal
// too. answered_ lets out only the first result: after done(2), a further done(0) still reaches
// QDialog but emits nothing.
void PdfMenuDialog::done(int result) {
  if (!answered_) {
    answered_ = true;
    emit chosen(result);
  }
  QDialog::done(result);
}

// Returns at once without a context, whose window becomes the dialog's parent. open() does not
// block, so the coroutine suspends until chosen() arrives; the job is a copy because the caller's
// may change meanwhile. Action 0 matches neither branch and ends the task.
QCoro::Task<> openPdfMenu(QWidget* context, AccountsCommands* commands, api::ReportJobDto job) {
  if (context == nullptr) co_return;
  QPointer<QWidget> opener(context);
  QPointer<AccountsCommands> owner(commands);
  auto* dialog = new PdfMenuDialog(context->window(), job.title);
  dialog->open();
  const int action = co_await qCoro(dialog, &PdfMenuDialog::chosen);
  // Only while what opened the menu is still shown.
  if (!opener || !owner) co_return;
  if (action == 1) {
    co_await commands->print(job);
  } else if (action == 2) {
    co_await commands->save(job);
  }
}

// ---- the PDF tab

PdfJobsPanel::PdfJobsPanel(AccountsCommands* commands, QWidget* parent) : Live<QWidget>(parent), commands_(commands) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);

  auto* reports = new QWidget;
  auto* reportsColumn = new QVBoxLayout(reports);
  reportsColumn->setContentsMargins(0, 0, 0, 0);
  reportsColumn->setSpacing(12);
  hint_ = new WrappedLabel;
  hint_->setTextFormat(Qt::PlainText);
  reportsColumn->addWidget(hint_);
  auto* buttons = new QWidget;
  auto* flow = new FlowRow(10, buttons);
  // Position ties a button to its report: pdfNamed0 to pdfNamed4 take entries 0 to 4 of
  // namedReports() in render(), which also gives them their labels and actions.
  for (int i = 0; i < 5; ++i) {
    auto* button = new BusyButton({}, {}, pdfIcon(), {.outlined = true});
    button->setObjectName(QStringLiteral("pdfNamed%1").arg(i));
    flow->addWidget(button);
    named_.push_back(button);
  }
  reportsColumn->addWidget(buttons);
  reportsPanel_ = new Panel(reports, {.title = QString()}, this);
  layout->addWidget(reportsPanel_);

  empty_ = new EmptyState({}, {}, {}, this);
  empty_->setObjectName(QStringLiteral("pdfNone"));
  layout->addWidget(empty_);
  rows_ = new RowList;
  rows_->setObjectName(QStringLiteral("pdfJobs"));
  listPanel_ = new Panel(rows_, {}, this);
  layout->addWidget(listPanel_);
  render();
}

// jobs_ is stored before the sync because the fill callback reads jobs_[i], where i follows the
// order of ids.
void PdfJobsPanel::setValue(const std::vector<api::ReportJobDto>& jobs, const QDate& today) {
  jobs_ = jobs;
  today_ = today;
  QStringList ids;
  for (const api::ReportJobDto& job : jobs_) ids << job.id;
  rows_->sync<JobRow>(
      ids, [this](const QString&) { return new JobRow(commands_, rows_); },
      [this](JobRow* row, qsizetype i) { row->setJob(jobs_[static_cast<std::size_t>(i)]); });
  render();
}

void PdfJobsPanel::render() {
  const PosStrings strings = t(this);
  reportsPanel_->setTitle(strings("m.acctPdfReports"));
  hint_->setText(strings("desk.acct.pdfHint"));
  setTextStyle(hint_, &TextTheme::bodySmall);
  setInk(hint_, &AppColors::inkMuted);
  empty_->setTitle(strings("desk.acct.pdfNone"));
  empty_->setIcon(accountsIcon(AccountsIcon::pdf, themeColorsOrLight().brandInk));
  empty_->setVisible(jobs_.empty());
  listPanel_->setVisible(!jobs_.empty());
  // The constructor renders before any setValue(), while today_ is still a null date. Without a
  // day there are no report requests to build, so the buttons wait for the first valid one.
  if (!today_.isValid()) return;
  const std::vector<NamedReport> reports = namedReports(today_);
  for (std::size_t i = 0; i < named_.size() && i < reports.size(); ++i) {
    BusyButton* button = named_[i];
    button->setLabel(strings(reports[i].labelKey));
    const api::ReportJobInputDto request = reports[i].request;
    QPointer<AccountsCommands> commands(commands_);
    button->setAction([commands, request, button]() -> QCoro::Task<> {
      // The inner lambda is the coroutine and takes everything as parameters, which are copied
      // into its frame. Captures would live in the lambda object instead, and that may be gone
      // when the coroutine resumes, for example after a later render() has set a new action.
      return
          [](QPointer<AccountsCommands> owner, api::ReportJobInputDto body, QPointer<QObject> guard) -> QCoro::Task<> {
            if (owner) co_await owner->requestReport(body, guard);
          }(commands, request, QPointer<QObject>(button));
    });
  }
}

}  // namespace ivrelt

#include "moc_pdf_panels.cpp"
