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
  // A key the form's opening fixes: kept over every outcome, only the held bytes are dropped
  // once an outcome is known.
  static OpeningKey fixed(QString key);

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
  // new key (a fixed one stays), for the form's next write.
  void settle(const WriteOutcome& outcome);
  // A new opening of a form kept between uses: the held bytes are dropped and a new key of the
  // same kind is made, as for a form built anew (a fixed key stays: its opening sets it again).
  void renew();

  friend bool operator==(const OpeningKey& a, const OpeningKey& b) { return a.value_ == b.value_; }

 private:
  QString fresh() const;
  QString freshValue() const;

  QString prefix_;
  QString value_;
  bool fixed_ = false;
  std::optional<KeyedRequest> held_;
};

// How a 2xx answer of a write is taken: read as JSON (one that cannot be read leaves the outcome
// unknown), or not read at all, for an endpoint whose answer says nothing: any 2xx stored it.
enum class KeyedAnswer { json, ignored };

// Sends one attempt exactly as given under `key`; never throws an ApiProblem: the outcome says.
using KeyedSend = std::function<QCoro::Task<WriteOutcome>(KeyedRequest request, QString key)>;
QCoro::Task<WriteOutcome> sendKeyed(std::shared_ptr<net::HttpClient> http, KeyedRequest request, QString key,
                                    KeyedAnswer answer = KeyedAnswer::json);
KeyedSend keyedSender(std::shared_ptr<net::HttpClient> http, KeyedAnswer answer = KeyedAnswer::json);

// How a form's write goes out and how its outcome is read.
struct KeyedWrite {
  KeyedSend send;
  // The record a reused-key refusal points at, by the id it names (when it names one).
  std::function<QCoro::Task<Json>(std::optional<QString> id)> fetch = {};
  // An answer this refuses could not be read: the outcome stays unknown.
  std::function<bool(const Json& answer)> readable = {};
};

// One attempt of a write and what came of it: the record when it is known to be stored (the
// answer, or the record fetched after a reused-key refusal; an empty object when that cannot
// be read).
struct KeyedAttempt {
  WriteOutcome outcome;
  std::optional<Json> record;
};
// Sends `request` under `key` and reads the outcome as `write` says; never throws. The caller
// takes the request from its OpeningKey before and settles the key with the outcome after, so
// a screen that is not a dialog keeps the same rules as one.
QCoro::Task<KeyedAttempt> sendAttempt(KeyedWrite write, KeyedRequest request, QString key);

// The body of a write as sent: compact JSON.
QByteArray writeBody(const Json& body);

}  // namespace ivrelt
