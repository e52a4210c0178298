#include "features/till/model/sale_queue.h"

#include <QDateTime>

#include <stop_token>

#include "app/gate/app_gate.h"
#include "core/api/endpoint_support.h"
#include "core/api/generated/models/config.h"
#include "core/api/interceptors/tenant_interceptor.h"
#include "core/api/json_text.h"
#include "core/async/async.h"
#include "core/clock_skew.h"
#include "core/db/app_database.h"
#include "core/providers.h"
#include "features/pos/model/pos_context_controller.h"
#include "features/till/model/till_controller.h"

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

bool isAccepted(int status) { return status >= 200 && status < 300; }

}  // namespace

bool unreachable(const ApiProblem& problem) {
  if (problem.kind() == ApiProblemKind::network || problem.kind() == ApiProblemKind::timeout) return true;
  const int status = problem.status().value_or(0);
  return status == 408 || status == 429 || status >= 500;
}

net::RequestExtras saleExtras(const QString& key, const QString& tenantId) {
  net::RequestExtras extras;
  extras.idempotencyKey = key;
  extras.other.insert(QString::fromLatin1(api::TenantInterceptor::kTenantExtra), tenantId);
  return extras;
}

QCoro::Task<ExactPost> postExact(std::shared_ptr<net::HttpClient> http, QString path, QByteArray body,
                                 net::RequestExtras extras) {
  ExactPost out;
  net::RequestOptions options = api::detail::requestOptions("POST", path, extras);
  options.body = net::RawBody{body, QStringLiteral("application/json")};
  try {
    const net::HttpResponse response = co_await http->fetch(std::move(options));
    out.accepted = true;
    if (const Json* json = std::get_if<Json>(&response.data); json && json->is_object()) out.answer = *json;
  } catch (const net::HttpFailure& failure) {
    if (failure.response() && isAccepted(failure.response()->status)) {
      out.accepted = true;
    } else {
      out.problem = ApiProblem::fromHttpError(failure);
    }
  } catch (const ApiProblem& problem) {
    out.problem = problem;
  } catch (...) {
    // The client gives every failure of the exchange as an HttpFailure: anything else came
    // while reading a 2xx answer.
    out.accepted = true;
  }
  co_return out;
}

bool keyAlreadyUsed(const ApiProblem& problem) {
  const int status = problem.status().value_or(0);
  return (status == 409 || status == 422) && problem.code() == QStringLiteral("IDEMPOTENCY_KEY_REUSED");
}

std::optional<QString> saleIdOf(const ApiProblem& problem) {
  for (const char* name : {"orderId", "saleId", "id"}) {
    const auto it = problem.details().find(name);
    if (it != problem.details().end() && it->is_string() && !it->get<std::string>().empty())
      return QString::fromStdString(it->get<std::string>());
  }
  return std::nullopt;
}

const StreamProvider<std::vector<QueuedSale>> queuedSalesProvider{
    "queuedSalesProvider",
    [](Ref& ref) -> QCoro::AsyncGenerator<std::vector<QueuedSale>> {
      const QString tenant = ref.watch(select(tillProvider, [](const TillState& s) { return s.tenantId; }));
      if (tenant.isEmpty()) {
        std::vector<QueuedSale> none;
        co_yield none;
        co_return;
      }
      std::shared_ptr<AppDatabase> db = ref.read(databaseProvider);
      // The watch waits for the next change of the table: once this value is disposed or
      // rebuilt for another shop, only the stop ends that wait, and with it this frame's hold
      // on the database.
      std::stop_source stop;
      ref.onDispose([stop]() mutable { stop.request_stop(); });
      auto rows = db->watchQueued(tenant, stop.get_token());
      auto it = co_await rows.begin();
      while (it != rows.end()) {
        std::vector<QueuedSale> list = *it;
        co_yield list;
        co_await ++it;
      }
    },
    Lifetime::autoDispose};

const Provider<std::chrono::milliseconds> clockSkewProvider{
    "clockSkewProvider", [](Ref& ref) -> std::chrono::milliseconds {
      // Watched so that each fetch's new measure replaces the last.
      if (!currentConfig(ref.watch(appConfigProvider))) return std::chrono::milliseconds(0);
      return ref.read(serverClockProvider)->skew.value_or(std::chrono::milliseconds(0));
    }};

const Provider<std::shared_ptr<ReplayGate>> replayGateProvider{"replayGateProvider",
                                                               [](Ref&) { return std::make_shared<ReplayGate>(); }};

// ---- on the controller ----

void TillController::markOffline() {
  if (!state().online) return;
  TillState::Changes c;
  c.online = false;
  setState(state().copyWith(c));
  probe_->start();
}

void TillController::markOnline() {
  if (state().online) return;
  TillState::Changes c;
  c.online = true;
  setState(state().copyWith(c));
  probe_->stop();
  runDetached([](TillController* self) -> QCoro::Task<> { co_await self->sync(); }(this));
  const PosContext* ctx = context();
  if (ctx && ctx->snapshotAt) ref().invalidate(posContextProvider);
}

QCoro::Task<SyncResult> TillController::sync() {
  auto self = retain();
  SyncResult none;
  if (gate_->running || !state().online || state().tenantId.isEmpty()) co_return none;
  // One gate for every till of this run: a pass of the shop left behind may still wait for its
  // answer when the next shop's till starts its own.
  std::shared_ptr<ReplayGate> gate = gate_;
  gate->running = true;
  SyncResult result;
  std::exception_ptr error;
  try {
    result = co_await replay(state().tenantId);
  } catch (...) {
    error = std::current_exception();
  }
  gate->running = false;
  if (error) std::rethrow_exception(error);
  if (!mounted()) co_return result;
  if (result.failed > 0 || result.sent > 0) syncResults_.publish(result);
  if (result.sent > 0) runDetached(ref().notifier(posContextProvider).reloadRegisters());
  co_return result;
}

QCoro::Task<SyncResult> TillController::replay(QString tenantId) {
  std::shared_ptr<AppDatabase> db = database();
  std::shared_ptr<api::AppPosClient> client = ref().read(posApiProvider);
  SyncResult out;
  const std::vector<QueuedSale> rows = co_await db->queued(tenantId);
  for (const QueuedSale& row : rows) {
    // A till rebuilt for another shop ends the pass: nothing of this shop goes out meanwhile.
    if (!mounted() || state().tenantId != tenantId || !state().online) break;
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
    const ExactPost post = co_await postExact(client->httpClient(), QStringLiteral("/api/v1/app/pos/sales"),
                                              row.payload.toUtf8(), saleExtras(row.id, row.tenantId));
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
      if (mounted()) markOffline();
      break;
    }
    if (leavesPending(problem)) break;
    co_await db->markQueued(row.id, kFailed, refusalText(problem));
    ++out.failed;
  }
  co_return out;
}

QCoro::Task<> TillController::enqueue(std::shared_ptr<AppDatabase> db, QString payload, QString registerId, QString id,
                                      QString label, Decimal total, QString tenantId, TillTrace trace) {
  if (tenantId.isEmpty()) throw StateError("a sale cannot be queued without a shop");
  const QueuedSalesCompanion row = queuedRowOf(payload, registerId, id, tenantId, label, total);
  if (trace) trace("enqueue:writing");
  auto write = db->enqueue(row);
  if (trace) trace("enqueue:during");  // the write is on its way to the file
  co_await std::move(write);
  if (trace) trace("enqueue:stored");
}

QCoro::Task<> TillController::enqueue(api::SaleInputDto sale, QString id, QString label, Decimal total) {
  auto self = retain();
  co_await enqueue(database(), QString::fromStdString(sale.toJson().dump()), sale.registerId, id, label, total,
                   state().tenantId, trace_);
}

QCoro::Task<> TillController::discardQueued(QString id) {
  auto self = retain();
  std::shared_ptr<AppDatabase> db = database();
  co_await db->dequeue(id);
}

QCoro::Task<> TillController::retryQueued(QString id) {
  auto self = retain();
  std::shared_ptr<AppDatabase> db = database();
  co_await db->markQueued(id, kPending, std::nullopt);
}

}  // namespace ivrelt
