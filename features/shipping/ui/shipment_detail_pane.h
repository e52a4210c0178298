#pragma once
// One courier parcel beside the shipments list: its heading with the way to its order, the
// badges, its facts, the action buttons, the label link and the timeline of its events. Made
// afresh for each selected parcel; it keeps no state but the fetched parcel's provider.
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/shipping.h"
#include "core/ui/live.h"
#include "features/shipping/model/shipment_detail.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class InfoRow;
class PageStates;
class ParcelActions;
class ProviderContainer;
class RowList;
class StatusBadge;
class Watch;

struct ShipmentDetailSetup {
  std::function<void(const api::ShipmentDto&)> onChanged;
  std::function<void(const QString& route)> open = {};
  std::function<void(const QUrl&)> openLink = {};
};

class ShipmentDetailPane : public Live<QWidget> {
  Q_OBJECT

 public:
  ShipmentDetailPane(ProviderContainer& container, QString shipmentId, ShipmentDetailSetup setup,
                     QWidget* parent = nullptr);
  const QString& shipmentId() const { return id_; }
  const std::optional<ShipmentDetailView>& view() const { return view_; }
  PageStates* states() const { return states_; }
  ParcelActions* actions() const { return actions_; }
  QPushButton* openOrderButton() const { return openOrder_; }
  QPushButton* labelButton() const { return label_; }
  RowList* timeline() const { return timeline_; }
  QLabel* noEventsLine() const { return noEvents_; }

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  QString id_;
  ShipmentDetailSetup setup_;
  std::optional<ShipmentDetailView> view_;
  std::optional<api::ShipmentDto> shown_;
  Watch* watch_;
  PageStates* states_;
  QLabel* heading_;
  QPushButton* openOrder_;
  QWidget* badgesBox_;
  std::vector<StatusBadge*> badges_;
  QVBoxLayout* rowsColumn_;
  std::vector<QWidget*> rows_;
  QLabel* failure_;
  ParcelActions* actions_;
  QPushButton* label_;
  QLabel* timelineTitle_;
  RowList* timeline_;
  QLabel* noEvents_;
};

}  // namespace ivrelt
