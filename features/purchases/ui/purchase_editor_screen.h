/*
 * Declares the editor page as one widget that holds its model, its feedback and the pointers to
 * the parts it shows. Access and the rest of the state are followed by two separate watches, with
 * a separate method for each. The accessors return the stored pointers, so a caller works on the
 * live widgets of the page and not on copies.
 */
#pragma once
// The purchase order editor's page: a new order (optionally to a preselected supplier) or the
// changes of a draft. Without "purchases.manage" it shows the forbidden state and asks the
// service nothing.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/ui/live.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

// These types appear below just as pointers, references or shared_ptr, so a declaration is enough
// here. Code that calls something through an accessor must include the full header of that type
// itself.
class BusyButton;
class Callout;
class EmptyState;
class Feedback;
class Invalidator;
class PageStates;
class Panel;
class ProviderContainer;
class PurchaseEditorModel;
class RowList;
class SfHeading;
class Watch;

class PurchaseEditorScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  // The two optional strings have the same type, so swapped arguments still compile: the draft's
  // id comes first, the supplier second.
  PurchaseEditorScreen(ProviderContainer& container, std::optional<QString> draftId, std::optional<QString> supplier,
                       std::function<void(const QString&)> open, QWidget* parent = nullptr);
  ~PurchaseEditorScreen() override;

  PurchaseEditorModel* model() const { return model_; }
  EmptyState* forbidden() const { return forbidden_; }
  QWidget* shownPart() const;
  QComboBox* supplierBox() const { return supplier_; }
  QComboBox* locationBox() const { return location_; }
  QPushButton* expectedButton() const { return expected_; }
  QToolButton* clearExpectedButton() const { return clearExpected_; }
  QLineEdit* noteField() const { return note_; }
  QLineEdit* searchField() const { return search_; }
  RowList* resultRows() const { return results_; }
  RowList* lineRows() const { return lines_; }
  Callout* noSuppliers() const { return noSuppliers_; }
  QPushButton* addSupplierButton() const { return addSupplier_; }
  QLabel* totalLine() const { return total_; }
  BusyButton* draftButton() const { return saveDraft_; }
  BusyButton* placeButton() const { return place_; }

 protected:
  void render() override;

 private:
  void followAccess();
  void follow();
  void refresh();
  // A member coroutine keeps the pointer to the screen but does not keep the screen alive, so code
  // after a suspension must not touch members once the screen is destroyed.
  QCoro::Task<> addSupplier();
  QCoro::Task<> pickExpected();

  // Held by reference: the container must outlive the screen.
  ProviderContainer& container_;
  std::shared_ptr<Feedback> feedback_;
  std::shared_ptr<Invalidator> invalidator_;
  // Members are initialised in the order declared here, so the container, feedback and invalidator
  // are ready before the model. The raw pointers have no default value and must be set before
  // anything reads them.
  PurchaseEditorModel* model_;
  // Has three states: empty, false and true. Empty is the starting value, so a first answer of
  // false still differs from what is stored.
  std::optional<bool> allowed_;
  QStackedWidget* stack_;
  EmptyState* forbidden_;
  PageStates* states_;
  QWidget* form_;
  SfHeading* heading_;
  Panel* orderPanel_;
  Panel* itemsPanel_;
  QLabel* supplierLabel_;
  QComboBox* supplier_;
  QLabel* locationLabel_;
  QComboBox* location_;
  QLabel* expectedLabel_;
  QPushButton* expected_;
  QToolButton* clearExpected_;
  QLabel* noteLabel_;
  QLineEdit* note_;
  Callout* noSuppliers_;
  QPushButton* addSupplier_;
  QLabel* itemsHint_;
  QLineEdit* search_;
  QAction* searchIcon_;
  RowList* results_;
  RowList* lines_;
  EmptyState* noItems_;
  QWidget* divider_;
  QLabel* total_;
  BusyButton* saveDraft_;
  BusyButton* place_;
  Watch* accessWatch_;
  Watch* watch_;
};

}  // namespace ivrelt
