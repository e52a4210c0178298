#pragma once
// The report PDFs: the button that asks for one and waits for it, the menu that prints or saves
// a finished one, and the PDF tab with its five report buttons and the list of jobs.
#include <QDate>
#include <QDialog>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/ui/busy_button.h"
#include "core/ui/live.h"

class QLabel;

namespace ivrelt {

class AccountsCommands;
class EmptyState;
class Panel;
class RowList;

// "Make PDF": asks for the report of the days shown and follows it to its end.
class PdfButton : public BusyButton {
  Q_OBJECT

 public:
  PdfButton(AccountsCommands* commands, QWidget* parent = nullptr);
  void setRequest(api::ReportJobInputDto request) { request_ = std::move(request); }
  const std::optional<api::ReportJobInputDto>& request() const { return request_; }

 private:
  static QCoro::Task<> make(QPointer<PdfButton> self, AccountsCommands* commands, api::ReportJobInputDto request);

  AccountsCommands* commands_;
  std::optional<api::ReportJobInputDto> request_;
};

// The menu of a finished job: "Print" or "Save"; completes when the chosen one has.
QCoro::Task<> openPdfMenu(QWidget* context, AccountsCommands* commands, api::ReportJobDto job);

class PdfMenuDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  PdfMenuDialog(QWidget* parent, const QString& title);

 signals:
  void chosen(int action);  // 0 dismissed, 1 print, 2 save

 protected:
  void render() override;
  void done(int result) override;

 private:
  QPushButton* print_;
  QPushButton* save_;
  bool answered_ = false;
};

class PdfJobsPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  PdfJobsPanel(AccountsCommands* commands, QWidget* parent = nullptr);
  void setValue(const std::vector<api::ReportJobDto>& jobs, const QDate& today);

 protected:
  void render() override;

 private:
  AccountsCommands* commands_;
  std::vector<api::ReportJobDto> jobs_;
  QDate today_;
  Panel* reportsPanel_;
  QLabel* hint_;
  std::vector<BusyButton*> named_;
  EmptyState* empty_;
  Panel* listPanel_;
  RowList* rows_;
};

}  // namespace ivrelt
