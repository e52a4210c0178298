#pragma once
// The shop's category tree: search, source filter, collapsible branches, and for managers the
// row controls (shown, up, down, sub-category, edit, remove), the new-category and the
// catalogue buttons. The rows are the model's walk; the writes are its commands.
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/catalogue.h"
#include "core/ui/live.h"
#include "features/categories/model/categories_model.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace ivrelt {

class CategoriesCommands;
class ChoiceRow;
class ContainerInvalidator;
class EmptyState;
class ImageLoader;
class PageFrame;
class PageStates;
class ProviderContainer;
class RowList;
class Watch;
class WidgetFeedback;

class CategoriesScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit CategoriesScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~CategoriesScreen() override;

  // What tests drive.
  QLineEdit* searchField() const { return search_; }
  ChoiceRow* sourceRow() const { return sources_; }
  RowList* rows() const { return rows_; }
  PageStates* states() const { return states_; }
  CategoriesCommands* commands() const { return commands_; }
  void toggle(const QString& id);

 protected:
  void render() override;

 private:
  bool can(const char* permission) const;
  QCoro::Task<> openDialog(std::optional<api::CategoryTreeDto> category, std::optional<api::CategoryTreeDto> parent);
  QCoro::Task<> openCatalogue();

  ProviderContainer& container_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  CategoriesCommands* commands_;
  ImageLoader* pictures_;
  CategoriesFilter filter_;
  QSet<QString> collapsed_;

  PageFrame* frame_;
  QToolButton* refresh_;
  QPushButton* fromCatalogue_;
  QPushButton* add_;
  PageStates* states_;
  EmptyState* empty_;
  QPushButton* browse_;
  QLineEdit* search_;
  QAction* searchIcon_;
  ChoiceRow* sources_;
  QLabel* note_;
  EmptyState* noMatch_;
  QScrollArea* scroll_;
  RowList* rows_;
  Watch* watch_;
};

}  // namespace ivrelt
