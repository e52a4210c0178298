#pragma once
// A scripted HTTP service on 127.0.0.1 for tests: real sockets, its own threads, an ephemeral
// port. Answers are scripted per method and raw path; every request received is logged.
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/api/json.h"

namespace ivrelt::test {

// One request as it went over the wire.
struct FakeRequest {
  std::string method;
  std::string path;   // raw, percent-escapes as sent
  std::string query;  // raw, without the "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header, names compared without case.
  std::optional<std::string> header(const std::string& name) const;
};

struct FakeAnswer {
  enum class Mode {
    reply,   // status, headers, body
    drop,    // close the connection without answering
    hang,    // never answer until the service stops
    events,  // 200 text/event-stream fed by FakeService::pushEvent
  };

  Mode mode = Mode::reply;
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType = "application/json";
  std::string body;
  std::chrono::milliseconds delay{0};  // before the headers
  // Non-zero: the body goes out in parts of this size with `chunkInterval` before each part after
  // the first.
  size_t chunkSize = 0;
  std::chrono::milliseconds chunkInterval{0};
  bool chunkedEncoding = false;  // else a content-length header announces the whole body
  // Close the connection after this many body bytes (a body cut short).
  std::optional<size_t> dropAfter;

  static FakeAnswer json(const Json& body, int status = 200);
  static FakeAnswer text(std::string body, int status = 200, std::string contentType = "text/plain; charset=utf-8");
  static FakeAnswer empty(int status = 204);
  static FakeAnswer dropped();
  static FakeAnswer hanging();
  static FakeAnswer eventStream();

  FakeAnswer& withHeader(std::string name, std::string value);
  FakeAnswer& withDelay(std::chrono::milliseconds before);
  FakeAnswer& inChunks(size_t size, std::chrono::milliseconds interval, bool chunked = false);
  FakeAnswer& cutAfter(size_t bytes);
};

using FakeHandler = std::function<FakeAnswer(const FakeRequest&)>;

class FakeService {
 public:
  // Starts listening on an ephemeral port, or on `port` when given; throws std::runtime_error
  // when that fails within a few seconds.
  explicit FakeService(int port = 0);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // "http://127.0.0.1:<port>"
  QString baseUrl() const;
  int port() const { return port_; }

  // Every write (POST, PUT, PATCH, DELETE) kept by its idempotency key, as a careful service
  // keeps it: a key that already has a 2xx answer is not routed again; the same request gets
  // that answer, another one 422 "IDEMPOTENCY_KEY_REUSED" naming the stored answer's id. Off
  // unless asked for: endpoint tables script several answers under one fixed key.
  void keepWritesByKey(bool on = true);

  // Unscripted routes answer 404 with a JSON body.
  void on(const std::string& method, const std::string& path, FakeAnswer answer);
  void on(const std::string& method, const std::string& path, FakeHandler handler);
  // Answers in turn; the last one repeats.
  void onSequence(const std::string& method, const std::string& path, std::vector<FakeAnswer> answers);

  // Raw text for the event stream of `path` ("data: {...}\n\n"); kept until a stream takes it.
  void pushEvent(const std::string& path, std::string text);
  // Ends the open stream of `path` normally, or by dropping its connection.
  void endEvents(const std::string& path);
  void dropEvents(const std::string& path);

  std::vector<FakeRequest> requests() const;
  size_t requestCount() const;
  void clearRequests();

  // Stops answering and closes every connection; bounded in time. Called by the destructor.
  void stop();

 private:
  struct Channel;
  struct Impl;

  FakeAnswer answerFor(const FakeRequest& request);
  FakeAnswer routeAnswer(const FakeRequest& request);
  Channel& channel(const std::string& path);  // with mutex_ held
  // Waits up to `d` or until stop(); true when stopped.
  bool waitOrStop(std::chrono::milliseconds d);

  std::unique_ptr<Impl> impl_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::map<std::string, std::vector<FakeHandler>> routes_;  // "METHOD path" -> handlers in turn
  std::map<std::string, size_t> served_;
  std::map<std::string, std::unique_ptr<Channel>> channels_;
  std::vector<FakeRequest> log_;
  // The stored 2xx answer of each idempotency key, with the request it answered.
  std::map<std::string, std::pair<std::string, FakeAnswer>> keyed_;
  bool keepByKey_ = false;
  // Connections seen, to close at stop: (socket, peer port).
  std::vector<std::pair<int, int>> connections_;

  friend struct Impl;
};

// What a write route meets on one request, drawn by FakeIdempotentWrites' fault source.
enum class FakeFault {
  none,
  timeoutBeforeCommit,  // silent past the client's time-out; nothing is committed
  timeoutAfterCommit,   // committed, then silent past the client's time-out
  status500,
  status502,
  status408,
  status429,
  reset,  // the connection is dropped before anything is committed
  slow,   // answered late, within the client's time-out
};

// A write route as a careful service keeps it: each idempotency key is committed once, a repeat
// of a committed key with the same body gets the first answer again, and one with another body
// is refused (422 "IDEMPOTENCY_KEY_REUSED", naming the key's sale in details.orderId). Counts commits and the requests
// in flight at once. Copies share one state; install it with service.on("POST", path, writes.handler()).
class FakeIdempotentWrites {
 public:
  struct Commit {
    std::string key;
    std::string tenant;  // the request's x-tenant-id
    Json body;
  };
  // The answer body for the n-th commit (from 1).
  using Answerer = std::function<Json(const Commit&, size_t n)>;

  // `stall` is how long a time-out fault stays silent; `slow` delays a slow answer.
  explicit FakeIdempotentWrites(Answerer answer, std::chrono::milliseconds stall = std::chrono::milliseconds(600),
                                std::chrono::milliseconds slow = std::chrono::milliseconds(50));

  // Draws the fault of each request (on the service's threads); none by default.
  void setFaults(std::function<FakeFault(const FakeRequest&)> draw);
  // Runs on each new commit, after it is made and before it is answered.
  void onCommit(std::function<void(const Commit&)> hook);

  FakeHandler handler() const;

  std::vector<Commit> commits() const;
  size_t requests() const;
  size_t inFlight() const;
  size_t maxInFlight() const;
  // Known keys sent with another body (refused with 422).
  size_t reused() const;
  // Requests without an idempotency key (answered 400, nothing committed).
  size_t unkeyed() const;
  // Waits until no request is being handled, at most `limit`; true when idle.
  bool waitIdle(std::chrono::milliseconds limit) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Stops a service when it goes out of scope. Declared after the locals a test's handlers
// capture, it ends every answer still being given before those locals go.
class StopAtScopeEnd {
 public:
  explicit StopAtScopeEnd(FakeService& service) : service_(service) {}
  StopAtScopeEnd(const StopAtScopeEnd&) = delete;
  StopAtScopeEnd& operator=(const StopAtScopeEnd&) = delete;
  ~StopAtScopeEnd() { service_.stop(); }

 private:
  FakeService& service_;
};

}  // namespace ivrelt::test
