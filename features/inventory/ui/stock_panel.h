#pragma once
// One stock level beside the inventory table: its figures and info lines, the writes a member
// who may adjust stock makes from here (adjust, alert threshold, transfer), the product's page,
// and the variant's recent changes at this location with their own refresh.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/ui/live.h"

class QLabel;
class QPushButton;

namespace ivrelt {
class ImageLoader;
class InfoRow;
class PageStates;
class PictureThumb;
class ProviderContainer;
class RowList;
class Watch;
}  // namespace ivrelt

namespace ivrelt::inventory {

struct StockPanelSetup {
  // A write's new figures for the screen to show.
  std::function<void(const api::StockLevelDto&)> onChange = {};
  std::function<void()> onClose = {};
  std::function<void(const QString& location)> open = {};
};

class StockPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  StockPanel(ProviderContainer& container, ImageLoader* pictures, StockPanelSetup setup, QWidget* parent = nullptr);

  void setLevel(const api::StockLevelDto& level, const QString& currency);
  const std::optional<api::StockLevelDto>& level() const { return level_; }

  QPushButton* adjustButton() const { return adjust_; }
  QPushButton* thresholdButton() const { return threshold_; }
  QPushButton* transferButton() const { return transfer_; }
  QPushButton* openButton() const { return open_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* movementsRefresh() const { return refresh_; }
  RowList* movements() const { return movements_; }
  PageStates* movementStates() const { return states_; }

 protected:
  void render() override;

 private:
  void follow();
  QCoro::Task<> runWrite(int which);

  ProviderContainer& container_;
  StockPanelSetup setup_;
  std::optional<api::StockLevelDto> level_;
  QString currency_;
  Watch* accessWatch_;
  Watch* movementsWatch_;
  PictureThumb* thumb_;
  QLabel* title_;
  QPushButton* close_;
  QLabel* where_;
  std::vector<QLabel*> figureLabels_;
  std::vector<QLabel*> figures_;
  std::vector<InfoRow*> info_;
  QPushButton* adjust_;
  QPushButton* threshold_;
  QPushButton* transfer_;
  QPushButton* open_;
  QLabel* movementsTitle_;
  QPushButton* refresh_;
  PageStates* states_;
  RowList* movements_;
  QLabel* noMovements_;
};

}  // namespace ivrelt::inventory
