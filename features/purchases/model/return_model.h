#pragma once
// The return dialog's form: the lines with received units that can go back, how many of each go
// and by which serial numbers, and the one keyed write of the opening ("po-return-" and the
// opening's stamp).
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/purchases.h"
#include "features/purchases/model/purchase_write.h"
#include "features/purchases/model/receive_model.h"
#include "l10n/strings.h"

namespace ivrelt {

class ReturnModel {
 public:
  ReturnModel(api::PurchaseOrderDetailDto order, QString currency, const QString& stamp);

  const api::PurchaseOrderDetailDto& order() const { return order_; }
  const QString& currency() const { return currency_; }
  const std::vector<api::PurchaseItemDto>& lines() const { return lines_; }
  static int returnable(const api::PurchaseItemDto& item);

  QString quantityText(const QString& itemId) const { return quantity_.value(itemId); }
  void setQuantity(const QString& itemId, const QString& text);
  // Kept while the field is hidden, so the numbers come back with the quantity.
  QString serialsText(const QString& itemId) const { return serials_.value(itemId); }
  void setSerials(const QString& itemId, const QString& text);

  int chosen(const QString& itemId) const;
  QStringList codes(const QString& itemId) const;
  bool showsSerials(const api::PurchaseItemDto& item) const;
  // Only a serial written twice is told; a count that does not match just keeps the button off.
  QString serialsError(const PosStrings& strings, const api::PurchaseItemDto& item) const;
  bool canSubmit() const;

  api::PurchaseReturnInputDto body() const;
  // The key of this opening's return, sent with every attempt.
  const QString& key() const { return key_; }
  bool busy() const { return sending_; }
  // The inputs may not change what goes out: an attempt runs, or its outcome is unknown.
  bool frozen() const { return sending_ || held_; }
  // Told by the dialog that sends the return.
  void setSending(bool sending) { sending_ = sending; }
  void setHeld(bool held) { held_ = held; }
  // The service's record once the return is recorded.
  const std::optional<api::PurchaseReturnDto>& record() const { return record_; }
  void setRecord(std::optional<api::PurchaseReturnDto> record) { record_ = std::move(record); }
  // "RT-0001: ৳230.00 back to the supplier."
  QString doneText(const PosStrings& strings) const;

 private:
  api::PurchaseOrderDetailDto order_;
  QString currency_;
  std::vector<api::PurchaseItemDto> lines_;
  QHash<QString, QString> quantity_;
  QHash<QString, QString> serials_;
  QString key_;
  bool sending_ = false;
  bool held_ = false;
  std::optional<api::PurchaseReturnDto> record_;
};

}  // namespace ivrelt
