#pragma once
// The idempotency key of one opening of a form that writes, and the bytes that went out under
// it. A form makes the key when it opens; its first attempt takes the request's bytes, and while
// the outcome of that attempt is not known (network, time-out, 5xx, a 2xx that cannot be read)
// every retry sends those bytes again under the same key, so a press repeated after a lost
// answer is recorded once. A known refusal frees the form: its next attempt is a new write under
// a new key. A form with several writes (a product and its opening stock) keeps one per write.
#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/api_problem.h"
#include "core/api/json.h"
#include "core/net/http_types.h"

namespace ivrelt {

namespace net {
class HttpClient;
}

// One write as it goes over the wire.
struct KeyedRequest {
  QByteArray method = "POST";
  QString path;
  QByteArray body;

  friend bool operator==(const KeyedRequest&, const KeyedRequest&) = default;
};

struct WriteOutcome {
  enum class Result {
    done,      // a 2xx whose answer was read
    unknown,   // network, time-out, 408, 429, 5xx or an unreadable 2xx: it may have been recorded
    refused,   // a known refusal: nothing was recorded
    recorded,  // the service already has a write under this key: "already recorded"
  };
  Result result = Result::done;
  std::optional<Json> answer;  // done: the service's answer
  std::optional<ApiProblem> problem;

  bool done() const { return result == Result::done; }
  bool unknown() const { return result == Result::unknown; }
  bool refused() const { return result == Result::refused; }
  bool recorded() const { return result == Result::recorded; }
  // The id the service named in a reused-key refusal, or the answer's own id.
  std::optional<QString> recordId() const;
};

// How a problem leaves the outcome of a write.
WriteOutcome::Result writeResultOf(const ApiProblem& problem);

class OpeningKey {
 public:
  // A fresh random key (UUID version 4, without braces).
  OpeningKey();
  // A key of a kind the service names by its start: the prefix and the microseconds since the
  // epoch when made; a new key after a known outcome is made the same way.
  explicit OpeningKey(QString prefix);

  const QString& value() const { return value_; }
  // Request extras that carry the key.
  net::RequestExtras extras() const;

  // The request an attempt sends: the held one while an earlier attempt's outcome is unknown,
  // else `made`, which is then held until its outcome is known.
  KeyedRequest take(KeyedRequest made);
  // An attempt went out and its outcome is not known: the form must not change what it sends.
  bool pending() const { return held_.has_value(); }
  const std::optional<KeyedRequest>& held() const { return held_; }
  // After an answer: unknown keeps key and bytes; any known outcome drops the bytes and makes a
  // new key, for the form's next write.
  void settle(const WriteOutcome& outcome);

  friend bool operator==(const OpeningKey& a, const OpeningKey& b) { return a.value_ == b.value_; }

 private:
  QString fresh() const;

  QString prefix_;
  QString value_;
  std::optional<KeyedRequest> held_;
};

// Sends one attempt exactly as given under `key`; never throws an ApiProblem: the outcome says.
using KeyedSend = std::function<QCoro::Task<WriteOutcome>(KeyedRequest request, QString key)>;
QCoro::Task<WriteOutcome> sendKeyed(std::shared_ptr<net::HttpClient> http, KeyedRequest request, QString key);
KeyedSend keyedSender(std::shared_ptr<net::HttpClient> http);

// The body of a write as sent: compact JSON.
QByteArray writeBody(const Json& body);

}  // namespace ivrelt
