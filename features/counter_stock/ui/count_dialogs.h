/*
 * Offers each count as a coroutine that opens a modal dialog and finishes with its outcome. The
 * show functions are the usual way in: they create the answer object and saved flag that the
 * dialog constructors expect, and wait for the answer. Each dialog leaves requests and state to a
 * model object from stock_model.h and redraws from it in render().
 */
#pragma once
// The two counts of the stock screen: the set count of one level (the quantity on the shelf) and
// the count of a shelf by scanning every unit. Each answers true once a count was sent.
#include <QDialog>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/api/generated/models/inventory.h"
#include "core/ui/live.h"
#include "features/counter_stock/model/stock_model.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class BusyButton;
class ContainerInvalidator;
class DialogAnswer;
class ProviderContainer;
class RowList;
class WidgetFeedback;

// Without a context widget no dialog opens and the result is false, the same as for a cancelled
// one.
QCoro::Task<bool> showSetCountDialog(QWidget* context, ProviderContainer& container, api::StockLevelDto level);
QCoro::Task<bool> showScanCountDialog(QWidget* context, ProviderContainer& container, QString locationId);

class SetCountDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  SetCountDialog(QWidget* parent, ProviderContainer& container, api::StockLevelDto level, DialogAnswer* answer,
                 std::shared_ptr<bool> saved);
  ~SetCountDialog() override;

  QLineEdit* field() const { return field_; }
  QLabel* problemLine() const { return problem_; }
  BusyButton* saveButton() const { return save_; }
  QCoro::Task<> save();

 protected:
  void render() override;

 private:
  api::StockLevelDto level_;
  // Borrowed from the show function; set to null once answered, so that exactly one answer is
  // given.
  DialogAnswer* answer_;
  std::shared_ptr<bool> saved_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  // A child of the dialog, freed by Qt's parent ownership.
  StockCommands* commands_;
  // Last text accepted in the field, restored when an edit is refused.
  QString kept_;
  QLabel* title_;
  QLabel* label_;
  QLineEdit* field_;
  QLabel* problem_;
  QPushButton* cancel_;
  BusyButton* save_;
};

class ScanCountDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  ScanCountDialog(QWidget* parent, ProviderContainer& container, QString locationId, DialogAnswer* answer,
                  std::shared_ptr<bool> saved);
  ~ScanCountDialog() override;

  QLineEdit* field() const { return field_; }
  ScanCount* count() const { return count_; }
  RowList* lines() const { return lines_; }
  QLabel* totals() const { return totals_; }
  BusyButton* saveButton() const { return save_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> save();
  void scan();

  DialogAnswer* answer_;
  std::shared_ptr<bool> saved_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  // Child object holding the tally; the rows' buttons change it directly.
  ScanCount* count_;
  QLabel* title_;
  QLabel* body_;
  QLineEdit* field_;
  QLabel* note_;
  QLabel* problem_;
  QLabel* empty_;
  RowList* lines_;
  QLabel* totals_;
  QPushButton* cancel_;
  BusyButton* save_;
};

}  // namespace ivrelt
