#pragma once
// The counter's dues list: what customers owe, a page of 20, those owing now or everyone with a
// due history, a search by phone or name; a row opens the customer's due ledger.
#include <QWidget>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/dues/model/dues_list.h"

class QLineEdit;

namespace ivrelt {

class ChoiceRow;
class ListFrame;
class SfSearch;
class TableModel;
class Watch;

class DuesScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  DuesScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~DuesScreen() override;

  const DuesFilter& filter() const { return filter_; }
  ListFrame* frame() const { return frame_; }
  QLineEdit* searchField() const;
  ChoiceRow* segments() const { return segments_; }
  TableModel* rows() const { return model_; }

 protected:
  void render() override;

 private:
  void setFilter(const DuesFilter& filter);
  void follow();

  ProviderContainer& container_;
  OpenRoute open_;
  DuesFilter filter_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  ChoiceRow* segments_;
  Watch* watch_;
  Watch* pageWatch_;
};

}  // namespace ivrelt
