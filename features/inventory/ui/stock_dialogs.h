#pragma once
// The stock writes' dialogs, each on the form kit's dialog: one key per opening, the same bytes
// on every retry of an unknown outcome, and the refresh of every stock view once the service
// stored the change (also when the dialog is gone by then). Each answers the service's new
// level, or none when closed without a change.
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/ui/form_dialog.h"
#include "features/inventory/model/stock_writes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {
class ChoiceRow;
class Invalidator;
class ProviderContainer;
}  // namespace ivrelt

namespace ivrelt::inventory {

// How a stock dialog's write goes out, and what it marks stale once stored.
struct StockWriteDeps {
  KeyedSend send;
  std::shared_ptr<Invalidator> invalidator;
};
StockWriteDeps stockWriteDeps(ProviderContainer& container);

class AdjustDialog : public FormDialog {
  Q_OBJECT

 public:
  AdjustDialog(QWidget* parent, StockWriteDeps deps, api::StockLevelDto level);

  const AdjustForm& form() const { return form_; }
  const std::optional<api::StockLevelDto>& saved() const { return saved_; }
  QLineEdit* quantityField() const { return quantity_; }
  QLineEdit* reasonField() const { return reason_; }
  ChoiceRow* kinds() const { return kinds_; }
  ChoiceRow* signs() const { return signs_; }
  QPushButton* lessButton() const { return less_; }
  QPushButton* moreButton() const { return more_; }
  QLabel* preview() const { return preview_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> save();

  StockWriteDeps deps_;
  api::StockLevelDto level_;
  AdjustForm form_;
  std::optional<api::StockLevelDto> saved_;
  DialogHeader* header_;
  QLabel* title_;
  ChoiceRow* kinds_;
  ChoiceRow* signs_;
  QPushButton* less_;
  QLineEdit* quantity_;
  QPushButton* more_;
  QLabel* quantityLabel_;
  QLabel* preview_;
  QLabel* reasonLabel_;
  QLineEdit* reason_;
  QLabel* reasonCount_;
  DialogTail* tail_;
};

class TransferDialog : public FormDialog {
  Q_OBJECT

 public:
  TransferDialog(QWidget* parent, StockWriteDeps deps, api::StockLevelDto level,
                 std::vector<api::LocationDto> candidates);

  const std::optional<std::vector<api::StockLevelDto>>& moved() const { return moved_; }
  int quantity() const;
  QLineEdit* quantityField() const { return quantity_; }
  QComboBox* destination() const { return to_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> send();

  StockWriteDeps deps_;
  api::StockLevelDto level_;
  std::vector<api::LocationDto> candidates_;
  std::optional<std::vector<api::StockLevelDto>> moved_;
  DialogHeader* header_;
  QLabel* fromLabel_;
  QLabel* from_;
  QLabel* toLabel_;
  QComboBox* to_;
  QLabel* quantityLabel_;
  QLineEdit* quantity_;
  QLabel* available_;
  QLabel* reasonLabel_;
  QLineEdit* reason_;
  DialogTail* tail_;
};

class ThresholdDialog : public FormDialog {
  Q_OBJECT

 public:
  ThresholdDialog(QWidget* parent, StockWriteDeps deps, api::StockLevelDto level);

  const std::optional<api::StockLevelDto>& saved() const { return saved_; }
  QLineEdit* field() const { return field_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> save();

  StockWriteDeps deps_;
  api::StockLevelDto level_;
  std::optional<api::StockLevelDto> saved_;
  DialogHeader* header_;
  QLineEdit* field_;
  QLabel* hint_;
  DialogTail* tail_;
};

// Each shows its dialog over `context` and answers the level to show after it (none: nothing
// changed, or the panel keeps its own).
QCoro::Task<std::optional<api::StockLevelDto>> showAdjustDialog(QPointer<QWidget> context, ProviderContainer& container,
                                                                api::StockLevelDto level);
// Without another active location there is nothing to move to: a notice and no dialog.
QCoro::Task<std::optional<api::StockLevelDto>> showTransferDialog(QPointer<QWidget> context,
                                                                  ProviderContainer& container,
                                                                  api::StockLevelDto level);
QCoro::Task<std::optional<api::StockLevelDto>> showThresholdDialog(QPointer<QWidget> context,
                                                                   ProviderContainer& container,
                                                                   api::StockLevelDto level);

}  // namespace ivrelt::inventory
