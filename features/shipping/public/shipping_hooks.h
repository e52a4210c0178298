#pragma once
// What the parcel screens borrow from the orders area, which depends on this one: the questions
// before a parcel is cancelled or sent back, and the refresh of an order whose parcel changed.
// The orders area sets them when it registers; a test sets its own.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/ui/form_dialog.h"

class QWidget;

namespace ivrelt {

class ProviderContainer;

struct ParcelCancelQuestion {
  QString title;
  QString body;
  QString reasonLabel;
  QString keepLabel;
  bool requireReason = true;
  // The write the confirm sends itself, from the trimmed reason, staying open until it is known
  // to be stored; none: the question only asks.
  std::function<KeyedRequest(const QString& reason)> request = {};
  KeyedWrite write = {};
  // Given the stored record before the question closes.
  std::function<void(const Json& record)> stored = {};
};

struct ShippingHooks {
  // The trimmed reason when confirmed; none when kept or dismissed.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* screen, ParcelCancelQuestion question)> askCancel;
  // The trimmed note (possibly empty) when confirmed.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* screen, QString body, QString title)> askNote;
  // The note dialog that sends the write made from its note itself and stays open until it is
  // known to be stored: the stored record, none when dismissed.
  std::function<QCoro::Task<std::optional<Json>>(QWidget* screen, QString body, QString title,
                                                 std::function<KeyedRequest(const QString& note)> request,
                                                 KeyedWrite write)>
      writeNote = {};
  // Marks the order's detail, parcels, lists and counts stale.
  std::function<void(ProviderContainer& container, const QString& orderId)> orderChanged = {};
};

void setShippingHooks(ShippingHooks hooks);
const ShippingHooks& shippingHooks();

}  // namespace ivrelt
