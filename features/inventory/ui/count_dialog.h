#pragma once
// The stock count: find an item by name, SKU or barcode (a serial-numbered one opens its serial
// count instead), type what is on the shelf, and apply the lines one location after another.
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/ui/live.h"
#include "features/inventory/model/stock_count.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {
class BusyButton;
class DialogHeader;
class EmptyState;
class ProviderContainer;
class RowList;
class Watch;
}  // namespace ivrelt

namespace ivrelt::inventory {

class CountDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  CountDialog(QWidget* parent, ProviderContainer& container, std::optional<QString> locationId);

  const StockCountModel& model() const { return *model_; }
  QLineEdit* searchField() const { return search_; }
  QPushButton* findButton() const { return find_; }
  QComboBox* locationPicker() const { return locations_; }
  RowList* rows() const { return rows_; }
  BusyButton* applyButton() const { return apply_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The counted field of a line, by its key.
  QLineEdit* countedField(const QString& key) const;
  bool finding() const { return finding_; }
  void reject() override;

 protected:
  void render() override;

 private:
  QCoro::Task<> find();
  QCoro::Task<> applyCount();
  QCoro::Task<> askToClose();

  ProviderContainer& container_;
  std::optional<QString> locationId_;
  std::shared_ptr<StockCountModel> model_ = std::make_shared<StockCountModel>();
  bool finding_ = false;
  bool asking_ = false;
  Watch* watch_;
  DialogHeader* header_;
  QLabel* locationLabel_;
  QComboBox* locations_;
  QLineEdit* search_;
  QPushButton* find_;
  RowList* rows_;
  EmptyState* empty_;
  QPushButton* cancel_;
  BusyButton* apply_;
};

QCoro::Task<> showCountDialog(QPointer<QWidget> context, ProviderContainer& container,
                              std::optional<QString> locationId);

}  // namespace ivrelt::inventory
