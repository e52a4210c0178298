#pragma once
// The variants of a stored product on the editor page: the options card with its value chips,
// and the variants card whose rows are edited in place. Draws its model and forwards input.
#include <QAbstractTableModel>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/ui/live.h"
#include "features/products/model/variants_panel.h"

class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class BusyButton;
class Panel;

// The eight columns of the variants card: the box, the label, four fields, available, on sale.
class VariantsTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { select, label, sku, price, compareAt, cost, available, active, count };

  VariantsTableModel(VariantsPanelModel* panel, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  void reload();
  void rowChanged(const QString& id);

 private:
  VariantsPanelModel* panel_;
  int rows_ = 0;
};

class VariantsPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  VariantsPanel(VariantsPanelModel* model, QWidget* parent = nullptr);

  VariantsPanelModel* model() const { return model_; }
  QTableView* table() const { return table_; }
  VariantsTableModel* tableModel() const { return rows_; }
  QPushButton* addOptionButton() const { return addOption_; }
  BusyButton* saveButton() const { return save_; }
  QPushButton* discardButton() const { return discard_; }
  QPushButton* bulkButton() const { return bulk_; }
  Panel* variantsCard() const { return variantsCard_; }

 protected:
  void render() override;

 private:
  void rebuildOptions();
  void fitHeaders();
  QCoro::Task<> askAddOption();
  QCoro::Task<> askBulk();

  VariantsPanelModel* model_;
  VariantsTableModel* rows_;
  Panel* optionsCard_;
  QWidget* options_;
  QVBoxLayout* optionsColumn_;
  QLabel* optionsBody_;
  QPushButton* addOption_;
  Panel* variantsCard_;
  QTableView* table_;
  QLabel* errors_;
  QPushButton* bulk_;
  QPushButton* discard_;
  BusyButton* save_;
  std::vector<api::ProductOptionDto> shownOptions_;
  bool shownEditable_ = false;
};

}  // namespace ivrelt
