#pragma once
// The till of the active shop: the bill, held bills, favourites, register and catalogue, the
// panels, and the queue of sales made while the service cannot be reached. Every change of the
// bill is stored at once in the till entries, so a restart (or a crash) brings the till back.
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/db/records.h"
#include "core/money/decimal.h"
#include "core/sse/scheduler.h"
#include "core/state/provider_container.h"
#include "features/pos/public/pos_context.h"
#include "features/till/model/catalogue_entry.h"
#include "features/till/model/catalogue_refresher.h"
#include "features/till/model/offline_queue.h"
#include "features/till/model/reachability_probe.h"
#include "features/till/model/till_state.h"

namespace ivrelt {

class AppDatabase;
class ApiProblem;

// The till's timers run on this; tests put a hand-driven one in its place.
extern const Provider<std::shared_ptr<Scheduler>> tillSchedulerProvider;

// The hook the payments and the replay pass their named points to.
extern const Provider<TillTrace> tillTraceProvider;

// The till entries' keys.
namespace till_keys {
inline const QString current = QStringLiteral("current");
inline const QString parked = QStringLiteral("parked");
inline const QString favourites = QStringLiteral("favourites");
inline const QString registerId = QStringLiteral("register");
inline const QString productView = QStringLiteral("productView");
// The key of the bill's payment once submitted, and its result once done.
inline const QString payment = QStringLiteral("payment");
// A payment as it first went out, under its key: the exact request every later attempt sends.
inline QString sent(const QString& key) { return QStringLiteral("sent:") + key; }
inline QString catalogue(const QString& id) { return QStringLiteral("catalogue:") + id; }
}  // namespace till_keys

inline constexpr int kMaxParked = 20;
inline constexpr int kMaxFavourites = 30;
inline constexpr std::chrono::seconds kProbeEvery{15};
inline constexpr std::chrono::seconds kCatalogueEvery{600};

// The rule for adding items to an earlier sale; `now` is the current time.
bool canAddToSale(bool manager, const QDateTime& placedAt, const QString& status, const QString& refundedTotal,
                  const QDateTime& now = QDateTime::currentDateTimeUtc());

class TillController : public Notifier<TillState> {
 public:
  TillState build() override;

  // ---- the bill ----
  // While the pay panel is open, and while a payment of the bill went out without a known
  // outcome, the bill is what is being paid: it is not changed (each command below then returns
  // false and changes nothing). Such a payment is paid again as it went out, or set aside.
  bool billFrozen() const;
  bool add(const api::CounterItemDto& item);
  bool putLine(const CartLine& line);
  bool setQuantity(const QString& variantId, int quantity);
  bool removeLine(const QString& variantId) { return setQuantity(variantId, 0); }
  // A bill whose payment went out without a known outcome is not thrown away: it goes to the
  // held bills with its key, so that paying it again cannot make the sale twice. Refused while
  // the pay panel is open.
  bool clearBill();
  bool setBillDiscount(const std::optional<CartDiscount>& discount);
  bool setBillDate(const std::optional<QString>& day);
  bool dropQuotation();
  // The customer is no part of the price: it may change on the pay panel until a payment of
  // the bill went out.
  bool newCustomer(const NewCustomer& customer);
  bool pickCustomer(const api::CounterCustomerDto& customer);
  bool clearCustomer();

  // ---- held bills ----
  // A held bill takes the key of its payment along, and a resumed one pays under it again.
  // False (and nothing changes) for a bill without lines, and while the pay panel is open.
  // `stored` hears, once the device's copy of the held bills was written or failed, whether it
  // was written; the bill is held in memory either way.
  bool park(const std::function<QString(std::int64_t units)>& label, std::function<void(bool stored)> stored = {});
  // Refused (false) while the pay panel is open (the bill being paid stays), and while an
  // exchange or an addition is open, unless `held` is a bill of that same draft.
  bool resume(const ParkedCart& held, const QString& swappedLabel);
  void dropParked(const ParkedCart& held);

  // ---- panels and drafts ----
  // Only from the bill panel, for a bill with lines within the cashier's discount cap.
  void goPay();
  void backToBill();
  void newSale();
  void completed(const DoneInfo& done);
  // Both take the till back to the bill panel with a new bill; a bill with lines goes to the
  // held bills first. Refused (false) while the bill is frozen.
  bool sellQuotation(const api::QuotationDto& quotation, const std::optional<api::CounterCustomerDto>& customer);
  // False while an addition to an earlier sale is open (one bill cannot be both), and while the
  // bill is frozen.
  bool startExchange(const ExchangeDraft& draft);
  bool cancelExchange();
  // Whether the till took the sale to add to; fails with the fetch's ApiProblem. An answer that
  // comes once the till moved on (another done panel, bill or draft) starts nothing.
  enum class AddToOutcome { started, notAllowed, billFrozen, movedOn };
  QCoro::Task<AddToOutcome> openAddTo(QString orderId);
  bool startAddTo(const AddToDraft& draft);
  bool cancelAddTo();

  // ---- favourites, register, view, catalogue ----
  void pinGroup(const QList<api::CounterItemDto>& group);
  // Refused (false) while a payment's request is out: its answer belongs to this register.
  bool setRegister(const std::optional<QString>& registerId);
  void setListView(bool list);
  // Never fails with an ApiProblem.
  QCoro::Task<> refreshCatalogue() { return catalogue_->refresh(); }
  const CatalogueRefresher& catalogueRefresher() const { return *catalogue_; }

  // ---- the payment's key ----
  // Stores `key` with the bill before the first attempt goes out, and waits until it is stored.
  QCoro::Task<> beginPayment(QString key);
  // The service refused the payment under `key`: nothing was recorded, so the bill may change
  // again and its next payment takes a new key.
  void paymentRefused(const QString& key);
  // A payment's request is out (from this till): counted while the returned handle lives, here
  // and over the whole run.
  [[nodiscard]] std::shared_ptr<void> sending();
  bool isSending() const { return *sending_ > 0; }
  // Kept alive across a payment's waits by whoever pays from this till.
  std::shared_ptr<TillController> keep() { return std::static_pointer_cast<TillController>(shared_from_this()); }

  // For a payment whose till was rebuilt meanwhile (a switch of shop): its outcome goes to the
  // entries of the shop it belongs to, never to the till that took over. A result marks the
  // stored payment done, so its bill does not come back to be paid again; none (a refusal)
  // forgets it, so the bill comes back as it was, free to change.
  static QCoro::Task<> settleElsewhere(std::shared_ptr<AppDatabase> db, QString tenantId, QString key,
                                       std::optional<DoneInfo> done);

  // ---- reachability and the queue of sales made offline ----
  void markOffline();
  void markOnline();
  // The queue of this till's shop; a pass through the till is a pass of its queue.
  OfflineQueue& queue() const { return *queue_; }
  QCoro::Task<SyncResult> sync() { return queue_->sync(); }
  bool syncRunning() const { return queue_ && queue_->running(); }

 private:
  friend class CatalogueRefresher;
  friend class ReachabilityProbe;
  struct Repeat {
    Scheduler::TimerId id = 0;
    bool active = false;
  };

  const PosContext* context() const;
  std::shared_ptr<AppDatabase> database() const;
  void trace(const char* point) const;
  void write(const QString& key, const std::optional<QString>& text) const;
  void setCart(const CartState& cart, TillState::Changes more = {});
  void writeParked(const QList<ParkedCart>& parked, std::function<void(bool stored)> stored = {}) const;
  void dropPayment(TillState::Changes& changes) const;
  // The bill's key when a payment of it started, else none.
  std::optional<QString> billPayKey() const;
  ParkedCart holdNow(const CartState& cart, const QString& label, const std::optional<QString>& payKey) const;
  // Before the bill is replaced: a bill with a started payment goes to the held bills with its
  // key (into more.parked, written).
  void setAsideUnconfirmed(TillState::Changes& more);
  // Before the bill is replaced by another: a bill with lines goes to the held bills, with its
  // drafts (into more.parked, written).
  void holdBeforeReplacing(TillState::Changes& more);
  // Replaces the bill and the key of its payment together.
  void setBillAndKey(const CartState& cart, const std::optional<QString>& key, TillState::Changes more);

  QCoro::Task<> restore();
  void startTimers();
  void startRepeat(Repeat& repeat, std::chrono::milliseconds period, std::function<void()> tick);
  void arm(Repeat& repeat, std::chrono::milliseconds period, std::function<void()> tick);
  void stopRepeat(Repeat& repeat);

  std::shared_ptr<Scheduler> scheduler_;
  TillTrace trace_;
  std::unique_ptr<CatalogueRefresher> catalogue_;
  std::unique_ptr<ReachabilityProbe> probe_;
  class QueueLink;
  std::shared_ptr<QueueLink> queueLink_;
  std::shared_ptr<OfflineQueue> queue_;
  std::shared_ptr<int> sending_ = std::make_shared<int>(0);
};

extern const NotifierProvider<TillController> tillProvider;

}  // namespace ivrelt
