#pragma once
// The purchase orders list: a page of 20 with the status chips and a search by order number, on
// the kit's list frame. Opened filtered from a supplier's page, it leads back there and writes
// new orders to that supplier.
#include <QWidget>

#include <optional>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/purchases/model/purchases_list.h"

class QLineEdit;
class QPushButton;

namespace ivrelt {

class ChoiceRow;
class ListFrame;
class SfSearch;
class TableModel;
class Watch;

class PurchasesScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  PurchasesScreen(ProviderContainer& container, std::optional<QString> supplierId, OpenRoute open,
                  QWidget* parent = nullptr);
  ~PurchasesScreen() override;

  const PurchasesFilter& filter() const { return filter_; }
  // The widgets tests drive.
  ListFrame* frame() const { return frame_; }
  QLineEdit* searchField() const;
  ChoiceRow* chips() const { return chips_; }
  QPushButton* newButton() const { return new_; }
  TableModel* rows() const { return model_; }

 protected:
  void render() override;

 private:
  void setFilter(const PurchasesFilter& filter);
  void follow();

  ProviderContainer& container_;
  OpenRoute open_;
  PurchasesFilter filter_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  ChoiceRow* chips_;
  QPushButton* new_;
  Watch* watch_;
  Watch* pageWatch_;
};

}  // namespace ivrelt
