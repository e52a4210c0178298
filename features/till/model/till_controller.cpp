#include "features/till/model/till_controller.h"

#include <QTimeZone>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "app/settings/device_settings.h"
#include "core/api/json_text.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/payments_in_flight.h"
#include "core/providers.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/bill_panel_model.h"

namespace ivrelt {

namespace {

QString dumpJson(const Json& j) { return QString::fromStdString(j.dump()); }

// A failed write of a till entry is not the cashier's concern: the state in memory stays.
QCoro::Task<> writeEntryQuietly(std::shared_ptr<AppDatabase> db, QString tenant, QString key,
                                std::optional<QString> text) {
  try {
    co_await db->tillWrite(tenant, key, text);
  } catch (...) {
  }
}

// A refused payment is forgotten entry first, then the request stored under its key: a crash in
// between leaves a request that no payment names, never a payment whose request is gone (its
// next attempt would send a new body under the refused key).
QCoro::Task<> forgetRefusedQuietly(std::shared_ptr<AppDatabase> db, QString tenant, QString key, bool entry,
                                   TillTrace trace) {
  try {
    if (entry) co_await db->tillWrite(tenant, till_keys::payment, std::nullopt);
    if (trace) trace("refused:forgotten");
    co_await db->tillWrite(tenant, till_keys::sent(key), std::nullopt);
  } catch (...) {
  }
}

QCoro::Task<> writeRenderedQuietly(std::shared_ptr<AppDatabase> db, QString tenant, QString key,
                                   std::function<std::optional<QString>()> render) {
  try {
    co_await db->tillWriteRendered(tenant, key, std::move(render));
  } catch (...) {
  }
}

bool keepsBill(const CartState& cart) {
  return !cart.lines.isEmpty() || cart.customer.has_value() || cart.newCustomer.has_value();
}

CartState readCart(const std::optional<CachedJson>& entry) {
  if (!entry) return {};
  const auto json = parseJson(entry->json);
  if (!json || !json->is_object()) return {};
  try {
    return CartState::fromJson(*json);
  } catch (...) {
    return {};
  }
}

QList<ParkedCart> readParked(const std::optional<CachedJson>& entry) {
  if (!entry) return {};
  const auto json = parseJson(entry->json);
  if (!json || !json->is_array()) return {};
  QList<ParkedCart> out;
  try {
    for (const Json& item : *json) out.push_back(ParkedCart::fromJson(item));
  } catch (...) {
    return {};
  }
  return out;
}

std::optional<QList<api::CounterItemDto>> readItems(const std::optional<CachedJson>& entry) {
  if (!entry) return std::nullopt;
  // An entry that cannot be read as a whole reads as no items.
  const std::optional<CatalogueStore> items = decodeCatalogue(entry->json);
  return items ? items->toList() : QList<api::CounterItemDto>{};
}

// Keeps at most kMaxParked, dropping the oldest first; a bill holding the key of a payment whose
// outcome is unknown goes last, so that its key is not lost while plain bills can go.
void trimHeld(QList<ParkedCart>& parked) {
  while (parked.size() > kMaxParked) {
    qsizetype drop = parked.size() - 1;
    while (drop >= 0 && parked[drop].payKey) --drop;
    parked.removeAt(drop >= 0 ? drop : parked.size() - 1);
  }
}

QString parkedText(const QList<ParkedCart>& parked) {
  Json j = Json::array();
  for (const auto& p : parked) j.push_back(p.toJson());
  return dumpJson(j);
}

// The held bills' text is made on the database's thread, in the order of the writes: twenty long
// bills need not hold up the screen. `stored` hears the outcome.
QCoro::Task<> writeParkedText(std::shared_ptr<AppDatabase> db, QString tenant, QList<ParkedCart> parked,
                              std::function<void(bool stored)> stored) {
  std::function<std::optional<QString>()> render = [parked = std::move(parked)] {
    return std::optional<QString>(parkedText(parked));
  };
  bool written = true;
  try {
    co_await db->tillWriteRendered(tenant, till_keys::parked, std::move(render));
  } catch (...) {
    written = false;
  }
  if (stored) stored(written);
}

std::optional<QString> chooseRegister(const PosContext& context, const std::optional<QString>& stored) {
  const auto active = context.activeRegisters();
  if (stored) {
    for (const auto& r : active)
      if (r.id == *stored) return r.id;
  }
  for (const auto& r : active)
    if (r.openSession) return r.id;
  if (!active.empty()) return active.front().id;
  return std::nullopt;
}

// What the restore found of a payment that was under way or done when the till last stopped.
struct StoredPayment {
  QString key;
  bool done = false;
  std::optional<DoneInfo> info;
  // What was being paid when it was not a plain sale.
  std::optional<ExchangeDraft> exchange;
  std::optional<AddToDraft> addTo;
};

std::optional<StoredPayment> readPayment(const std::optional<CachedJson>& entry) {
  if (!entry) return std::nullopt;
  const auto json = parseJson(entry->json);
  if (!json || !json->is_object() || !json->contains("key") || !(*json)["key"].is_string()) return std::nullopt;
  StoredPayment out;
  out.key = QString::fromStdString((*json)["key"].get<std::string>());
  out.done = json->value("state", std::string()) == "done";
  try {
    if (const auto it = json->find("exchange"); it != json->end() && it->is_object())
      out.exchange = ExchangeDraft::fromJson(*it);
    if (const auto it = json->find("addTo"); it != json->end() && it->is_object())
      out.addTo = AddToDraft::fromJson(*it);
  } catch (...) {
    // An unreadable draft is left out; the key is kept all the same.
  }
  if (out.done) {
    try {
      out.info = DoneInfo::fromJson(json->value("done", Json()));
    } catch (...) {
      return std::nullopt;
    }
  }
  return out;
}

QString paymentText(const QString& key, const std::optional<DoneInfo>& done,
                    const std::optional<ExchangeDraft>& exchange = std::nullopt,
                    const std::optional<AddToDraft>& addTo = std::nullopt) {
  Json j = Json::object();
  j["key"] = key.toStdString();
  j["state"] = done ? "done" : "paying";
  j["done"] = done ? done->toJson() : Json(nullptr);
  if (exchange) j["exchange"] = exchange->toJson();
  if (addTo) j["addTo"] = addTo->toJson();
  return dumpJson(j);
}

// A field as it will be after a change: left out keeps it, null clears it.
template <class T>
std::optional<T> afterChange(const std::optional<T>& now, const api::Tristate<T>& change) {
  if (change.isAbsent()) return now;
  return change.hasValue() ? std::optional<T>(*change) : std::nullopt;
}

DoneInfo queuedResult(const QueuedSale& row) {
  DoneInfo info;
  info.kind = DoneKind::queued;
  info.total = row.total;
  info.change = QStringLiteral("0.00");
  info.due = QStringLiteral("0");
  return info;
}

TillState startState(const PosContext& context) {
  TillState s;
  s.tenantId = context.tenantId;
  s.online = !context.snapshotAt.has_value();
  return s;
}

// The restore's outcome as one change of the state (built here: aggregates are not built inside
// coroutines).
TillState::Changes restoredChanges(std::optional<QString> registerId, CartState cart, QList<ParkedCart> parked,
                                   QList<api::CounterItemDto> favourites, bool listView,
                                   const std::optional<StoredPayment>& payment, const std::optional<QueuedSale>& row) {
  TillState::Changes c;
  c.registerId = replaceWith(registerId);
  // A crash while a bill went from the held bills to the till (or back) can leave it in both
  // places under one key. The payment restored here is that sale: a held copy paid later would
  // send another body under a key the service already has.
  if (payment && (payment->done || row || !cart.lines.isEmpty()))
    parked.removeIf([&payment](const ParkedCart& p) { return p.payKey == payment->key; });
  c.parked = std::move(parked);
  c.favourites = std::move(favourites);
  c.restored = true;
  c.listView = listView;
  if (payment && payment->done) {
    c.cart = CartState{};
    c.panel = TillPanel::done;
    c.done = *payment->info;
    c.payKey = payment->key;
  } else if (payment && row) {
    c.cart = CartState{};
    c.panel = TillPanel::done;
    c.done = queuedResult(*row);
    c.payKey = payment->key;
  } else if (payment && !cart.lines.isEmpty()) {
    c.cart = std::move(cart);
    c.payKey = payment->key;
    if (payment->exchange) c.exchange = *payment->exchange;
    if (payment->addTo) c.addTo = *payment->addTo;
  } else {
    c.cart = std::move(cart);
  }
  return c;
}

int soldQuantityOf(const CartLine& line) { return std::max(0, line.quantity); }

}  // namespace

bool canAddToSale(bool manager, const QDateTime& placedAt, const QString& status, const QString& refundedTotal,
                  const QDateTime& now) {
  if (status != QStringLiteral("DELIVERED")) return false;
  const Decimal refunded = Decimal::parse(refundedTotal).value_or(Decimal());
  if (refunded > Decimal()) return false;
  if (manager) return true;
  const auto shopDay = [](const QDateTime& t) { return t.toUTC().addSecs(21600).date(); };
  return shopDay(placedAt) == shopDay(now);
}

const Provider<std::shared_ptr<Scheduler>> tillSchedulerProvider{
    "tillSchedulerProvider", [](Ref&) -> std::shared_ptr<Scheduler> { return std::make_shared<QtScheduler>(); }};

const Provider<TillTrace> tillTraceProvider{"tillTraceProvider", [](Ref&) { return TillTrace{}; }};

const NotifierProvider<TillController> tillProvider{"tillProvider"};

// The till as its queue sees it; the queue outlives it only to end a pass it had started.
class TillController::QueueLink final : public OfflineQueue::Till {
 public:
  explicit QueueLink(TillController& till) : till_(till) {}
  ~QueueLink() {
    if (queue) queue->detach();
  }
  bool standing() const override { return till_.mounted(); }
  bool online() const override { return till_.state().online; }
  std::shared_ptr<api::AppPosClient> client() const override { return till_.ref().read(posApiProvider); }
  void markOffline() override { till_.markOffline(); }
  void salesSent() override { runDetached(till_.ref().notifier(posContextProvider).reloadRegisters()); }

  std::shared_ptr<OfflineQueue> queue;

 private:
  TillController& till_;
};

TillState TillController::build() {
  const std::optional<QString> tenant =
      ref().watch(select(posContextProvider, [](const AsyncValue<PosContext>& v) -> std::optional<QString> {
        if (v.hasError() || !v.valueOrPrevious()) return std::nullopt;
        return v.valueOrPrevious()->tenantId;
      }));
  scheduler_ = ref().read(tillSchedulerProvider);
  trace_ = ref().read(tillTraceProvider);
  catalogue_ = std::make_unique<CatalogueRefresher>(*this, scheduler_);
  probe_ = std::make_unique<ReachabilityProbe>(*this, scheduler_);
  ref().onDispose([this] {
    catalogue_->stop();
    queue_->detach();
    probe_->stop();
  });
  const PosContext* ctx = context();
  queueLink_ = std::make_shared<QueueLink>(*this);
  queue_ = std::make_shared<OfflineQueue>(
      *queueLink_, OfflineQueue::Parts{database(), ref().read(replayGateProvider), scheduler_, trace_},
      tenant && ctx ? ctx->tenantId : QString());
  queueLink_->queue = queue_;
  if (!tenant || !ctx) return TillState::idle();
  runDetached(restore());
  return startState(*ctx);
}

const PosContext* TillController::context() const {
  const AsyncValue<PosContext>& v = ref().read(posContextProvider);
  if (v.hasError()) return nullptr;
  return v.valueOrPrevious();
}

std::shared_ptr<AppDatabase> TillController::database() const { return ref().read(databaseProvider); }

void TillController::trace(const char* point) const {
  if (trace_) trace_(point);
}

void TillController::write(const QString& key, const std::optional<QString>& text) const {
  if (state().tenantId.isEmpty()) return;
  runDetached(writeEntryQuietly(database(), state().tenantId, key, text));
}

QCoro::Task<> TillController::restore() {
  auto self = retain();
  const PosContext* ctx = context();
  if (!ctx) co_return;
  const PosContext snapshot = *ctx;
  const QString tenant = snapshot.tenantId;
  std::shared_ptr<AppDatabase> db = database();
  std::optional<CachedJson> current, parked, favourites, registerEntry, view, payment;
  std::optional<QueuedSale> queuedRow;
  try {
    current = co_await db->tillRead(tenant, till_keys::current);
    parked = co_await db->tillRead(tenant, till_keys::parked);
    favourites = co_await db->tillRead(tenant, till_keys::favourites);
    registerEntry = co_await db->tillRead(tenant, till_keys::registerId);
    view = co_await db->tillRead(tenant, till_keys::productView);
    payment = co_await db->tillRead(tenant, till_keys::payment);
  } catch (...) {
    // An unreadable database gives an empty till; the restore still ends.
  }
  const std::optional<StoredPayment> pay = readPayment(payment);
  if (pay && !pay->done) {
    // A payment that was under way: when its sale reached the queue, it is done.
    try {
      const std::vector<QueuedSale> rows = co_await db->queued(tenant);
      for (const auto& row : rows)
        if (row.id == pay->key) queuedRow = row;
    } catch (...) {
    }
  }
  if (!mounted()) co_return;
  const std::optional<QString> storedRegister =
      registerEntry ? std::optional<QString>(registerEntry->json) : std::optional<QString>();
  CartState cart = readCart(current);
  const QList<ParkedCart> held = readParked(parked);
  TillState::Changes changes = restoredChanges(chooseRegister(snapshot, storedRegister), cart, held,
                                               readItems(favourites).value_or(QList<api::CounterItemDto>{}),
                                               view && view->json == QStringLiteral("list"), pay, queuedRow);
  setState(state().copyWith(changes));
  if (state().parked.size() != held.size()) writeParked(state().parked);
  if (state().panel == TillPanel::done) {
    // The sale is on the service or in the queue: its bill must not come back again.
    write(till_keys::current, std::nullopt);
    write(till_keys::payment, paymentText(*state().payKey, state().done));
  } else if (pay && !state().payKey) {
    write(till_keys::payment, std::nullopt);
  }
  startTimers();
}

void TillController::setCart(const CartState& cart, TillState::Changes more) {
  more.cart = cart;
  setState(state().copyWith(more));
  if (!keepsBill(cart)) {
    write(till_keys::current, std::nullopt);
  } else if (!state().tenantId.isEmpty()) {
    // The bill is an immutable value sharing its lines: its text is made on the database's
    // thread, in the order of the writes, so a scan onto a long bill costs the screen nothing.
    std::function<std::optional<QString>()> render = [cart] { return std::optional<QString>(dumpJson(cart.toJson())); };
    runDetached(writeRenderedQuietly(database(), state().tenantId, till_keys::current, std::move(render)));
  }
}

void TillController::dropPayment(TillState::Changes& changes) const {
  if (!state().payKey) return;
  changes.payKey = api::null;
  write(till_keys::payment, std::nullopt);
}

void TillController::setBillAndKey(const CartState& cart, const std::optional<QString>& key, TillState::Changes more) {
  // The bill and its key are two entries, written in turn: the old bill goes before the key
  // changes and the new one is written after, so that a crash in between never pairs a bill
  // with another bill's key (or none).
  if (state().payKey != key) {
    write(till_keys::current, std::nullopt);
    write(till_keys::payment,
          key ? std::optional<QString>(paymentText(*key, std::nullopt, afterChange(state().exchange, more.exchange),
                                                   afterChange(state().addTo, more.addTo)))
              : std::nullopt);
  }
  more.payKey = replaceWith(key);
  setCart(cart, more);
}

bool TillController::billFrozen() const { return state().panel == TillPanel::pay || billPayKey().has_value(); }

bool TillController::add(const api::CounterItemDto& item) {
  if (billFrozen()) return false;
  setCart(addItem(state().cart, item));
  return true;
}

bool TillController::putLine(const CartLine& line) {
  if (billFrozen()) return false;
  QList<CartLine> lines;
  bool found = false;
  for (const CartLine& l : state().cart.lines) {
    if (l.variantId == line.variantId) {
      lines.push_back(line);
      found = true;
    } else {
      lines.push_back(l);
    }
  }
  if (!found) lines.prepend(line);
  CartState::Changes c;
  c.lines = lines;
  setCart(state().cart.copyWith(c));
  return true;
}

bool TillController::setQuantity(const QString& variantId, int quantity) {
  if (billFrozen()) return false;
  QList<CartLine> lines;
  for (const CartLine& l : state().cart.lines) {
    if (l.variantId != variantId) {
      lines.push_back(l);
    } else if (quantity > 0) {
      lines.push_back(l.copyWith(quantity));
    }
  }
  CartState::Changes c;
  c.lines = lines;
  setCart(state().cart.copyWith(c));
  return true;
}

bool TillController::clearBill() {
  if (state().panel == TillPanel::pay) return false;
  TillState::Changes more;
  more.exchange = api::null;
  setAsideUnconfirmed(more);
  setBillAndKey(CartState{}, std::nullopt, more);
  return true;
}

bool TillController::setBillDiscount(const std::optional<CartDiscount>& discount) {
  if (billFrozen()) return false;
  CartState::Changes c;
  c.discount = replaceWith(discount);
  setCart(state().cart.copyWith(c));
  return true;
}

bool TillController::setBillDate(const std::optional<QString>& day) {
  if (billFrozen()) return false;
  CartState::Changes c;
  c.billDate = replaceWith(day);
  setCart(state().cart.copyWith(c));
  return true;
}

bool TillController::dropQuotation() {
  if (billFrozen()) return false;
  CartState::Changes c;
  c.dropQuotation = true;
  setCart(state().cart.copyWith(c));
  return true;
}

bool TillController::newCustomer(const NewCustomer& customer) {
  if (billPayKey()) return false;
  CartState::Changes c;
  c.newCustomer = customer;
  c.customer = api::null;
  setCart(state().cart.copyWith(c));
  return true;
}

bool TillController::pickCustomer(const api::CounterCustomerDto& customer) {
  if (billPayKey()) return false;
  CartState::Changes c;
  c.customer = customer;
  c.newCustomer = api::null;
  setCart(state().cart.copyWith(c));
  return true;
}

bool TillController::clearCustomer() {
  if (billPayKey()) return false;
  CartState::Changes c;
  c.customer = api::null;
  c.newCustomer = api::null;
  setCart(state().cart.copyWith(c));
  return true;
}

std::optional<QString> TillController::billPayKey() const {
  if (state().cart.lines.isEmpty() || state().panel == TillPanel::done) return std::nullopt;
  return state().payKey;
}

void TillController::setAsideUnconfirmed(TillState::Changes& more) {
  const std::optional<QString> key = billPayKey();
  if (!key) return;
  QList<ParkedCart> parked = more.parked.value_or(state().parked);
  parked.prepend(holdNow(state().cart, ref().read(stringsProvider)("held.unconfirmed"), key));
  trimHeld(parked);
  writeParked(parked);
  more.parked = parked;
}

ParkedCart TillController::holdNow(const CartState& cart, const QString& label,
                                   const std::optional<QString>& payKey) const {
  ParkedCart held;
  const QDateTime now = QDateTime::currentDateTime();
  // Two bills held within one millisecond must not share an id: resuming one would drop both.
  qint64 ms = now.toMSecsSinceEpoch();
  const auto taken = [this](const QString& id) {
    return std::any_of(state().parked.begin(), state().parked.end(), [&id](const ParkedCart& p) { return p.id == id; });
  };
  while (taken(QString::number(ms))) ++ms;
  held.id = QString::number(ms);
  held.parkedAt = now;
  held.label = label;
  held.cart = cart;
  held.payKey = payKey;
  if (payKey) {
    held.exchange = state().exchange;
    held.addTo = state().addTo;
  }
  return held;
}

void TillController::writeParked(const QList<ParkedCart>& parked, std::function<void(bool stored)> stored) const {
  if (state().tenantId.isEmpty()) {
    if (stored) stored(false);
    return;
  }
  runDetached(writeParkedText(database(), state().tenantId, parked, std::move(stored)));
}

namespace {

// A held bill's name: its customer, else how many units it has.
QString heldLabelOf(const CartState& cart, const std::function<QString(std::int64_t)>& label) {
  QString text;
  if (cart.customer && cart.customer->name && !cart.customer->name->isEmpty()) {
    text = *cart.customer->name;
  } else if (cart.newCustomer) {
    text = cart.newCustomer->contact();
  }
  if (text.isEmpty()) text = label(unitsOf(cart));
  return text;
}

}  // namespace

void TillController::holdBeforeReplacing(TillState::Changes& more) {
  const CartState& cart = state().cart;
  if (cart.lines.isEmpty()) return;
  const PosStrings s = ref().read(stringsProvider);
  const QString label = heldLabelOf(cart, [&s](std::int64_t units) {
    return units == 1 ? s("bill.item") : s("bill.items", {{QStringLiteral("count"), QString::number(units)}});
  });
  ParkedCart held = holdNow(cart, billPayKey() ? s("held.unconfirmed") : label, billPayKey());
  // An exchange or an addition comes back as one when resumed.
  held.exchange = state().exchange;
  held.addTo = state().addTo;
  QList<ParkedCart> parked = more.parked.value_or(state().parked);
  parked.prepend(held);
  trimHeld(parked);
  writeParked(parked);
  more.parked = parked;
}

bool TillController::park(const std::function<QString(std::int64_t)>& label, std::function<void(bool stored)> stored) {
  const CartState& cart = state().cart;
  if (cart.lines.isEmpty() || state().panel == TillPanel::pay) return false;
  // A bill whose payment went out without an answer is labelled so however it is set aside:
  // the cashier must see it is not an ordinary held bill before paying or dropping it.
  const QString text = billPayKey() ? ref().read(stringsProvider)("held.unconfirmed") : heldLabelOf(cart, label);
  QList<ParkedCart> parked = state().parked;
  // Held before the payment entry goes: a crash in between leaves the key in both places.
  parked.prepend(holdNow(cart, text, billPayKey()));
  trimHeld(parked);
  writeParked(parked, std::move(stored));
  TillState::Changes more;
  more.parked = parked;
  if (parked.front().exchange || parked.front().addTo) {
    more.exchange = api::null;
    more.addTo = api::null;
  }
  setBillAndKey(CartState{}, std::nullopt, more);
  return true;
}

bool TillController::resume(const ParkedCart& held, const QString& swappedLabel) {
  if (state().panel == TillPanel::pay) return false;
  // The held list's own copy, which has the key.
  const auto found = std::find_if(state().parked.begin(), state().parked.end(),
                                  [&held](const ParkedCart& p) { return p.id == held.id; });
  const ParkedCart picked = found != state().parked.end() ? *found : held;
  // As Hold is: an open exchange or addition would take another bill in as its own. Only a bill
  // of that same draft may come back into it.
  const bool draftOpen = state().exchange || state().addTo;
  if (draftOpen && (picked.exchange != state().exchange || picked.addTo != state().addTo)) return false;
  TillState::Changes more;
  QList<ParkedCart> parked;
  for (const auto& p : state().parked)
    if (p.id != picked.id) parked.push_back(p);
  if (!state().cart.lines.isEmpty()) {
    ParkedCart swapped = holdNow(state().cart, swappedLabel, billPayKey());
    // A draft's bill is held as that draft.
    if (draftOpen) {
      swapped.exchange = state().exchange;
      swapped.addTo = state().addTo;
    }
    parked.prepend(swapped);
    if (swapped.exchange || swapped.addTo) {
      more.exchange = api::null;
      more.addTo = api::null;
    }
    // The bill swapped out is held before it leaves the till, the resumed one still with it.
    QList<ParkedCart> both = state().parked;
    both.prepend(swapped);
    writeParked(both);
  }
  trimHeld(parked);
  more.parked = parked;
  if (picked.exchange || picked.addTo) {
    more.exchange = replaceWith(picked.exchange);
    more.addTo = replaceWith(picked.addTo);
  }
  // The held list loses the bill only once the till has it with its key: a crash in between
  // leaves it in both places under one key, never in neither.
  setBillAndKey(picked.cart, picked.payKey, more);
  writeParked(parked);
  return true;
}

void TillController::dropParked(const ParkedCart& held) {
  QList<ParkedCart> parked;
  std::optional<QString> key;
  for (const auto& p : state().parked) {
    if (p.id != held.id) {
      parked.push_back(p);
    } else {
      key = p.payKey;
    }
  }
  writeParked(parked);
  // A bill dropped with its unconfirmed payment is not paid again: its request goes too, unless
  // the bill on the till is that payment.
  if (key && billPayKey() != key) write(till_keys::sent(*key), std::nullopt);
  TillState::Changes c;
  c.parked = parked;
  setState(state().copyWith(c));
}

void TillController::goPay() {
  if (state().cart.lines.isEmpty() || state().panel != TillPanel::bill) return;
  const PosContext* ctx = context();
  if (ctx && capOver(state().cart, *ctx)) return;
  TillState::Changes c;
  c.panel = TillPanel::pay;
  setState(state().copyWith(c));
}

void TillController::backToBill() {
  TillState::Changes c;
  c.panel = TillPanel::bill;
  setState(state().copyWith(c));
}

void TillController::newSale() {
  TillState::Changes c;
  c.panel = TillPanel::bill;
  c.done = api::null;
  // The key belongs to the result just shown; a bill rung up after it needs its own.
  if (state().payKey && state().cart.lines.isEmpty()) dropPayment(c);
  setState(state().copyWith(c));
}

void TillController::completed(const DoneInfo& done) {
  const QList<CartLine> sold = state().cart.lines;
  TillState::Changes more;
  more.panel = TillPanel::done;
  more.done = done;
  more.exchange = api::null;
  more.addTo = api::null;
  // The result goes to storage before the bill is deleted: a crash in between must show the
  // sale as done, never bring its bill back for a second payment.
  if (state().payKey) {
    write(till_keys::payment, paymentText(*state().payKey, done));
    write(till_keys::sent(*state().payKey), std::nullopt);
    // A held copy of this sale is sold now, under its key.
    QList<ParkedCart> parked = state().parked;
    const QString key = *state().payKey;
    if (parked.removeIf([&key](const ParkedCart& p) { return p.payKey == key; }) > 0) {
      writeParked(parked);
      more.parked = parked;
    }
  }
  if (state().catalogue && state().registerId) {
    std::map<QString, int> soldQty;
    for (const CartLine& line : sold) soldQty[line.variantId] += soldQuantityOf(line);
    catalogue_->sold(std::move(soldQty));
  }
  setCart(CartState{}, more);
}

bool TillController::sellQuotation(const api::QuotationDto& quotation,
                                   const std::optional<api::CounterCustomerDto>& customer) {
  // The bill being paid, or paid without a known outcome, stays on the till.
  if (billFrozen()) return false;
  // One pass over the catalogue for all the quotation's lines, ending once each is found.
  QHash<QString, std::optional<api::CounterItemDto>> wanted;
  for (const api::QuotationLineDto& line : quotation.lines) wanted.insert(line.variantId, std::nullopt);
  if (const auto& catalogue = state().catalogue) {
    // Compared as the store keeps the ids, so that only the lines' items leave it.
    std::map<std::string, std::optional<qsizetype>, std::less<>> at;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) at.emplace(it.key().toStdString(), std::nullopt);
    std::size_t left = at.size();
    for (qsizetype i = 0; i < catalogue->size() && left > 0; ++i) {
      const auto it = at.find(catalogue->text(i, CatalogueStore::Text::variantId));
      if (it == at.end() || it->second) continue;
      it->second = i;
      --left;
    }
    for (const auto& [id, i] : at)
      if (i) wanted.insert(QString::fromStdString(id), catalogue->at(*i));
  }
  CartState cart =
      cartFromQuotation(quotation, [&wanted](const QString& variantId) { return wanted.value(variantId); });
  CartState::Changes c;
  if (customer) {
    c.customer = *customer;
    c.newCustomer = api::null;
  } else if (quotation.customerId && quotation.customerName && !quotation.customerName->isEmpty()) {
    NewCustomer typed;
    typed.phone = quotation.phone.value_or(QString());
    typed.name = *quotation.customerName;
    typed.byEmail = true;
    typed.manual = false;
    c.newCustomer = typed;
    c.customer = api::null;
  }
  cart = cart.copyWith(c);
  TillState::Changes more;
  more.addTo = api::null;
  more.exchange = api::null;
  more.done = api::null;
  more.panel = TillPanel::bill;
  holdBeforeReplacing(more);
  setBillAndKey(cart, std::nullopt, more);
  return true;
}

bool TillController::startExchange(const ExchangeDraft& draft) {
  // An exchange on a bill that adds to another sale would book the goods to two sales.
  if (state().addTo || billFrozen()) return false;
  TillState::Changes c;
  c.exchange = draft;
  setState(state().copyWith(c));
  return true;
}

bool TillController::cancelExchange() {
  if (billFrozen()) return false;
  TillState::Changes c;
  c.exchange = api::null;
  setState(state().copyWith(c));
  return true;
}

namespace {

AddToDraft addToDraftOf(const api::SaleDetailDto& sale) {
  AddToDraft d;
  d.orderId = sale.id;
  d.orderNumber = sale.orderNumber;
  d.customerId = sale.customerId;
  d.customerName = sale.customerName && !sale.customerName->isEmpty() ? sale.customerName : sale.phone;
  d.grandTotal = Decimal::parse(sale.grandTotal).value_or(Decimal());
  return d;
}

bool saleAllowsAddition(const api::SaleDetailDto& sale, bool manager) {
  const QDateTime placed = QDateTime::fromString(sale.placedAt, Qt::ISODateWithMs);
  if (!placed.isValid()) return false;
  return canAddToSale(manager, placed, sale.status, sale.totalRefunded);
}

}  // namespace

QCoro::Task<TillController::AddToOutcome> TillController::openAddTo(QString orderId) {
  auto self = retain();
  if (billFrozen()) co_return AddToOutcome::billFrozen;
  // What the till was when asked: a New sale or a bill rung up meanwhile is not swept away.
  const TillState asked = state();
  const std::string askedBill = asked.cart.toJson().dump();
  std::shared_ptr<api::AppPosClient> client = ref().read(posApiProvider);
  const api::SaleDetailDto sale = co_await apiCall(client->appPosSale(orderId));
  if (!mounted()) co_return AddToOutcome::movedOn;
  const TillState& now = state();
  if (now.tenantId != asked.tenantId || now.panel != asked.panel || now.done != asked.done ||
      now.exchange != asked.exchange || now.addTo != asked.addTo || now.cart.toJson().dump() != askedBill)
    co_return AddToOutcome::movedOn;
  const PosContext* ctx = context();
  const bool manager = ctx && ctx->isManager();
  if (!saleAllowsAddition(sale, manager)) co_return AddToOutcome::notAllowed;
  if (!startAddTo(addToDraftOf(sale))) co_return AddToOutcome::billFrozen;
  co_return AddToOutcome::started;
}

bool TillController::startAddTo(const AddToDraft& draft) {
  if (billFrozen()) return false;
  TillState::Changes more;
  more.addTo = draft;
  more.exchange = api::null;
  more.done = api::null;
  more.panel = TillPanel::bill;
  holdBeforeReplacing(more);
  setBillAndKey(CartState{}, std::nullopt, more);
  return true;
}

bool TillController::cancelAddTo() {
  if (billFrozen()) return false;
  TillState::Changes c;
  c.addTo = api::null;
  setState(state().copyWith(c));
  return true;
}

void TillController::pinGroup(const QList<api::CounterItemDto>& group) {
  std::set<QString> ids;
  for (const auto& item : group) ids.insert(item.variantId);
  QList<api::CounterItemDto> favourites = state().favourites;
  const bool anyPinned = std::any_of(favourites.begin(), favourites.end(),
                                     [&ids](const api::CounterItemDto& f) { return ids.count(f.variantId) > 0; });
  if (anyPinned) {
    favourites.removeIf([&ids](const api::CounterItemDto& f) { return ids.count(f.variantId) > 0; });
  } else {
    favourites.append(group);
    while (favourites.size() > kMaxFavourites) favourites.removeFirst();
  }
  write(till_keys::favourites, itemsText(favourites));
  TillState::Changes c;
  c.favourites = favourites;
  setState(state().copyWith(c));
}

bool TillController::setRegister(const std::optional<QString>& registerId) {
  if (ref().read(paymentsInFlightProvider)->any()) return false;
  TillState::Changes c;
  c.registerId = replaceWith(registerId);
  c.catalogue = api::null;
  setState(state().copyWith(c));
  write(till_keys::registerId, registerId);
  runDetached(refreshCatalogue());
  return true;
}

void TillController::setListView(bool list) {
  TillState::Changes c;
  c.listView = list;
  setState(state().copyWith(c));
  write(till_keys::productView, list ? QStringLiteral("list") : QStringLiteral("grid"));
}

QCoro::Task<> TillController::beginPayment(QString key) {
  auto self = retain();
  if (state().tenantId.isEmpty()) co_return;
  TillState::Changes c;
  c.payKey = key;
  setState(state().copyWith(c));
  std::shared_ptr<AppDatabase> db = database();
  const QString tenant = state().tenantId;
  const QString text = paymentText(key, std::nullopt, state().exchange, state().addTo);
  // Awaited, and on the same connection as the bill's own write: once it is stored, so is the
  // bill it belongs to.
  co_await db->tillWrite(tenant, till_keys::payment, text);
}

void TillController::paymentRefused(const QString& key) {
  const bool current = state().payKey == key && state().panel != TillPanel::done;
  if (!state().tenantId.isEmpty())
    runDetached(forgetRefusedQuietly(database(), state().tenantId, key, current, trace_));
  if (!current) return;
  TillState::Changes c;
  c.payKey = api::null;
  setState(state().copyWith(c));
}

std::shared_ptr<void> TillController::sending() {
  ++*sending_;
  std::weak_ptr<int> count = sending_;
  std::shared_ptr<void> run = ref().read(paymentsInFlightProvider)->hold();
  return std::shared_ptr<void>(nullptr, [count, run](void*) {
    if (auto c = count.lock()) --*c;
  });
}

QCoro::Task<> TillController::settleElsewhere(std::shared_ptr<AppDatabase> db, QString tenantId, QString key,
                                              std::optional<DoneInfo> done) {
  // The stored payment is that shop's only while it still names this key.
  const std::optional<StoredPayment> stored = readPayment(co_await db->tillRead(tenantId, till_keys::payment));
  if (done) {
    if (stored && stored->key == key) co_await db->tillWrite(tenantId, till_keys::payment, paymentText(key, done));
  } else if (stored && stored->key == key && !stored->done) {
    co_await db->tillWrite(tenantId, till_keys::payment, std::nullopt);
  }
  co_await db->tillWrite(tenantId, till_keys::sent(key), std::nullopt);
}

// ---- timers ----

void TillController::arm(Repeat& repeat, std::chrono::milliseconds period, std::function<void()> tick) {
  repeat.id = scheduler_->start(period, [this, &repeat, period, tick] {
    if (!repeat.active) return;
    arm(repeat, period, tick);
    tick();
  });
}

void TillController::startRepeat(Repeat& repeat, std::chrono::milliseconds period, std::function<void()> tick) {
  stopRepeat(repeat);
  repeat.active = true;
  arm(repeat, period, std::move(tick));
}

void TillController::stopRepeat(Repeat& repeat) {
  if (repeat.active && scheduler_) scheduler_->stop(repeat.id);
  repeat.active = false;
}

void TillController::startTimers() {
  catalogue_->start();
  if (!state().online) probe_->start();
  queue_->start();
}

}  // namespace ivrelt
