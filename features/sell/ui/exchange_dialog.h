#pragma once
// Starts an exchange: find an earlier counter sale, choose what comes back, hand the draft to the
// till. Modal; nothing reaches the till before "Continue", and the service is only read.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/ui/live.h"
#include "features/sell/model/exchange_lookup.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace ivrelt {

class DialogAnswer;
class ElidedLabel;
class ExchangeLookup;
class ProviderContainer;
class RowList;
class ScrollDialogFrame;
class SearchListFrame;

// `search` (a scanned receipt number) is searched for at once. Completes when the dialog closes.
QCoro::Task<> showExchangeDialog(QWidget* context, ProviderContainer& container, std::optional<QString> search);

class ExchangeDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  ExchangeDialog(QWidget* parent, ProviderContainer& container, QString currency, std::optional<QString> search,
                 DialogAnswer* answer);
  ~ExchangeDialog() override;

  const ExchangeForm& form() const { return commands_->form(); }
  bool searching() const { return commands_->searching(); }
  const std::optional<std::vector<api::SaleListItemDto>>& results() const { return commands_->results(); }
  const std::optional<ApiProblem>& problem() const { return commands_->problem(); }
  QLineEdit* queryField() const { return query_; }
  QPushButton* findButton() const { return find_; }
  int saleRowCount() const;
  QPushButton* saleRowAt(int index) const;
  QString noSaleText() const;
  QString problemText() const;
  // Of a counted line; none for a serial line.
  QToolButton* lessButton(const QString& lineId) const;
  QToolButton* moreButton(const QString& lineId) const;
  QList<QPushButton*> chips(const QString& lineId) const;
  QCheckBox* restockBox() const { return restock_; }
  QLineEdit* reasonField() const { return reason_; }
  QPushButton* startButton() const { return start_; }
  QString creditText() const;

  // Finds the sales matching the query; one left after the refunded ones go is loaded at once.
  QCoro::Task<> search();

 protected:
  void render() override;

 private:
  void renderParts();
  struct LineRow {
    QString id;
    ElidedLabel* name = nullptr;
    QLabel* hint = nullptr;
    QToolButton* less = nullptr;
    QLabel* count = nullptr;
    QToolButton* more = nullptr;
    std::vector<QPushButton*> chips;
    QStringList serials;
  };

  void makeLines();
  void start();
  void finish();

  QString currency_;
  QPointer<DialogAnswer> answer_;
  bool answered_ = false;
  ExchangeLookup* commands_;
  ExchangeForm& form_;
  std::vector<LineRow> lines_;
  bool filling_ = false;

  ScrollDialogFrame* frame_;
  SearchListFrame* lookup_;
  QLineEdit* query_;
  QPushButton* find_;
  RowList* sales_;
  QWidget* returnPart_;
  QLabel* heading_;
  QLabel* pickLabel_;
  QVBoxLayout* linesColumn_;
  QCheckBox* restock_;
  QLabel* restockHint_;
  QLabel* reasonCaption_;
  QLineEdit* reason_;
  QLabel* reasonCount_;
  QLabel* creditLabel_;
  QLabel* credit_;
  QPushButton* cancel_;
  QPushButton* start_;
};

}  // namespace ivrelt
