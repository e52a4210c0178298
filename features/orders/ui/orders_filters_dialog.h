#pragma once
// The orders list's filters dialog: date range, payment, fraud check, shipment, flagged,
// repeats and sort. It edits a copy of the screen's query and never touches the tab, the
// search or the customer; it ends with the edited query, the cleared one, or nothing.
#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

#include "core/format/day_range.h"
#include "core/ui/live.h"
#include "features/orders/model/orders_query.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace ivrelt {

class ChoiceRow;
class ScrollDialogFrame;

class OrdersFiltersDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  // `today` is the shop's day, the last one the date picker offers. `pickDays` opens the
  // range picker (initial range or none) and gives the picked range or none; the dialog's own
  // is the kit's date range dialog.
  using PickDays = std::function<std::optional<DayRange>(const std::optional<DayRange>& initial, const QDate& first,
                                                         const QDate& last)>;
  OrdersFiltersDialog(OrdersQuery query, std::function<QDate()> today, QWidget* parent = nullptr,
                      PickDays pickDays = {});

  const OrdersQuery& edited() const { return edited_; }
  // What the dialog ended with: the edited or the cleared query; none when cancelled.
  const std::optional<OrdersQuery>& result() const { return result_; }

  // The parts tests drive.
  ChoiceRow* dateChips() const { return date_; }
  QPushButton* customChip() const { return custom_; }
  ChoiceRow* paymentChips() const { return payment_; }
  ChoiceRow* fraudChips() const { return fraud_; }
  ChoiceRow* shipmentChips() const { return shipment_; }
  ChoiceRow* sortChips() const { return sort_; }
  QCheckBox* flaggedSwitch() const { return flagged_; }
  QCheckBox* repeatsSwitch() const { return repeats_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* applyButton() const { return apply_; }
  void pickDays();

 protected:
  void render() override;

 private:
  void edit(const OrdersQueryEdit& change);

  OrdersQuery opened_;
  OrdersQuery edited_;
  std::optional<OrdersQuery> result_;
  std::function<QDate()> today_;
  PickDays pickDays_;
  ScrollDialogFrame* frame_;
  std::vector<QLabel*> sections_;
  ChoiceRow* date_;
  QPushButton* custom_;
  ChoiceRow* payment_;
  ChoiceRow* fraud_;
  ChoiceRow* shipment_;
  QCheckBox* flagged_;
  QCheckBox* repeats_;
  QLabel* repeatsHint_;
  ChoiceRow* sort_;
  QPushButton* clear_;
  QPushButton* cancel_;
  QPushButton* apply_;
};

// The sort chips' pairs as one value ("placedAt:desc").
QString sortChoiceValue(const QString& sortBy, bool ascending);

}  // namespace ivrelt
