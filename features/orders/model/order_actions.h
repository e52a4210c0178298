#pragma once
// The one place that changes an online order, and the status rules of its buttons. After every
// change the service's answer decides: the order is cached, its list row patched, and the
// screens that show it reloaded.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/models/orders_detail_decl.h"
#include "core/api/json.h"
#include "core/form/opening_key.h"
#include "core/money/decimal.h"

namespace ivrelt {

class AppDatabase;
class MobileStrings;

namespace api {
class AppClient;
}

// What follows a change outside the order's own answer; the orders area wires it to its
// providers (detail, parcels, counts, every loaded list, the dashboard).
class OrderRefresh {
 public:
  virtual ~OrderRefresh() = default;
  // The changed order's list row, for every loaded list to patch in place.
  virtual void publishRow(const api::AppOrderDetailDto& order) = 0;
  virtual void invalidateDetail(const QString& orderId) = 0;
  virtual void invalidateShipments(const QString& orderId) = 0;
  virtual void invalidateCounts() = 0;
  virtual void invalidateLists() = 0;
  virtual void invalidateHome() = 0;
};

// A typed amount with the key of the dialog opening it came from.
struct AmountEntry {
  Decimal amount;
  QString key;
  std::optional<QString> note;  // absent rather than empty
  // The order as stored, when the dialog made the write itself.
  std::optional<Json> record = std::nullopt;
};

namespace orders {
// A random UUID version 4: the key of one opening of a dialog that writes.
QString newIdempotencyKey();
}  // namespace orders

struct OrderActionsDeps {
  std::shared_ptr<api::AppClient> client;
  std::shared_ptr<AppDatabase> database;
  // The active shop at the moment of the write; none writes no cached copy.
  std::function<std::optional<QString>()> activeShop;
  std::shared_ptr<OrderRefresh> refresh;
};

// Stateless over its dependencies; every operation copies them into its own frame, so the
// object may go before the operation ends. Failures are ApiProblems.
class OrderActions {
 public:
  explicit OrderActions(OrderActionsDeps deps) : deps_(std::move(deps)) {}

  QCoro::Task<api::AppOrderDetailDto> move(QString orderId, QString status) const;
  // An empty or absent reason is not sent.
  QCoro::Task<api::AppOrderDetailDto> cancel(QString orderId, std::optional<QString> reason) const;
  // Sent with the entry's key, so a retry of one opening records once.
  QCoro::Task<api::AppOrderDetailDto> refund(QString orderId, AmountEntry entry) const;
  QCoro::Task<api::AppOrderDetailDto> payment(QString orderId, AmountEntry entry) const;
  // An empty text clears the note.
  QCoro::Task<api::AppOrderDetailDto> note(QString orderId, QString text) const;
  QCoro::Task<> fraudFeedback(QString orderId, bool isFraud) const;
  // The writes a dialog sends itself, byte for byte on every retry of one opening.
  static KeyedRequest cancelRequest(const QString& orderId, const std::optional<QString>& reason);
  static KeyedRequest refundRequest(const QString& orderId, const AmountEntry& entry);
  static KeyedRequest paymentRequest(const QString& orderId, const AmountEntry& entry);
  static KeyedRequest moveRequest(const QString& orderId, const QString& status);
  // An empty text clears the note.
  static KeyedRequest noteRequest(const QString& orderId, const QString& text);
  KeyedSend sender() const;
  // The order as the service has it now, for a write found already recorded.
  QCoro::Task<Json> fetchOrder(QString orderId) const;
  // The steps after a dialog's write: the stored order through `after`, or (when it could not
  // be read) the order and the lists loaded again.
  QCoro::Task<> settled(QString orderId, Json record) const;
  // After a change whose answer is not an order: the order (when given), every list, the
  // counts and the dashboard load again; nothing is cached.
  void refreshAll(const std::optional<QString>& orderId) const;
  // The steps after a write that answered with the order; a failing cache write is logged and
  // the rest still runs, since the change went through.
  static QCoro::Task<api::AppOrderDetailDto> after(OrderActionsDeps deps, api::AppOrderDetailDto order);

 private:
  OrderActionsDeps deps_;
};

// The "move to" button's text; a status without one (PENDING among them) is its own code.
QString moveLabel(const MobileStrings& strings, const QString& status);
// The first status that is not CANCELLED.
std::optional<QString> primaryMove(const QStringList& statuses);
// Without SHIPPED and DELIVERED while the courier's parcel is live: the courier sets those.
QStringList manualMoves(const QStringList& next, const std::optional<QString>& shipmentStatus);
// The order's next statuses as codes, in order; values the program does not know are dropped.
QStringList nextStatusCodes(const api::AppOrderDetailDto& order);

}  // namespace ivrelt
