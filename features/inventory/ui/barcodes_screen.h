#pragma once
// The barcodes page: every item with its barcode, the missing-only filter and the search, a
// selection of items that outlives pages, searches and the filter, shop barcodes for every item
// without one, one item's barcode by hand, and the label sheet for one item or the selection.
#include <QWidget>

#include <memory>

#include "core/ui/live.h"
#include "features/inventory/model/barcodes_list.h"

class QPushButton;

namespace ivrelt {
class BusyButton;
class ContainerInvalidator;
class CountChip;
class ListFrame;
class ProviderContainer;
class SfSearch;
class TableModel;
class Watch;
class WidgetFeedback;
}  // namespace ivrelt

namespace ivrelt::inventory {

class BarcodesScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit BarcodesScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~BarcodesScreen() override;

  const BarcodesQuery& query() const { return query_; }
  // The ticked ids in the order ticked.
  QStringList selection() const;
  ListFrame* frame() const { return frame_; }
  BusyButton* generateButton() const { return generate_; }
  QPushButton* printButton() const { return print_; }
  CountChip* missingChip() const { return missing_; }
  SfSearch* searchField() const { return search_; }
  // What a click on a row's button does, by its column.
  void pressCell(const QString& variantId, int column);

 protected:
  void render() override;

 private:
  void setQuery(const BarcodesQuery& query);
  void follow();
  const api::BarcodeRowDto* rowOf(const QString& variantId) const;
  QCoro::Task<> editBarcode(QString variantId);
  QCoro::Task<> generate(PosStrings strings, qint64 missing);

  ProviderContainer& container_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  std::unique_ptr<BarcodeCommands> commands_;
  BarcodesQuery query_;
  TableModel* model_;
  ListFrame* frame_;
  BusyButton* generate_;
  QPushButton* print_;
  CountChip* missing_;
  SfSearch* search_;
  Watch* dataWatch_;
  Watch* pageWatch_;
};

}  // namespace ivrelt::inventory
