/*
 * Keeps the key and the bytes of a form's write together until the outcome is known, and sorts
 * each HTTP result into done, unknown, refused or recorded. The caller takes the request from its
 * key object, sends it through sendAttempt(), then hands the outcome to settle(), which either
 * keeps key and bytes for a retry or lets the bytes go. That order matters: bytes sent without
 * take() are not held, so a retry could differ from the first attempt. ApiProblem and HTTP
 * failures met while sending come back as outcomes, so callers branch on the result.
 */
#include "core/form/opening_key.h"

#include <QUuid>

#include <utility>

#include "core/api/endpoint_support.h"
#include "core/async/async.h"
#include "core/net/http_client.h"
#include "core/time/instant.h"

namespace ivrelt {

namespace {

bool writeAccepted(int status) { return status >= 200 && status < 300; }

// A non-object, a missing name, a value of another type and an empty string all give nothing, so
// recordId() can go on to its next name.
std::optional<QString> keyedTextAt(const Json& json, const char* name) {
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find(name);
  if (it == json.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

WriteOutcome keyedProblem(const ApiProblem& problem) {
  WriteOutcome out;
  out.result = writeResultOf(problem);
  out.problem = problem;
  return out;
}

WriteOutcome unreadableWrite() {
  // The service took it, but what it made cannot be shown: asked again under the same key, it
  // gives the same answer.
  WriteOutcome out;
  out.result = WriteOutcome::Result::unknown;
  out.problem = ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
  return out;
}

}  // namespace

std::optional<QString> WriteOutcome::recordId() const {
  if (problem) {
    // The order decides: "orderId" counts only where "id" gave no usable text.
    for (const char* name : {"id", "orderId", "recordId"})
      if (std::optional<QString> id = keyedTextAt(problem->details(), name)) return id;
  }
  if (answer) return keyedTextAt(*answer, "id");
  return std::nullopt;
}

WriteOutcome::Result writeResultOf(const ApiProblem& problem) {
  if (problem.kind() == ApiProblemKind::network || problem.kind() == ApiProblemKind::timeout ||
      problem.kind() == ApiProblemKind::cancelled)
    return WriteOutcome::Result::unknown;
  // A problem without a status counts as 0, which comes out as unknown below: with no status there
  // is no proof that the write was turned down.
  const int status = problem.status().value_or(0);
  // Has to stand before the final return, which would call this 409 or 422 refused and present a
  // stored write as a rejected one. With any other code, a 409 is refused.
  if ((status == 409 || status == 422) && problem.code() == QStringLiteral("IDEMPOTENCY_KEY_REUSED"))
    return WriteOutcome::Result::recorded;
  if (status == 0 || status == 408 || status == 429 || status >= 500) return WriteOutcome::Result::unknown;
  return WriteOutcome::Result::refused;
}

OpeningKey::OpeningKey() : value_(freshValue()) {}

// prefix_ is declared before value_ and so is already set when freshValue() reads it; swapping the
// two members would break this.
OpeningKey::OpeningKey(QString prefix) : prefix_(std::move(prefix)), value_(freshValue()) {}

QString OpeningKey::freshValue() const {
  if (prefix_.isEmpty()) return QUuid::createUuid().toString(QUuid::WithoutBraces);
  return prefix_ + QString::number(Instant::nowUtc().utcMicros());
}

OpeningKey OpeningKey::fixed(QString key) {
  OpeningKey made;
  made.value_ = std::move(key);
  made.fixed_ = true;
  return made;
}

net::RequestExtras OpeningKey::extras() const {
  net::RequestExtras extras;
  extras.idempotencyKey = value_;
  return extras;
}

KeyedRequest OpeningKey::take(KeyedRequest made) {
  // While a request is held, `made` is ignored even if the form's fields have changed since.
  if (!held_) held_ = std::move(made);
  return *held_;
}

void OpeningKey::settle(const WriteOutcome& outcome) {
  if (outcome.unknown()) return;
  held_.reset();
  if (!fixed_) value_ = fresh();
}

void OpeningKey::renew() {
  held_.reset();
  if (!fixed_) value_ = fresh();
}

QString OpeningKey::fresh() const {
  // A key made by the clock could come out as the last one within its microsecond.
  QString made = freshValue();
  while (made == value_) made = freshValue();
  return made;
}

QCoro::Task<WriteOutcome> sendKeyed(std::shared_ptr<net::HttpClient> http, KeyedRequest request, QString key,
                                    KeyedAnswer answer) {
  const bool reads = answer == KeyedAnswer::json;
  net::RequestExtras extras;
  extras.idempotencyKey = key;
  net::RequestOptions options = api::detail::requestOptions(request.method.constData(), request.path, extras);
  // The held bytes go out as they are, not built again from JSON, so a retry matches the first
  // attempt byte for byte.
  options.body = net::RawBody{request.body, QStringLiteral("application/json")};
  WriteOutcome out;
  try {
    const net::HttpResponse response = co_await http->fetch(std::move(options));
    const Json* json = std::get_if<Json>(&response.data);
    // When the answer is wanted, a bare string, number or null counts as unreadable. A 204 is the
    // exception: it stays done, with no answer set.
    if (json && (json->is_object() || json->is_array())) {
      if (reads) out.answer = *json;
    } else if (reads && response.status != 204) {
      out = unreadableWrite();
    }
  } catch (const net::HttpFailure& failure) {
    // A failure can still carry a 2xx status, for example a 200 whose body could not be read. The
    // write was accepted, so it is unknown when the answer is wanted and done when it is ignored,
    // but not refused.
    if (failure.response() && writeAccepted(failure.response()->status)) {
      if (reads) out = unreadableWrite();
    } else {
      out = keyedProblem(ApiProblem::fromHttpError(failure));
    }
  } catch (const ApiProblem& problem) {
    out = keyedProblem(problem);
  } catch (...) {
    // The client gives every failure of the exchange as an HttpFailure: anything else came while
    // reading a 2xx answer.
    if (reads) out = unreadableWrite();
  }
  co_return out;
}

KeyedSend keyedSender(std::shared_ptr<net::HttpClient> http, KeyedAnswer answer) {
  // Not a coroutine itself: it passes copies on to sendKeyed(), whose frame owns them, so the
  // sender may be destroyed while a request is under way.
  return [http, answer](KeyedRequest request, QString key) {
    return sendKeyed(http, std::move(request), std::move(key), answer);
  };
}

QCoro::Task<KeyedAttempt> sendAttempt(KeyedWrite write, KeyedRequest request, QString key) {
  KeyedAttempt out;
  out.outcome = co_await write.send(std::move(request), std::move(key));
  WriteOutcome& outcome = out.outcome;
  // Runs before the record is taken below, so a rejected answer leaves the attempt without a
  // record. A done outcome with no answer skips this test.
  if (outcome.done() && outcome.answer && write.readable && !write.readable(*outcome.answer)) {
    outcome.result = WriteOutcome::Result::unknown;
    outcome.problem = ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
  }
  if (outcome.done()) {
    out.record = outcome.answer.value_or(Json::object());
  } else if (outcome.recorded()) {
    out.record = Json::object();
    if (write.fetch) {
      // May be empty; fetch is called all the same and has to cope without an id.
      const std::optional<QString> id = outcome.recordId();
      try {
        out.record = co_await write.fetch(id);
      } catch (const ApiProblem&) {
        // Stored all the same: shown as done, without the record's figures.
      }
    }
  }
  co_return out;
}

QByteArray writeBody(const Json& body) { return QByteArray::fromStdString(body.dump()); }

}  // namespace ivrelt
