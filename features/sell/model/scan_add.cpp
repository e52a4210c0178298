#include "features/sell/model/scan_add.h"

#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <utility>

#include "core/format/contact.h"
#include "features/sell/model/offline_search.h"
#include "features/till/public/bill_math.h"
#include "features/till/public/bill_panel_model.h"

namespace ivrelt {

namespace {

std::optional<CartLine> scanLineOf(const CartState& cart, const QString& variantId) {
  std::optional<CartLine> found;
  cart.lines.forEachOfVariant(variantId, [&found](qsizetype, const CartLine& line) {
    found = line;
    return false;
  });
  return found;
}

const api::PosRegisterDto* scanRegisterOf(const PosContext& context, const QString& registerId) {
  for (const api::PosRegisterDto& reg : context.registers)
    if (reg.isActive && reg.id == registerId) return &reg;
  return nullptr;
}

}  // namespace

QString scanCode(QStringView raw) { return asciiDigits(raw).trimmed(); }

bool isReceiptNumber(const QString& code) {
  static const QRegularExpression receipt(QStringLiteral("^(?:[A-Za-z]{1,6}-?)?[0-9]{4,7}$"));
  return receipt.match(code).hasMatch();
}

AddPlan planAdd(const PosContext* context, const CartState& cart, const api::CounterItemDto& item, bool tapped) {
  if (tapped && context && context->settings.editItemOnAdd.value_or(false)) {
    return {AddPlan::Kind::editNew, scanLineOf(addItem(cart, item), item.variantId)};
  }
  return {AddPlan::Kind::addThenFocus, std::nullopt};
}

std::optional<CartLine> serialEditorLine(const PosContext* context, const CartState& cart,
                                         const api::CounterItemDto& item) {
  if (!item.trackSerials || item.matchedSerial || !context) return std::nullopt;
  return scanLineOf(cart, item.variantId);
}

std::shared_ptr<ScanTurns> makeScanTurns() {
  std::shared_ptr<ScanTurns> turns(new ScanTurns());
  turns->self_ = turns;
  return turns;
}

ScanTurns::Ticket::Ticket(std::shared_ptr<ScanTurns> turns) : turns_(std::move(turns)), number_(turns_->next_++) {}

ScanTurns::Ticket::~Ticket() { turns_->release(number_); }

void ScanTurns::release(int number) {
  waiting_.erase(number);
  released_.insert(number);
  while (released_.erase(front_) > 0) ++front_;
  if (waiting_.count(front_) == 0) return;
  // Resumed from the event loop, not inside the scan that just ended.
  const int next = front_;
  QTimer::singleShot(0, [weak = self_, next] {
    if (const std::shared_ptr<ScanTurns> turns = weak.lock()) turns->resumeIfWaiting(next);
  });
}

void ScanTurns::resumeIfWaiting(int number) {
  const auto it = waiting_.find(number);
  if (it == waiting_.end() || front_ != number) return;
  const std::coroutine_handle<> handle = it->second;
  waiting_.erase(it);
  handle.resume();
}

void ScanTurns::timeOutLater(int number, std::chrono::milliseconds bound) {
  QTimer::singleShot(bound, [weak = self_, number] {
    const std::shared_ptr<ScanTurns> turns = weak.lock();
    if (!turns) return;
    const auto it = turns->waiting_.find(number);
    if (it == turns->waiting_.end()) return;
    const std::coroutine_handle<> handle = it->second;
    turns->waiting_.erase(it);
    handle.resume();
  });
}

ScanAdd::ScanAdd(Counter& counter, QObject* parent) : QObject(parent), counter_(counter) {}

ScanAdd::~ScanAdd() = default;

bool ScanAdd::refusedAloud() {
  // A frozen bill takes nothing: said aloud, never dropped unseen.
  const std::optional<QString> why = billRefusal(counter_.till());
  if (!why) return false;
  emit scanBad();
  emit toast(counter_.strings()(*why), ToastTone::bad);
  return true;
}

void ScanAdd::add(const api::CounterItemDto& item, bool tapped) {
  if (refusedAloud()) return;
  const PosContext* context = counter_.context();
  const AddPlan plan = planAdd(context, counter_.till().cart, item, tapped);
  if (plan.kind == AddPlan::Kind::editNew) {
    if (plan.line) emit editLine(*plan.line, true);
    return;
  }
  if (!counter_.add(item)) return;
  if (const std::optional<CartLine> line = serialEditorLine(context, counter_.till().cart, item)) {
    emit editLine(*line, false);
  } else {
    emit focusSearch();
  }
}

bool ScanAdd::offlineHit(const std::optional<CatalogueStore>& catalogue, const QString& code, bool quiet) {
  // The index answers in microseconds where a pass over the catalogue takes tens of milliseconds;
  // the pass stays only while the first index builds.
  const std::shared_ptr<const OfflineIndex> index = catalogue ? counter_.offlineIndex() : nullptr;
  const std::optional<api::CounterItemDto> hit = index       ? findOffline(*index, code)
                                                 : catalogue ? findOffline(*catalogue, code)
                                                             : std::optional<api::CounterItemDto>();
  if (hit) {
    if (refusedAloud()) return false;
    emit scanOk();
    add(*hit);
    return true;
  }
  if (quiet) return false;
  emit scanBad();
  const PosStrings s = counter_.strings();
  emit toast(catalogue ? s("scan.notOnDevice", {{QStringLiteral("code"), code}}) : s("scan.noCatalogue"),
             ToastTone::plain);
  return false;
}

ScanAdd::Origin ScanAdd::originNow() const {
  const TillState& state = counter_.till();
  Origin origin;
  origin.tenantId = state.tenantId;
  origin.registerId = state.registerId;
  origin.panel = state.panel;
  return origin;
}

bool ScanAdd::stillOn(const Origin& origin, const QString& code, bool quiet) {
  const Origin now = originNow();
  if (now == origin) return true;
  // Another shop or register since the code was read: its answer belongs to neither of them.
  if (now.tenantId != origin.tenantId || now.registerId != origin.registerId) return false;
  // The same bill went to payment meanwhile: the item is not added unseen, and not lost unsaid.
  if (!quiet && origin.panel == TillPanel::bill && now.panel == TillPanel::pay) {
    emit scanBad();
    emit toast(counter_.strings()("scan.whilePaying", {{QStringLiteral("code"), code}}), ToastTone::plain);
  }
  return false;
}

QCoro::Task<bool> ScanAdd::scan(QString raw, bool quiet) {
  const ScanTurns::Ticket ticket(turns_);
  const bool dealt = co_await scanInTurn(std::move(raw), quiet, ticket);
  co_return dealt;
}

QCoro::Task<bool> ScanAdd::scanInTurn(QString raw, bool quiet, const ScanTurns::Ticket& ticket) {
  const PosContext* current = counter_.context();
  if (!current) co_return false;
  const PosContext context = *current;
  const TillState& state = counter_.till();
  const std::optional<QString> registerId = state.registerId;
  const std::optional<CatalogueStore> catalogue = state.catalogue;
  const bool online = state.online;
  const Origin origin = originNow();
  const QString code = scanCode(raw);
  if (!registerId || code.isEmpty()) co_return false;
  const api::PosRegisterDto* reg = scanRegisterOf(context, *registerId);
  if (!reg || !reg->openSession) co_return false;
  const std::weak_ptr<bool> alive = alive_;
  if (origin.panel != TillPanel::bill) {
    // The bill stands still while it is paid: the code is refused aloud, never added unseen.
    if (quiet) co_return false;
    emit scanBad();
    emit toast(counter_.strings()("scan.whilePaying", {{QStringLiteral("code"), code}}), ToastTone::plain);
    co_return false;
  }
  if (!online) {
    co_await ticket.wait();
    if (alive.expired() || !stillOn(origin, code, quiet)) co_return false;
    co_return offlineHit(catalogue, code, quiet);
  }

  std::optional<ApiProblem> lookupProblem;
  std::optional<api::CounterItemDto> found;
  try {
    found = co_await counter_.lookup(code, *registerId);
  } catch (const ApiProblem& failure) {
    lookupProblem = failure;
  }
  if (alive.expired()) co_return false;
  co_await ticket.wait();
  if (alive.expired() || !stillOn(origin, code, quiet)) co_return false;
  if (found) {
    if (refusedAloud()) co_return false;
    emit scanOk();
    add(*found);
    co_return true;
  }
  const ApiProblemKind kind = lookupProblem->kind();
  if (kind == ApiProblemKind::network || kind == ApiProblemKind::timeout) {
    counter_.markOffline();
    if (alive.expired()) co_return false;
    co_return offlineHit(catalogue, code, quiet);
  }
  // Only a code the service does not know may be a receipt: a refusal or a server error says
  // nothing about what the code is.
  if (kind == ApiProblemKind::notFound && context.canRefund() && !counter_.till().addTo && isReceiptNumber(code)) {
    emit exchangeWanted(code);
    co_return true;
  }
  if (quiet) co_return false;
  emit scanBad();
  if (kind == ApiProblemKind::notFound && context.canAddProducts()) {
    const std::optional<api::CounterItemDto> created = co_await counter_.quickProduct(*registerId, code);
    if (created && !alive.expired() && originNow() == origin) {
      emit scanOk();
      add(*created);
      emit toast(counter_.strings()("quick.done", {{QStringLiteral("name"), created->name}}), ToastTone::good);
    }
  } else if (kind == ApiProblemKind::notFound) {
    emit toast(counter_.strings()("scan.unknownAsk", {{QStringLiteral("code"), code}}), ToastTone::plain);
  } else {
    emit problem(*lookupProblem);
  }
  co_return false;
}

QCoro::Task<> ScanAdd::submit(QString raw) {
  const TillPanel panel = counter_.till().panel;
  const QString text = raw.trimmed();
  if (text.isEmpty()) {
    co_await pay();
    co_return;
  }
  if (panel == TillPanel::pay) {
    // A text that lists products would be dropped quietly below; the bill stands while it is
    // paid, so the cashier hears why nothing was added. The text stays in the field.
    emit scanBad();
    emit toast(counter_.strings()("scan.whilePaying", {{QStringLiteral("code"), text}}), ToastTone::plain);
    co_return;
  }
  const ScanTurns::Ticket ticket(turns_);
  const QList<api::CounterItemDto> listed = counter_.listed();
  const std::weak_ptr<bool> alive = alive_;
  const bool dealt = co_await scanInTurn(text, !listed.isEmpty(), ticket);
  if (alive.expired()) co_return;
  if (!dealt) {
    co_await ticket.wait();
    if (alive.expired()) co_return;
    // The list may have changed while the code was looked up; the one on screen counts.
    const QList<api::CounterItemDto> now = counter_.listed();
    if (now.size() != 1 || panel != TillPanel::bill || counter_.till().panel != TillPanel::bill) co_return;
    add(now.first());
  }
  emit submitted(raw);
}

QCoro::Task<> ScanAdd::pay() {
  // A second press while waiting adds nothing: the first one pays once the scans are in.
  if (payWaiting_) co_return;
  const std::weak_ptr<bool> alive = alive_;
  payWaiting_ = true;
  emit payWaitingChanged(true);
  // A scanner's code read by the keys just before this one takes its turn on the next turn of
  // the event loop (keys come in batches): it goes first.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (alive.expired()) co_return;
  const ScanTurns::Ticket ticket(turns_);
  bool inTurn = ticket.inTurn();
  if (!inTurn) {
    inTurn = co_await ticket.waitAtMost(kPayWaitsForScans);
    if (alive.expired()) co_return;
  }
  payWaiting_ = false;
  emit payWaitingChanged(false);
  if (!inTurn) {
    // Paying now would leave a scanned item off the bill.
    emit scanBad();
    emit toast(counter_.strings()("scan.stillLooking"), ToastTone::plain);
    co_return;
  }
  counter_.goPay();
}

}  // namespace ivrelt

#include "moc_scan_add.cpp"
