#pragma once
// The dialog that makes a product at the till for a code the shop does not know yet: name,
// prices, how many are on the shelf, or the details the gadget finder found. Modal; its result
// is the new product's sellable variant, or none when it was cancelled or dismissed. A press
// repeated after a failure sends the same idempotency key, so the product is made once. Its rows
// are bound to a draft: closing with typed fields asks once before they are dropped. One is built
// per window and kept, hidden, between uses; each opening starts it afresh under a new key. The
// till builds it ahead of the first unknown code, a part a turn, once its screen has shown.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/form/form_draft.h"
#include "core/state/provider_container.h"
#include "core/ui/form_dialog.h"
#include "features/sell/model/quick_product_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ivrelt {

class BusyButton;
class DialogAnswer;
class DialogHeader;
class FormRow;
class GadgetFinder;

QCoro::Task<std::optional<api::CounterItemDto>> showQuickProduct(QWidget* context, ProviderContainer& container,
                                                                 QString registerId, QString code);
// Builds the window's kept dialog ahead of its first opening while `context` stands: after a
// pause, a part a turn (its sections, then their polish and layout while hidden), so that no turn
// holds the window for long and the first unknown code only shows it. An opening before it is
// whole builds the rest at once. Nothing when the window has one.
void prepareQuickProduct(QWidget* context, ProviderContainer& container);

class QuickProductDialog : public FormDialog {
  Q_OBJECT

 public:
  QuickProductDialog(QWidget* parent, ProviderContainer& container, QString registerId, QString code,
                     DialogAnswer* answer, std::shared_ptr<std::optional<api::CounterItemDto>> result);
  // Made ahead of any opening with nothing built yet: buildStep() builds it.
  struct Ahead {};
  QuickProductDialog(QWidget* parent, ProviderContainer& container, Ahead);
  ~QuickProductDialog() override;

  // Builds the next part of a dialog made ahead, then readies the whole one for its first show;
  // false when nothing is left to do (or it is open: its show did the rest).
  bool buildStep();
  // The parts not built yet, at once: before the first opening of a dialog made ahead.
  void buildRest();
  // Made ahead and readied for its show: built, polished and laid out.
  bool readied() const;

  // The next opening, for another code: every field, the finder, the problem line and the key
  // start afresh, and the answer goes to `answer` alone.
  void reopen(QString registerId, QString code, DialogAnswer* answer,
              std::shared_ptr<std::optional<api::CounterItemDto>> result);
  ProviderContainer& container() const { return container_; }

  const QuickProductForm& form() const { return form_; }
  const FormDraft& draft() const { return draft_; }
  GadgetFinder* finder() const { return finder_; }
  QLineEdit* nameField() const;
  QLineEdit* priceField() const;
  QLineEdit* costField() const;
  QLineEdit* quantityField() const;
  BusyButton* saveButton() const;
  QPushButton* cancelButton() const;
  // The problem line as shown; empty when none.
  QString problemText() const;

 protected:
  void render() override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> save();
  void chooseGadget(std::optional<GadgetChoice> choice);
  void refresh();
  void finish();
  // The height of the content and the buttons, within the screen.
  void fit();
  // The tallest it grows to on its screen.
  int heightLimit() const;
  void fitSoon();
  GadgetFinder* makeFinder();
  // The finder was typed in, searched or showed a result since it was made.
  bool finderUsed() const;
  void buildFrame();
  void buildRows();
  void buildQuantity();
  void buildTail();

  ProviderContainer& container_;
  // How far the dialog is built: its parts, then the polish and layout ahead of its first show.
  int built_ = 0;
  QuickProductCommands commands_;
  QString registerId_;
  QString code_;
  QPointer<DialogAnswer> answer_;
  bool answered_ = false;
  std::shared_ptr<std::optional<api::CounterItemDto>> result_;
  // What was typed, field by field; form_ reads it into the body and keeps the opening's key.
  FormDraft draft_;
  QuickProductForm form_;

  QWidget* content_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  DialogHeader* header_ = nullptr;
  GadgetFinder* finder_ = nullptr;
  // The client the finder was made with.
  std::shared_ptr<api::AppPosClient> finderClient_;
  FormRow* name_ = nullptr;
  FormRow* price_ = nullptr;
  FormRow* cost_ = nullptr;
  FormRow* quantity_ = nullptr;
  DialogTail* tail_ = nullptr;
};

}  // namespace ivrelt
