#pragma once
// The suppliers list: a page of 20, active ones or all, a search by name or phone, on the kit's
// list frame. Members who manage purchasing add suppliers from here.
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/suppliers/model/suppliers_list.h"

class QLineEdit;
class QPushButton;

namespace ivrelt {

class ChoiceRow;
class ListFrame;
class SfSearch;
class TableModel;
class Watch;

class SuppliersScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  SuppliersScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~SuppliersScreen() override;

  const SuppliersFilter& filter() const { return filter_; }
  ListFrame* frame() const { return frame_; }
  QLineEdit* searchField() const;
  ChoiceRow* segments() const { return segments_; }
  QPushButton* addButton() const { return add_; }
  TableModel* rows() const { return model_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> add();
  void setFilter(const SuppliersFilter& filter);
  void follow();

  ProviderContainer& container_;
  OpenRoute open_;
  SuppliersFilter filter_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  ChoiceRow* segments_;
  QPushButton* add_;
  Watch* watch_;
  Watch* pageWatch_;
};

}  // namespace ivrelt
