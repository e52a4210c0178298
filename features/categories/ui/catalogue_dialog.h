#pragma once
// The shared catalogue as an indented tree with a search: tick what the shop sells and add it in
// one request. What the shop has is ticked and fixed; a ticked sub-category ticks its parents.
#include <QDialog>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/ui/form_dialog.h"
#include "features/categories/model/catalogue_model.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace ivrelt {

class BusyButton;
class CatalogueCommands;
class ContainerInvalidator;
class DialogAnswer;
class EmptyState;
class PageStates;
class ProviderContainer;
class RowList;
class Watch;
class WidgetFeedback;

QCoro::Task<bool> showCatalogueDialog(QWidget* context, ProviderContainer& container);

// Adopts the picked categories under one key per opening: no close while the request runs, frozen
// while its outcome is unknown, a retry sending the same picks.
class CatalogueDialog : public FormDialog {
  Q_OBJECT

 public:
  CatalogueDialog(QWidget* parent, ProviderContainer& container, DialogAnswer* answer, std::shared_ptr<bool> adopted);
  ~CatalogueDialog() override;

  QLineEdit* searchField() const { return search_; }
  RowList* rows() const { return rows_; }
  BusyButton* addButton() const;
  DialogTail* tail() const { return tail_; }
  const CataloguePicks& picks() const { return picks_; }
  void toggle(const QString& id);

 protected:
  void render() override;

 private:
  QCoro::Task<> adopt();

  ProviderContainer& container_;
  DialogAnswer* answer_;
  std::shared_ptr<bool> adopted_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  CatalogueCommands* commands_;
  CataloguePicks picks_;
  QLabel* title_;
  QLabel* body_;
  QLineEdit* search_;
  QAction* searchIcon_;
  PageStates* states_;
  EmptyState* noMatches_;
  RowList* rows_;
  DialogTail* tail_;
  Watch* watch_;
};

}  // namespace ivrelt
