#pragma once
// The back office's customers page: the figures of the last 30 days above the list (search,
// segment chips, sort menu, more rows near the end) and the open customer beside it. The page
// is the frame of "/customers/:id": the customer's pane stands in its detail side, and the
// search, segment and sort stay while another customer is opened.
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/router/route.h"
#include "app/router/router_view.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/customers/public/customer_data.h"

class QLabel;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class BusyButton;
class CustomerRows;
class ChoiceRow;
class EmptyState;
class ListFrame;
class MenuChip;
class SfHeading;
class SfSearch;
class StatCard;
class TableModel;
class Watch;
class WrapGrid;

struct CustomersScreenSetup {
  OpenRoute open;                // to another address
  QWidget* childArea = nullptr;  // where the router shows "/customers/:id"
};

class CustomersScreen : public Live<QWidget>, public RoutedWidget {
  Q_OBJECT

 public:
  CustomersScreen(ProviderContainer& container, const RouteMatch& match, CustomersScreenSetup setup,
                  QWidget* parent = nullptr);
  ~CustomersScreen() override;

  void routeUpdated(const RouteMatch& match) override;

  const CustomersQuery& query() const { return query_; }
  const std::optional<QString>& openId() const { return openId_; }
  void apply(const CustomersQuery& query);
  void refresh();
  QCoro::Task<> exportCsv();

  // The parts tests drive.
  ListFrame* frame() const { return frame_; }
  TableModel* rows() const { return model_; }
  SfSearch* searchField() const { return search_; }
  ChoiceRow* segments() const { return segments_; }
  MenuChip* sortMenu() const { return sort_; }
  QLabel* summary() const { return summary_; }
  const std::vector<StatCard*>& statCards() const { return cards_; }
  WrapGrid* statStrip() const { return stats_; }
  BusyButton* exportButton() const { return export_; }
  QToolButton* refreshButton() const { return refresh_; }
  QWidget* detailSide() const;

 protected:
  void render() override;

 private:
  void follow();

  ProviderContainer& container_;
  CustomersScreenSetup setup_;
  CustomersQuery query_;
  std::optional<QString> openId_;
  std::unique_ptr<CustomerRows> tableRows_;
  SfHeading* heading_;
  BusyButton* export_;
  QToolButton* refresh_;
  WrapGrid* stats_;
  std::vector<StatCard*> cards_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  MenuChip* sort_;
  ChoiceRow* segments_;
  QLabel* summary_;
  QWidget* master_;
  QStackedWidget* detail_;
  EmptyState* pick_;
  Watch* listWatch_;
  Watch* statsWatch_;
};

}  // namespace ivrelt
