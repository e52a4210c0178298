#pragma once
// The trade partners list: a page of 20 with a search by name or phone, on the kit's list frame;
// a row opens the partner's page.
#include <QWidget>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/suppliers/model/partners_list.h"

class QLineEdit;

namespace ivrelt {

class ListFrame;
class SfSearch;
class TableModel;
class Watch;

class PartnersScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  PartnersScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~PartnersScreen() override;

  const PartnersFilter& filter() const { return filter_; }
  ListFrame* frame() const { return frame_; }
  QLineEdit* searchField() const;
  TableModel* rows() const { return model_; }

 protected:
  void render() override;

 private:
  void setFilter(const PartnersFilter& filter);
  void follow();

  ProviderContainer& container_;
  OpenRoute open_;
  PartnersFilter filter_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  Watch* watch_;
  Watch* pageWatch_;
};

}  // namespace ivrelt
