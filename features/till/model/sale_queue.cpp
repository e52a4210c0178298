/*
 * Posts sale requests, sorts their failures and moves the till between online and offline.
 * postExact ends in either an acceptance or a problem, and unreachable, keyAlreadyUsed and
 * saleIdOf tell what such a problem means. Going offline starts the probe, whose first answered
 * request calls markOnline, which stops it and syncs the queue. Two providers give out the current
 * tenant's queued rows and the clock skew.
 */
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
#include "features/pos/public/pos_context_controller.h"
#include "features/till/model/till_controller.h"

namespace ivrelt {

namespace {

bool isAccepted(int status) { return status >= 200 && status < 300; }

}  // namespace

bool unreachable(const ApiProblem& problem) {
  if (problem.kind() == ApiProblemKind::network || problem.kind() == ApiProblemKind::timeout) return true;
  // A problem without a status counts as 0, so only its kind can make it unreachable.
  const int status = problem.status().value_or(0);
  return status == 408 || status == 429 || status >= 500;
}

net::RequestExtras saleExtras(const QString& key, const QString& tenantId) {
  net::RequestExtras extras;
  extras.idempotencyKey = key;
  extras.other.insert(QString::fromLatin1(api::TenantInterceptor::kTenantExtra), tenantId);
  return extras;
}

// The parameters are values, not references, because the coroutine frame must own them while the
// request is awaited.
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
    // A failure can still carry a 2xx response; the sale then counts as accepted, with no answer
    // to read.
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
  // The first name holding a non-empty string wins: an empty orderId with id "7" gives "7".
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
      // Selecting the tenant alone keeps other till changes, such as each scan, from restarting
      // the watch.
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

// ---- on the controller ----

void TillController::markOffline() {
  // Starting a running probe restarts its period, so without this check frequent failures could
  // keep putting off its tick.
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
  // The flag is set before the sync because the queue reads it through its link to the till.
  setState(state().copyWith(c));
  probe_->stop();
  // The till is passed as an argument, which the coroutine frame copies; a capture would be lost
  // with the temporary lambda at the first suspension.
  runDetached([](TillController* self) -> QCoro::Task<> { co_await self->sync(); }(this));
  const PosContext* ctx = context();
  if (ctx && ctx->snapshotAt) ref().invalidate(posContextProvider);
}

}  // namespace ivrelt
