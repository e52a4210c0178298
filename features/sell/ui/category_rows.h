#pragma once
// The category and brand chips above the product list when it is too narrow for the tree: the
// top level with "All" and the favourites, a row per chosen category with children, the brands
// of a chosen leaf. Each row scrolls sideways; the chips are made once per place and reused.
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/ui/live.h"
#include "features/sell/model/till_screen_model.h"

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class CategoryRows : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit CategoryRows(QWidget* parent = nullptr);

  void setChoice(const CategoryChoice& choice);
  // The rows as shown, for tests.
  const QList<ChipRow>& rows() const { return rows_; }

 signals:
  void categoryChosen(std::optional<QString> category);
  void brandChosen(std::optional<QString> brand);

 protected:
  void render() override;

 private:
  struct RowWidgets {
    QScrollArea* scroll = nullptr;
    QHBoxLayout* line = nullptr;
    std::vector<QToolButton*> chips;
  };
  RowWidgets& rowAt(int index);
  QToolButton* chipAt(RowWidgets& row, int index, int rowIndex);

  CategoryChoice choice_;
  QList<ChipRow> rows_;
  QVBoxLayout* column_;
  std::vector<RowWidgets> rowWidgets_;
};

}  // namespace ivrelt
