#pragma once
// The dialog that makes a product at the till for a code the shop does not know yet: name,
// prices, how many are on the shelf, or the details the gadget finder found. Modal; its result
// is the new product's sellable variant, or none when it was cancelled or dismissed. A press
// repeated after a failure sends the same idempotency key, so the product is made once. Its rows
// are bound to a draft: closing with typed fields asks once before they are dropped. One is built
// per window and kept, hidden, between uses; each opening starts it afresh under a new key.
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

class QuickProductDialog : public FormDialog {
  Q_OBJECT

 public:
  QuickProductDialog(QWidget* parent, ProviderContainer& container, QString registerId, QString code,
                     DialogAnswer* answer, std::shared_ptr<std::optional<api::CounterItemDto>> result);
  ~QuickProductDialog() override;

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
  void fitSoon();
  GadgetFinder* makeFinder();
  // The finder was typed in, searched or showed a result since it was made.
  bool finderUsed() const;

  ProviderContainer& container_;
  QuickProductCommands commands_;
  QString registerId_;
  QString code_;
  QPointer<DialogAnswer> answer_;
  bool answered_ = false;
  std::shared_ptr<std::optional<api::CounterItemDto>> result_;
  // What was typed, field by field; form_ reads it into the body and keeps the opening's key.
  FormDraft draft_;
  QuickProductForm form_;

  QWidget* content_;
  QScrollArea* scroll_;
  QVBoxLayout* column_;
  DialogHeader* header_;
  GadgetFinder* finder_;
  // The client the finder was made with.
  std::shared_ptr<api::AppPosClient> finderClient_;
  FormRow* name_;
  FormRow* price_;
  FormRow* cost_;
  FormRow* quantity_;
  DialogTail* tail_;
};

}  // namespace ivrelt
