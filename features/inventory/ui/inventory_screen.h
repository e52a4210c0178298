#pragma once
// The shop's stock, one row a variant at a location, a page at a time: six figures, search, the
// stock filter and the location, the CSV export, and the stock panel of the row picked. The
// filters come from the route's query when the page opens and whenever it changes; changes made
// here stay here.
#include <QMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/api/generated/models/inventory.h"
#include "core/ui/live.h"
#include "features/inventory/model/inventory_query.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {
class ChoiceRow;
class ImageLoader;
class ListFrame;
class ProviderContainer;
class TableModel;
class Watch;
}  // namespace ivrelt

namespace ivrelt::inventory {

class StockPanel;

class InventoryScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  InventoryScreen(ProviderContainer& container, QMap<QString, QString> routeQuery,
                  std::function<void(const QString&)> open, QWidget* parent = nullptr);
  ~InventoryScreen() override;

  // The route's parameters changed while the screen is shown.
  void followRoute(const QMap<QString, QString>& routeQuery);

  const InventoryQuery& query() const { return query_; }
  const std::optional<api::StockLevelDto>& picked() const { return picked_; }
  ListFrame* frame() const { return frame_; }
  TableModel* rows() const { return model_; }
  QLineEdit* searchField() const;
  ChoiceRow* views() const { return views_; }
  QComboBox* locations() const { return locations_; }
  StockPanel* panel() const { return panel_; }
  QPushButton* refreshButton() const { return refresh_; }
  QPushButton* locationsButton() const { return locationsButton_; }
  QPushButton* countButton() const { return countButton_; }
  QPushButton* clearButton() const { return clear_; }

 protected:
  void render() override;

 private:
  void setQuery(const InventoryQuery& query);
  void follow();
  void refresh();
  void pick(const QString& key);
  void setPicked(const api::StockLevelDto& level);
  QCoro::Task<> adjust(QString key);
  QCoro::Task<> exportCsv();
  const api::StockLevelDto* rowOf(const QString& key) const;

  ProviderContainer& container_;
  std::function<void(const QString&)> open_;
  QMap<QString, QString> routeQuery_;
  InventoryQuery query_;
  std::optional<api::StockLevelDto> picked_;
  ImageLoader* pictures_;
  TableModel* model_;
  ListFrame* frame_;
  StockPanel* panel_;
  QPushButton* refresh_;
  QPushButton* locationsButton_;
  QPushButton* countButton_;
  QPushButton* clear_;
  QLineEdit* search_;
  ChoiceRow* views_;
  QLabel* locationLabel_ = nullptr;
  QComboBox* locations_;
  Watch* dataWatch_;
  Watch* pageWatch_;
};

}  // namespace ivrelt::inventory
