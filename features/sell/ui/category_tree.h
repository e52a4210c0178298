#pragma once
// The shop's categories as an expandable tree in a column beside the products, headed by "All"
// and, when offered, the favourites; under a selected category without subcategories, its
// brands. The tree keeps only which branches were opened or closed by hand; the selection is
// the till's, given by setChoice and asked for by the signals.
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/ui/live.h"
#include "features/sell/model/category_paths.h"

class QListView;

namespace ivrelt {

class CategoryTreeModel;
class CategoryTreeDelegate;

class CategoryTree : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit CategoryTree(QWidget* parent = nullptr);
  ~CategoryTree() override;

  void setChoice(const CategoryChoice& choice);
  const QList<CategoryTreeRow>& rows() const;
  QListView* view() const { return view_; }

  // A tap on a row's label, and on its chevron.
  void tapRow(int row);
  void toggleRow(int row);

 signals:
  void categoryChosen(std::optional<QString> key);
  void brandChosen(std::optional<QString> key);

 protected:
  void render() override;

 private:
  void refresh();

  CategoryChoice choice_;
  CategoryTreeState state_;
  QListView* view_ = nullptr;
  CategoryTreeModel* model_;
  CategoryTreeDelegate* delegate_;
};

}  // namespace ivrelt
