#include "features/till/model/offline_queue.h"

#include <QDateTime>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/api/json_text.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "features/till/model/sale_queue.h"

namespace ivrelt {

namespace {

const QString kPending = QStringLiteral("pending");
const QString kFailed = QStringLiteral("failed");
// Stored with the row and shown in the queue's list.
const QString kRefusedDefault = QStringLiteral("The server refused this sale.");
const QString kUnreadablePayload = QStringLiteral("This sale could not be read on this device.");

std::optional<api::SaleInputDto> readPayload(const QString& payload) {
  const std::optional<Json> json = parseJson(payload);
  if (!json || !json->is_object()) return std::nullopt;
  try {
    return api::SaleInputDto::fromJson(*json);
  } catch (...) {
    return std::nullopt;
  }
}

QString refusalText(const ApiProblem& problem) {
  if (problem.messages().isEmpty()) return kRefusedDefault;
  return problem.messages().join(QLatin1Char('\n'));
}

// Kinds that say nothing about the sale: the row waits for a later pass.
bool leavesPending(const ApiProblem& problem) {
  return problem.kind() == ApiProblemKind::cancelled || problem.kind() == ApiProblemKind::unauthorized ||
         problem.status() == 401;
}

QueuedSalesCompanion queuedRowOf(const QString& payload, const QString& registerId, const QString& id,
                                 const QString& tenant, const QString& label, const Decimal& total) {
  QueuedSalesCompanion row = QueuedSalesCompanion::insert(id, tenant, registerId, payload, QDateTime::currentDateTime(),
                                                          total.round(2).toStringFixed(2), label, kPending);
  // A row queued again under its id starts clean: the old refusal no longer applies.
  row.error = std::optional<QString>();
  return row;
}

}  // namespace

std::shared_ptr<void> SyncResults::listen(Listener listener) {
  const int id = next_++;
  (*listeners_)[id] = std::move(listener);
  std::weak_ptr<std::map<int, Listener>> weak = listeners_;
  return std::shared_ptr<void>(nullptr, [weak, id](void*) {
    if (auto l = weak.lock()) l->erase(id);
  });
}

void SyncResults::publish(const SyncResult& result) const {
  const auto copy = *listeners_;
  for (const auto& [id, fn] : copy) fn(result);
}

const Provider<std::shared_ptr<ReplayGate>> replayGateProvider{"replayGateProvider",
                                                               [](Ref&) { return std::make_shared<ReplayGate>(); }};

OfflineQueue::OfflineQueue(Till& till, Parts parts, QString tenantId)
    : till_(&till), parts_(std::move(parts)), tenantId_(std::move(tenantId)) {}

OfflineQueue::~OfflineQueue() { detach(); }

void OfflineQueue::trace(const char* point) const {
  if (parts_.trace) parts_.trace(point);
}

void OfflineQueue::start() {
  if (!standing()) return;
  if (ticking_ && parts_.scheduler) parts_.scheduler->stop(timer_);
  ticking_ = true;
  arm();
  runDetached([](std::shared_ptr<OfflineQueue> queue) -> QCoro::Task<> { co_await queue->sync(); }(shared_from_this()));
}

void OfflineQueue::arm() {
  if (!parts_.scheduler) return;
  const std::weak_ptr<OfflineQueue> weak = weak_from_this();
  timer_ = parts_.scheduler->start(kReplayEvery, [weak] {
    const std::shared_ptr<OfflineQueue> queue = weak.lock();
    if (!queue || !queue->ticking_) return;
    queue->arm();
    runDetached([](std::shared_ptr<OfflineQueue> q) -> QCoro::Task<> { co_await q->sync(); }(queue));
  });
}

void OfflineQueue::detach() {
  if (ticking_ && parts_.scheduler) parts_.scheduler->stop(timer_);
  ticking_ = false;
  till_ = nullptr;
}

QCoro::Task<SyncResult> OfflineQueue::sync() {
  auto self = shared_from_this();
  SyncResult none;
  if (!standing() || !parts_.gate || parts_.gate->running || !till_->online() || tenantId_.isEmpty()) co_return none;
  // One gate for every till of this run: a pass of the shop left behind may still wait for its
  // answer when the next shop's till starts its own.
  std::shared_ptr<ReplayGate> gate = parts_.gate;
  gate->running = true;
  SyncResult result;
  std::exception_ptr error;
  try {
    result = co_await replay();
  } catch (...) {
    error = std::current_exception();
  }
  gate->running = false;
  if (error) std::rethrow_exception(error);
  if (!standing()) co_return result;
  if (result.failed > 0 || result.sent > 0) results_.publish(result);
  if (result.sent > 0) till_->salesSent();
  co_return result;
}

QCoro::Task<SyncResult> OfflineQueue::replay() {
  std::shared_ptr<AppDatabase> db = parts_.db;
  std::shared_ptr<api::AppPosClient> client = till_->client();
  SyncResult out;
  const std::vector<QueuedSale> rows = co_await db->queued(tenantId_);
  for (const QueuedSale& row : rows) {
    // A till rebuilt for another shop ends the pass: nothing of this shop goes out meanwhile.
    if (!standing() || !till_->online()) break;
    if (row.status != kPending) continue;
    const std::optional<api::SaleInputDto> sale = readPayload(row.payload);
    if (!sale) {
      // One unreadable row must not hold back every later sale.
      co_await db->markQueued(row.id, kFailed, kUnreadablePayload);
      ++out.failed;
      continue;
    }
    trace("replay:posting");
    // The payload is the request as its first attempt sent it, byte for byte.
    const QString path = QStringLiteral("/api/v1/app/pos/sales");
    const ExactPost post =
        co_await postExact(client->httpClient(), path, row.payload.toUtf8(), saleExtras(row.id, row.tenantId));
    trace("replay:answered");
    // A refusal of the key as used before says the service has this sale: it was sent.
    if (post.accepted || keyAlreadyUsed(*post.problem)) {
      auto remove = db->dequeue(row.id);
      trace("replay:deleting");
      co_await std::move(remove);
      ++out.sent;
      trace("replay:deleted");
      continue;
    }
    const ApiProblem& problem = *post.problem;
    if (unreachable(problem)) {
      if (standing()) till_->markOffline();
      break;
    }
    if (leavesPending(problem)) break;
    co_await db->markQueued(row.id, kFailed, refusalText(problem));
    ++out.failed;
  }
  co_return out;
}

QCoro::Task<> OfflineQueue::enqueue(std::shared_ptr<AppDatabase> db, QString payload, QString registerId, QString id,
                                    QString label, Decimal total, QString tenantId, TillTrace trace) {
  if (tenantId.isEmpty()) throw StateError("a sale cannot be queued without a shop");
  const QueuedSalesCompanion row = queuedRowOf(payload, registerId, id, tenantId, label, total);
  if (trace) trace("enqueue:writing");
  auto write = db->enqueue(row);
  if (trace) trace("enqueue:during");  // the write is on its way to the file
  co_await std::move(write);
  if (trace) trace("enqueue:stored");
}

QCoro::Task<> OfflineQueue::enqueue(api::SaleInputDto sale, QString id, QString label, Decimal total) {
  auto self = shared_from_this();
  const QString payload = QString::fromStdString(sale.toJson().dump());
  co_await enqueue(parts_.db, payload, sale.registerId, id, label, total, tenantId_, parts_.trace);
}

QCoro::Task<> OfflineQueue::discard(QString id) {
  auto self = shared_from_this();
  co_await parts_.db->dequeue(id);
}

QCoro::Task<> OfflineQueue::retry(QString id) {
  auto self = shared_from_this();
  co_await parts_.db->markQueued(id, kPending, std::nullopt);
}

}  // namespace ivrelt
