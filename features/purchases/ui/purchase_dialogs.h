/*
 * Declares the dialogs, the coroutines that open them and the set of fields they share for one
 * line. A caller awaits a show function and goes on when the dialog is gone. The receive and
 * return dialogs also keep a draft of what was typed, which guards against closing by accident.
 * Widget pointers without a default are set in the constructors before the first render, so a new
 * one has to be created there too.
 */
#pragma once
// The dialogs of a purchase order's page: receiving a delivery, reviewing selling prices after
// it, and returning goods to the supplier. Each draws its model (features/purchases/model) and
// forwards what is typed; the writes are the models'.
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/form/form_draft.h"
#include "core/state/provider_container.h"
#include "core/ui/form_dialog.h"
#include "features/purchases/model/price_review_model.h"
#include "features/purchases/model/purchase_commands.h"
#include "features/purchases/model/receive_model.h"
#include "features/purchases/model/return_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ivrelt {

class DialogHeader;
class DialogTail;
class PageStates;

// The page's launchers over the active shop's client, read when a dialog opens.
PurchaseLaunchers purchaseDialogLaunchers(ProviderContainer& container);

// True when a delivery was recorded; closing it any other way is false.
QCoro::Task<bool> showReceiveDelivery(QWidget* over, std::shared_ptr<api::AppPosClient> client,
                                      api::PurchaseOrderDetailDto order, QString currency);
// Has no answer: it ends when the dialog is gone, whether prices were saved or kept.
QCoro::Task<> showPriceReview(QWidget* over, std::shared_ptr<api::AppPosClient> client, QString orderId,
                              QString currency);
// True when goods went back.
QCoro::Task<bool> showPurchaseReturn(QWidget* over, std::shared_ptr<api::AppPosClient> client,
                                     api::PurchaseOrderDetailDto order, QString currency);

// The fields of one line of the receive or return dialog.
struct PurchaseLineFields {
  // The id of the order's item, by which line() finds this entry.
  QString id;
  QLabel* name = nullptr;
  QLabel* sub = nullptr;
  QLabel* quantityLabel = nullptr;
  QLineEdit* quantity = nullptr;
  // Parent of the four serial widgets below, so one call shows or hides them together.
  QWidget* serialPart = nullptr;
  QLabel* serialLabel = nullptr;
  QPlainTextEdit* serials = nullptr;
  QLabel* serialHint = nullptr;
  QLabel* serialError = nullptr;
};

class ReceiveDialog : public FormDialog {
  Q_OBJECT

 public:
  ReceiveDialog(std::shared_ptr<api::AppPosClient> client, api::PurchaseOrderDetailDto order, QString currency,
                QWidget* parent = nullptr);

  const ReceiveModel& model() const { return model_; }
  const PurchaseLineFields* line(const QString& itemId) const;
  QLineEdit* vatField() const { return vat_; }
  QLabel* vatError() const { return vatError_; }
  DialogTail* tail() const { return tail_; }
  // Sends the delivery and accepts the dialog when a record comes back; otherwise the dialog stays
  // open.
  QCoro::Task<> submit();

 protected:
  void render() override;

 private:
  void noteTyped();

  std::shared_ptr<api::AppPosClient> client_;
  ReceiveModel model_;
  // Holds only what differs from the dialog as it opened. guardClose keeps its address, so it has
  // to live in the dialog.
  FormDraft typed_;
  // In the order of the model's items; render pairs them by index.
  std::vector<PurchaseLineFields> lines_;
  DialogHeader* header_;
  QLabel* vatLabel_;
  QLineEdit* vat_;
  QLabel* vatHint_;
  QLabel* vatError_;
  DialogTail* tail_;
};

class PriceReviewDialog : public FormDialog {
  Q_OBJECT

 public:
  PriceReviewDialog(std::shared_ptr<api::AppPosClient> client, QString orderId, QString currency,
                    QWidget* parent = nullptr);

  const PriceReviewModel& model() const { return model_; }
  PageStates* states() const { return states_; }
  QCheckBox* tick(const QString& variantId) const;
  QLineEdit* priceField(const QString& variantId) const;
  DialogTail* tail() const { return tail_; }
  // Started by the constructor and again by a retry.
  QCoro::Task<> load();
  QCoro::Task<> save();

 protected:
  void render() override;

 private:
  struct Row {
    QString variantId;
    QCheckBox* tick = nullptr;
    QLabel* title = nullptr;
    QLabel* cost = nullptr;
    QLabel* priceLabel = nullptr;
    QLabel* symbol = nullptr;
    QLineEdit* price = nullptr;
  };
  void makeRows();

  std::shared_ptr<api::AppPosClient> client_;
  PriceReviewModel model_;
  // Set by a save that failed and cleared when the next one starts.
  std::optional<ApiProblem> problem_;
  // Empty until a review has loaded, then one row for each of its lines in the same order.
  std::vector<Row> rows_;
  DialogHeader* header_;
  PageStates* states_;
  QWidget* list_;
  QLabel* hint_;
  DialogTail* tail_;
};

class PurchaseReturnDialog : public FormDialog {
  Q_OBJECT

 public:
  PurchaseReturnDialog(std::shared_ptr<api::AppPosClient> client, api::PurchaseOrderDetailDto order, QString currency,
                       QWidget* parent = nullptr);

  const ReturnModel& model() const { return model_; }
  const PurchaseLineFields* line(const QString& itemId) const;
  DialogTail* tail() const { return tail_; }
  QCoro::Task<> submit();

 protected:
  void render() override;

 private:
  // Rebuilds the whole typed object from the model on each edit, then redraws.
  void noteTyped();

  std::shared_ptr<api::AppPosClient> client_;
  ReturnModel model_;
  FormDraft typed_;
  // Paired by index with the model's lines().
  std::vector<PurchaseLineFields> lines_;
  DialogHeader* header_;
  DialogTail* tail_;
};

}  // namespace ivrelt
