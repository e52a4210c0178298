#pragma once
// The read-only panels of the accounts screen: the overview, profit and loss, the balance sheet,
// what is owed by age, and VAT; with the statement lines and the notice they are made of. Each is
// made once and shown again with every value.
#include <QWidget>

#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/ui/live.h"
#include "features/accounts/model/accounts_providers.h"
#include "features/accounts/model/accounts_view.h"

class QLabel;

namespace ivrelt {

class AccountsCommands;
class DataTable;
class EmptyState;
class Panel;
class PdfButton;
class RowList;
class StatCard;
class WrapGrid;

// Statement lines in a column, rules between groups; kept by position.
class StatementLines : public QWidget {
  Q_OBJECT

 public:
  explicit StatementLines(QWidget* parent = nullptr);
  void setLines(const std::vector<StatementLine>& lines);
  const std::vector<StatementLine>& lines() const { return lines_; }

 private:
  RowList* rows_;
  std::vector<StatementLine> lines_;
};

// An icon and a text on a tinted box.
class NoteBox : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit NoteBox(QWidget* parent = nullptr);
  void setNote(const QString& text, int icon);

 protected:
  void render() override;

 private:
  QLabel* icon_;
  QLabel* text_;
  int iconKind_ = 0;
};

class OverviewPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit OverviewPanel(QWidget* parent = nullptr);
  void setValue(const api::AccountingOverviewDto& overview, const QString& currency);

 protected:
  void render() override;

 private:
  std::optional<api::AccountingOverviewDto> overview_;
  QString currency_;
  EmptyState* off_;
  QWidget* figures_;
  NoteBox* notes_[2];
  WrapGrid* cards_;
  std::vector<StatCard*> cardWidgets_;
  Panel* moneyPanel_;
  Panel* monthsPanel_;
  StatementLines* money_;
  StatementLines* months_;
};

class PnlPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  PnlPanel(AccountsCommands* commands, QWidget* parent = nullptr);
  void setValue(const FetchedPnl& pnl, const QString& currency);
  PdfButton* pdfButton() const { return pdf_; }

 protected:
  void render() override;

 private:
  std::optional<FetchedPnl> pnl_;
  QString currency_;
  Panel* panel_;
  PdfButton* pdf_;
  StatementLines* lines_;
};

class BalanceSheetPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  BalanceSheetPanel(AccountsCommands* commands, QWidget* parent = nullptr);
  void setValue(const api::BalanceSheetDto& sheet, const QString& currency);

 protected:
  void render() override;

 private:
  std::optional<api::BalanceSheetDto> sheet_;
  QString currency_;
  Panel* panel_;
  PdfButton* pdf_;
  StatementLines* lines_;
};

class AgingPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit AgingPanel(QWidget* parent = nullptr);
  void setValue(const api::AgingDto& aging, const QString& currency);

 protected:
  void render() override;

 private:
  std::optional<api::AgingDto> aging_;
  QString currency_;
  EmptyState* empty_;
  Panel* panel_;
  DataTable* table_;
};

class VatPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  VatPanel(AccountsCommands* commands, QWidget* parent = nullptr);
  void setValue(const api::VatSummaryDto& vat, const QString& currency);

 protected:
  void render() override;

 private:
  std::optional<api::VatSummaryDto> vat_;
  QString currency_;
  Panel* panel_;
  PdfButton* pdf_;
  StatementLines* lines_;
};

}  // namespace ivrelt
