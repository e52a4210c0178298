#pragma once
// The shop's products: six figure cards, the filters, a page of 25 rows with their pictures, a
// selection kept across pages for bulk status changes, the CSV export and the add-product menu,
// on the kit's list frame. The filters come from the route's query when the page opens and
// whenever that query changes; the screen does not write them back.
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/screen/invalidator.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/feedback.h"
#include "core/ui/live.h"
#include "features/products/model/product_draft.h"
#include "features/products/model/products_query.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ivrelt {

class ProductsCommands;

class AddProductButton;
class ChoiceRow;
class DataTable;
class ImageLoader;
class MenuChip;
class ListFrame;
class SfSearch;
class TableModel;
class Watch;

class ProductsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  ProductsScreen(ProviderContainer& container, QMap<QString, QString> routeQuery, OpenRoute open,
                 QWidget* parent = nullptr);
  ~ProductsScreen() override;

  const ProductsQuery& query() const { return query_; }
  // The route's query changed while the page is shown: a different one replaces the filters.
  void followRoute(const QMap<QString, QString>& routeQuery);
  // By value: a card's tap hands in its own target, which the render it causes replaces.
  void setQuery(ProductsQuery query);
  // The bulk bar's action over every selected id, in the order selected.
  QCoro::Task<> bulk(QStringList ids, QString status);

  // The widgets tests drive.
  ListFrame* frame() const { return frame_; }
  DataTable* table() const;
  TableModel* rows() const { return model_; }
  QLineEdit* searchField() const;
  ChoiceRow* statusRow() const { return statuses_; }
  ChoiceRow* stockRow() const { return stocks_; }
  MenuChip* categoryChip() const { return categories_; }
  MenuChip* sortChip() const { return sorts_; }
  QPushButton* clearButton() const { return clear_; }
  AddProductButton* addButton() const { return add_; }
  ImageLoader* pictures() const { return pictures_; }

 protected:
  void render() override;

 private:
  void follow();
  void clearAll();
  QCoro::Task<> exportCsv();
  bool can(const char* permission) const;

  ProviderContainer& container_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  ProductsCommands* commands_;
  OpenRoute open_;
  QMap<QString, QString> routeQuery_;
  ProductsQuery query_;
  ImageLoader* pictures_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  ChoiceRow* statuses_;
  ChoiceRow* stocks_;
  MenuChip* categories_;
  MenuChip* sorts_;
  QPushButton* clear_;
  QPushButton* refresh_;
  AddProductButton* add_;
  QWidget* emptyActions_;
  QPushButton* emptyClear_;
  AddProductButton* emptyAdd_;
  Watch* pageWatch_;
  Watch* dataWatch_;
};

// Opens the studio over `screen`; a draft it gives goes into the slot and the new-product page
// opens, unless the screen is gone by then.
QCoro::Task<> showAiStudio(QPointer<QWidget> screen, ProviderContainer& container, AiMode mode, OpenRoute open);

}  // namespace ivrelt
