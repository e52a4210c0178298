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
  // The key of this opening's delivery, sent with every attempt.
  const QString& key() const { return key_; }
  bool busy() const { return sending_; }
  // The inputs may not change what goes out: an attempt runs, or its outcome is unknown.
  bool frozen() const { return sending_ || held_; }
  // Told by the dialog that sends the delivery.
  void setSending(bool sending) { sending_ = sending; }
  void setHeld(bool held) { held_ = held; }

 private:
  bool serialsFit(const api::PurchaseItemDto& item) const;

  api::PurchaseOrderDetailDto order_;
  QString currency_;
  std::vector<api::PurchaseItemDto> items_;
  QHash<QString, QString> quantity_;
  QHash<QString, QString> serials_;
  QString vat_;
  QString key_;
  bool sending_ = false;
  bool held_ = false;
};

}  // namespace ivrelt
