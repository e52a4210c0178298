/*
 * Declares a stock screen driven by a single query: outside callers and its own controls both go
 * through setQuery(), and the accessors expose the live widgets. The private follow() turns a
 * changed query or context into a watched page and a redraw.
 */
#pragma once
// The counter's stock: what is low or out at one of the counter's locations, 50 levels a page,
// with the set and scan counts for members who may adjust stock.
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/ui/live.h"
#include "features/counter_stock/model/stock_model.h"

class QPushButton;
class QStackedWidget;

namespace ivrelt {

class ChoiceRow;
class ContainerInvalidator;
class EmptyState;
class ListFrame;
class ProviderContainer;
class SfSearch;
class TableModel;
class Watch;
class WidgetFeedback;

class StockScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit StockScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // Defined in the source file, where the types held by unique_ptr are complete; here they are
  // only forward declared.
  ~StockScreen() override;

  const StockQuery& query() const { return query_; }
  ListFrame* frame() const { return frame_; }
  TableModel* rows() const { return model_; }
  ChoiceRow* locationRow() const { return locations_; }
  ChoiceRow* viewRow() const { return views_; }
  QPushButton* scanButton() const { return scan_; }
  void setQuery(StockQuery query);
  QCoro::Task<> openLevel(QString variantId);
  QCoro::Task<> openScan();

 protected:
  void render() override;

 private:
  void follow();
  bool canAdjust() const;

  ProviderContainer& container_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  StockQuery query_;
  // The location picked by hand, empty until a pick; query_ holds the one actually shown.
  std::optional<QString> chosenLocation_;
  // The levels behind the table's current rows, used to find the one being opened.
  std::vector<api::StockLevelDto> levels_;
  QStackedWidget* stack_;
  QWidget* blank_;
  EmptyState* noRegisters_;
  TableModel* model_;
  ListFrame* frame_;
  ChoiceRow* locations_;
  ChoiceRow* views_;
  SfSearch* search_;
  QPushButton* scan_;
  Watch* contextWatch_;
  Watch* pageWatch_;
};

}  // namespace ivrelt
