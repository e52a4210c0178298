#pragma once
// The receive dialog's form: the lines still to come with what arrived of each, the serial
// numbers of tracked lines, the VAT on the supplier's invoice, and the one keyed write of the
// opening ("po-receive-" and the opening's stamp).
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/purchases.h"
#include "core/money/decimal.h"
#include "features/purchases/model/purchase_write.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

// What a write of a dialog came to: recorded (the dialog closes), or the problem to show.
struct DialogWriteResult {
  bool recorded = false;
  std::optional<ApiProblem> problem;
};
// Made outside the coroutines: g++ 12 mis-compiles braced aggregates inside one.
DialogWriteResult nothingWritten();
DialogWriteResult writeRecorded();
// The outcome of a failed attempt: a key the service recorded already counts as recorded.
DialogWriteResult writeFailed(PurchaseOutcome outcome, const ApiProblem& problem);

class ReceiveModel {
 public:
  ReceiveModel(api::PurchaseOrderDetailDto order, QString currency, const QString& stamp);

  const api::PurchaseOrderDetailDto& order() const { return order_; }
  const QString& currency() const { return currency_; }
  // The lines with units still to come, in the order's order.
  const std::vector<api::PurchaseItemDto>& items() const { return items_; }
  static int remaining(const api::PurchaseItemDto& item);

  QString quantityText(const QString& itemId) const { return quantity_.value(itemId); }
  void setQuantity(const QString& itemId, const QString& text);
  QString serialsText(const QString& itemId) const { return serials_.value(itemId); }
  void setSerials(const QString& itemId, const QString& text);
  const QString& vatText() const { return vat_; }
  void setVat(const QString& text) { vat_ = text; }

  // What counts as arrived: the typed whole number within 0 and what remains.
  int arrived(const QString& itemId) const;
  QStringList serialsOf(const QString& itemId) const;
  bool showsSerials(const api::PurchaseItemDto& item) const;
  QString serialsHint(const PosStrings& strings, const api::PurchaseItemDto& item) const;
  // Under the serial field: more serials than units, or one written twice; empty when neither.
  QString serialsError(const PosStrings& strings, const api::PurchaseItemDto& item) const;
  bool vatValid() const;
  Decimal amount() const;
  QString buttonText(const PosStrings& strings) const;
  bool canSubmit() const;

  api::ReceivePurchaseDto body() const;
  const QString& key() const { return write_.key(); }
  bool busy() const { return write_.busy(); }
  bool frozen() const { return write_.frozen(); }

  // Sends the delivery (the held one while an earlier outcome is unknown); a press while one
  // runs sends nothing and answers an empty result.
  QCoro::Task<DialogWriteResult> submit(std::shared_ptr<api::AppPosClient> client);

 private:
  bool serialsFit(const api::PurchaseItemDto& item) const;

  api::PurchaseOrderDetailDto order_;
  QString currency_;
  std::vector<api::PurchaseItemDto> items_;
  QHash<QString, QString> quantity_;
  QHash<QString, QString> serials_;
  QString vat_;
  PurchaseWrite<api::ReceivePurchaseDto> write_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ivrelt
