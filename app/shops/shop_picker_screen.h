#pragma once
// The shops of the signed-in user, for an account that has no active shop: a table of the kit
// opened by Enter or a click, or the empty state when there is none.
#include <QWidget>

#include "core/state/provider_container.h"
#include "core/ui/live.h"

class QLabel;
class QPushButton;

namespace ivrelt {

class DataTable;
class EmptyState;
class PageStates;
class TableModel;

class ShopPickerScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit ShopPickerScreen(ProviderContainer& container, QWidget* parent = nullptr);

  DataTable* table() const { return table_; }
  PageStates* states() const { return states_; }

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  QLabel* title_;
  TableModel* model_;
  DataTable* table_;
  EmptyState* empty_;
  PageStates* states_;
  QPushButton* signOut_;
};

}  // namespace ivrelt
