#pragma once
// The back office's online orders page: status tabs with counts over the master list (search,
// filters, chips, selection with bulk confirm and courier booking, more rows near the end) and
// the open order beside it. Every filter lives in the address; the list's rows live in the list
// state of the query, shared by every screen that shows it. The page is the frame of
// "/orders/:id": the open order's pane stands in its detail side.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/router/route.h"
#include "app/router/router_view.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/orders/model/orders_bulk.h"
#include "features/orders/model/orders_query.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QFrame;

namespace ivrelt {

class BusyButton;
class ChoiceRow;
class EmptyState;
class FlowRow;
class ListFrame;
class SfHeading;
class SfSearch;
class TableModel;
class Watch;

// The open order's pane, made anew for each order id; the detail area registers it. Until then
// the detail side shows a plain placeholder.
using OrderDetailFactory =
    std::function<QWidget*(ProviderContainer& container, const QString& orderId, QWidget* parent)>;
void setOrderDetailFactory(OrderDetailFactory factory);
QWidget* makeOrderDetail(ProviderContainer& container, const QString& orderId, QWidget* parent);

// The query's filters dialog, as the screen opens it; tests put their own here.
using OpenOrdersFilters = std::function<QCoro::Task<std::optional<OrdersQuery>>(QWidget* screen, OrdersQuery query)>;

struct OrdersScreenSetup {
  OpenRoute open;                 // to another address
  QWidget* childArea = nullptr;   // where the router shows "/orders/:id"
  OpenOrdersFilters openFilters;  // the kit's modal dialog when not given
};

class OrdersScreen : public Live<QWidget>, public RoutedWidget {
  Q_OBJECT

 public:
  OrdersScreen(ProviderContainer& container, const RouteMatch& match, OrdersScreenSetup setup,
               QWidget* parent = nullptr);
  ~OrdersScreen() override;

  void routeUpdated(const RouteMatch& match) override;

  const OrdersQuery& query() const { return query_; }
  const std::optional<QString>& openId() const { return openId_; }
  // The ids ticked, in the order of the rows.
  QStringList selected() const;

  // What the keys and buttons do.
  void apply(const OrdersQuery& query);
  void step(int delta);
  QCoro::Task<> refresh();
  QCoro::Task<> bulkConfirm();
  QCoro::Task<> bulkBook();
  QCoro::Task<> openFilters();
  QCoro::Task<> exportCsv();
  void tapRow(const QString& id);

  // The parts tests drive.
  ListFrame* frame() const { return frame_; }
  TableModel* rows() const { return model_; }
  ChoiceRow* tabs() const { return tabs_; }
  SfSearch* searchField() const { return search_; }
  QToolButton* filtersButton() const { return filters_; }
  // Whether the filter chips (and their clear button) are shown.
  bool chipsShown() const;
  QList<QPushButton*> chipButtons() const;
  QPushButton* incompleteButton() const { return incomplete_; }
  BusyButton* exportButton() const { return export_; }
  QPushButton* newOrderButton() const { return newOrder_; }
  QPushButton* confirmButton() const;
  QPushButton* bookButton() const;
  QWidget* detailSide() const;
  QPushButton* emptyClearButton() const { return emptyClear_; }
  // "{shown} of {total}" under the rows.
  QLabel* shownText() const { return footer_; }

 protected:
  void render() override;

 private:
  void adopt(const OrdersQuery& query);
  void follow();
  void renderChips();
  void renderAccess();
  void setBulkBusy(bool busy);
  QCoro::Task<> settleBulk(BulkOutcome outcome);
  QCoro::Task<> showBulkProblems(QString title, std::vector<std::pair<QString, QString>> lines);
  std::vector<api::AppOrderRowDto> loadedRows() const;

  ProviderContainer& container_;
  OrdersScreenSetup setup_;
  OrdersParams params_;
  OrdersQuery query_;
  std::optional<QString> openId_;
  bool mayConfirm_ = false;
  bool mayBook_ = false;
  bool mayCreate_ = false;
  BulkBookKey bookKey_;
  SfHeading* heading_;
  QPushButton* incomplete_;
  BusyButton* export_;
  QPushButton* newOrder_;
  ChoiceRow* tabs_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  QToolButton* filters_;
  QToolButton* refresh_;
  QWidget* chips_ = nullptr;
  QList<QPushButton*> chipButtons_;
  QPushButton* clearFilters_;
  QPushButton* emptyClear_;
  QWidget* master_;
  QLabel* footer_;
  QStackedWidget* detail_;
  EmptyState* pick_;
  Watch* listWatch_;
  Watch* countsWatch_;
  Watch* accessWatch_;
};

}  // namespace ivrelt
