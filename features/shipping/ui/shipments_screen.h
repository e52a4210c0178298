#pragma once
// The shipments page: the couriers' figures of the last 7, 30 or 90 days, the parcels that match
// the search and filters a page at a time, and the selected parcel's story beside them.
#include <QDate>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/api/generated/models/shipping.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/shipping/model/shipments_query.h"
#include "features/shipping/ui/shipment_detail_pane.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class BusyButton;
class ChoiceRow;
class DataTable;
class EmptyState;
class ListFrame;
class SfHeading;
class SfSearch;

class StatCard;
class TableModel;
class Watch;

struct ShipmentsScreenSetup {
  std::function<void(const QString& route)> open = {};
  std::function<void(const QUrl&)> openLink = {};
  // The date range question; the kit's dialog when not given. None when dismissed.
  std::function<QCoro::Task<std::optional<std::pair<QDate, QDate>>>(QWidget* screen, std::optional<QDate> first,
                                                                    std::optional<QDate> last, QDate today)>
      pickDays = {};
};

class ShipmentsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  ShipmentsScreen(ProviderContainer& container, ShipmentsScreenSetup setup = {}, QWidget* parent = nullptr);
  ~ShipmentsScreen() override;

  const ShipmentsQuery& query() const { return query_; }
  int days() const { return days_; }
  const std::optional<QString>& selected() const { return selected_; }

  void setQuery(const ShipmentsQuery& query);
  void setDays(int days);
  void select(const QString& id);
  // Every page and figure, and the selected parcel, fetched again.
  void refresh();
  // After a parcel action: the refresh, and the order of the parcel on the order screens.
  void changed(const api::ShipmentDto& shipment);
  QCoro::Task<> exportCsv();
  QCoro::Task<> pickDays();

  ListFrame* frame() const { return frame_; }
  SfSearch* searchField() const { return search_; }
  QComboBox* statusField() const { return status_; }
  QComboBox* courierField() const { return courier_; }
  QPushButton* daysButton() const { return daysButton_; }
  QToolButton* clearDaysButton() const { return clearDays_; }
  const std::vector<StatCard*>& statCards() const { return cards_; }
  QLabel* statsLine() const { return statsLine_; }
  TableModel* rows() const { return model_; }
  TableModel* courierRows() const { return courierModel_; }
  QWidget* detailSide() const;
  ShipmentDetailPane* detailPane() const { return detail_; }

 protected:
  void render() override;

 private:
  void follow();
  void renderStats();

  ProviderContainer& container_;
  ShipmentsScreenSetup setup_;
  ShipmentsQuery query_;
  int days_ = 30;
  std::optional<QString> selected_;
  Watch* listWatch_;
  Watch* statsWatch_;
  SfHeading* heading_;
  ChoiceRow* period_;
  QToolButton* refresh_;
  BusyButton* export_;
  QWidget* statsBox_;
  QWidget* statsLoading_;
  QLabel* statsLine_;
  QWidget* cardsBox_;
  std::vector<StatCard*> cards_;
  QToolButton* byCourier_;
  TableModel* courierModel_;
  DataTable* courierTable_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  QLabel* statusLabel_;
  QComboBox* status_;
  QLabel* courierLabel_;
  QComboBox* courier_;
  QPushButton* daysButton_;
  QToolButton* clearDays_;
  QStackedWidget* detailStack_;
  EmptyState* pick_;
  QPointer<ShipmentDetailPane> detail_;
};

}  // namespace ivrelt
