/*
 * Runs a scripted HTTP server inside the test process and answers its requests from tables the
 * test fills in. A request goes from an httplib worker through the handler built in the
 * constructor, which logs it, gets an answer from answerFor (stored writes first, then the route
 * table) and plays that answer out as a reply, a stream, a stall or a cut connection. The test's
 * thread and the workers share the tables, log and event channels under one mutex, and one
 * condition variable wakes whatever waits on them. Scripted handlers run with that mutex released,
 * so they may call back into the service. Stopping sets a flag, shuts the known sockets, wakes the
 * waiters and then joins the threads, in that order. The idempotent write route at the end keeps
 * its own state and lock and plugs in as an ordinary handler.
 */
#include "fake_service.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <stdexcept>

namespace ivrelt::test {
namespace {

// A worker per open connection, made when a connection finds none idle: starting a fixed 32 with
// every server cost the tests more CPU than their requests did (each thread maps its own
// sanitizer stacks), though most servers see one or two connections.
class GrowingPool final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(fn));
    // A woken worker still counts as idle until it gets the lock, so the count is compared with
    // the queue length and not with zero. With one idle worker, a first job gives 1 < 1 and a
    // wake-up; a second job queued before that worker runs gives 1 < 2 and a new thread.
    if (idle_ < jobs_.size())
      threads_.emplace_back([this] { work(); });
    else
      wake_.notify_one();
  }

  void shutdown() override {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      // The threads are taken out under the lock but joined without it, because a worker needs the
      // mutex to leave its wait.
      threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) t.join();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] { return !jobs_.empty() || stop_; });
      --idle_;
      // The wait ended with no job, so stop_ is set. Jobs queued before the stop are still run
      // before a worker leaves.
      if (jobs_.empty()) return;
      std::function<void()> fn = std::move(jobs_.front());
      jobs_.pop_front();
      // A job lasts as long as its connection, so it must run unlocked or no other connection
      // could be queued.
      lock.unlock();
      fn();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stop_ = false;
};

// The four-iterator std::equal also compares lengths, so a prefix does not match. The characters
// are taken as unsigned because std::tolower is undefined for negative values.
bool equalsNoCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Gives the port in host byte order, or -1 for an address that is not IP, which matches no real
// port.
int portOf(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  return -1;
}

// True when `fd` is the server side of the connection from `peerPort` to `localPort`.
bool isConnection(int fd, int localPort, int peerPort) {
  sockaddr_storage local{}, peer{};
  socklen_t localLen = sizeof local, peerLen = sizeof peer;
  // This fails for descriptors that are not sockets, such as open files, and so passes over them.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) return false;
  // A listening socket has no peer and is ruled out here.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) return false;
  // With the service on 40000 and a client on 51000, the server side reads local 40000 and peer
  // 51000. The client's own socket in this process reads the two the other way round and does not
  // match.
  return portOf(local) == localPort && portOf(peer) == peerPort;
}

// httplib hides a handler's socket; find it by its ports (the client runs in this process too).
int findConnection(int localPort, int peerPort) {
  // With the error code overload, a directory that cannot be opened gives an empty range instead
  // of an exception, and the result is -1.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (...) {
      continue;
    }
    if (isConnection(fd, localPort, peerPort)) return fd;
  }
  return -1;
}

// httplib can add these entries to a request's headers itself. They never crossed the wire, so the
// log leaves them out.
const char* const kPseudoHeaders[] = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

}  // namespace

std::optional<std::string> FakeRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (equalsNoCase(n, name)) return v;
  // Nothing means the header was absent; a header sent with no value gives an empty string
  // instead.
  return std::nullopt;
}

FakeAnswer FakeAnswer::json(const Json& body, int status) {
  FakeAnswer a;
  a.status = status;
  a.body = body.dump();
  return a;
}

FakeAnswer FakeAnswer::text(std::string body, int status, std::string contentType) {
  FakeAnswer a;
  a.status = status;
  a.body = std::move(body);
  a.contentType = std::move(contentType);
  return a;
}

FakeAnswer FakeAnswer::empty(int status) {
  FakeAnswer a;
  a.status = status;
  // With neither a body nor a content type, the handler sets no content at all, so no content-type
  // header is announced.
  a.contentType.clear();
  return a;
}

FakeAnswer FakeAnswer::dropped() {
  FakeAnswer a;
  a.mode = Mode::drop;
  return a;
}

FakeAnswer FakeAnswer::hanging() {
  FakeAnswer a;
  a.mode = Mode::hang;
  return a;
}

FakeAnswer FakeAnswer::eventStream() {
  FakeAnswer a;
  a.mode = Mode::events;
  a.contentType = "text/event-stream";
  return a;
}

FakeAnswer& FakeAnswer::withHeader(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

FakeAnswer& FakeAnswer::withDelay(std::chrono::milliseconds before) {
  delay = before;
  return *this;
}

FakeAnswer& FakeAnswer::inChunks(size_t size, std::chrono::milliseconds interval, bool chunked) {
  chunkSize = size;
  chunkInterval = interval;
  chunkedEncoding = chunked;
  return *this;
}

FakeAnswer& FakeAnswer::cutAfter(size_t bytes) {
  dropAfter = bytes;
  return *this;
}

// The event stream state of one path, guarded by the service's mutex. Text and flags may be set
// before a client connects and wait here for its stream. The two flags work once: the stream that
// acts on one clears it, so the next connection starts without it.
struct FakeService::Channel {
  uint64_t generation = 0;  // the newest connection takes the events; older ones are dropped
  std::deque<std::string> pending;
  bool end = false;
  bool drop = false;
};

struct FakeService::Impl {
  httplib::Server server;
};

FakeService::FakeService(int port) : impl_(std::make_unique<Impl>()) {
  auto& server = impl_->server;
  // One thread per open connection: room for several clients with keep-alive connections.
  server.new_task_queue = [] { return new GrowingPool; };
  // An idle keep-alive connection holds its worker thread for up to this many seconds.
  server.set_keep_alive_timeout(2);
  server.set_read_timeout(std::chrono::seconds(5));
  server.set_write_timeout(std::chrono::seconds(5));

  // Runs on a worker thread, several at a time. Providers set on the response are called after
  // this function has returned, so they must capture by value what they use.
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    FakeRequest request;
    request.method = req.method;
    // The raw target is split at the first question mark, which keeps percent-escapes as sent:
    // "/a%20b?x=1" gives the path "/a%20b" and the query "x=1". Without a question mark, substr
    // takes the whole target as the path.
    const auto q = req.target.find('?');
    request.path = req.target.substr(0, q);
    if (q != std::string::npos) request.query = req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers) {
      if (std::find(std::begin(kPseudoHeaders), std::end(kPseudoHeaders), name) != std::end(kPseudoHeaders)) continue;
      request.headers.emplace_back(name, value);
    }
    request.body = req.body;

    // port_ is set before the listening thread starts and does not change afterwards, so it is
    // read without the mutex.
    const int fd = findConnection(port_, req.remote_port);
    {
      std::lock_guard lock(mutex_);
      log_.push_back(request);
      // stop() may already have gone through connections_. A connection first seen after that
      // would be missed, so it is shut here, under the same mutex.
      if (fd >= 0 && stopping_)
        ::shutdown(fd, SHUT_RDWR);
      else if (fd >= 0 && std::find(connections_.begin(), connections_.end(), std::pair{fd, req.remote_port}) ==
                              connections_.end())
        connections_.emplace_back(fd, req.remote_port);
    }
    // The socket is shut down but not closed: httplib still owns the descriptor, and closing it
    // here would let its number be reused under httplib.
    auto dropConnection = [fd] {
      if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    };

    FakeAnswer answer = answerFor(request);
    // True means the service is stopping, so no answer is prepared.
    if (waitOrStop(answer.delay)) return;
    switch (answer.mode) {
      case FakeAnswer::Mode::drop:
        dropConnection();
        return;
      case FakeAnswer::Mode::hang:
        // The hour is only an upper bound; stop() ends the wait early.
        waitOrStop(std::chrono::hours(1));
        dropConnection();
        return;
      case FakeAnswer::Mode::events: {
        res.status = 200;
        for (const auto& [n, v] : answer.headers) res.set_header(n, v);
        const std::string path = request.path;
        uint64_t generation = 0;
        {
          std::lock_guard lock(mutex_);
          // Takes the path's stream over. If the first connection got 1, the second makes it 2,
          // and the first, woken by the notify below, sees 2 != 1 and drops itself.
          generation = ++channel(path).generation;
        }
        cv_.notify_all();
        // httplib calls this provider again and again until it returns false or marks the stream
        // done. Each call sleeps until there is text, an end, a drop, a newer connection or a
        // stop.
        res.set_chunked_content_provider(
            answer.contentType, [this, path, generation, dropConnection](size_t, httplib::DataSink& sink) {
              std::unique_lock lock(mutex_);
              // The reference stays valid while the lock is released below, because channels are
              // never removed from the map.
              Channel& ch = channel(path);
              cv_.wait(lock, [&] {
                return stopping_ || ch.generation != generation || !ch.pending.empty() || ch.end || ch.drop;
              });
              // Checked before the queue is touched, so a replaced stream waking up leaves the
              // waiting text to the newer one.
              if (ch.generation != generation) {
                dropConnection();
                return false;
              }
              while (!ch.pending.empty()) {
                std::string text = std::move(ch.pending.front());
                ch.pending.pop_front();
                // Writing to a slow client can block, and pushEvent, other requests and stop()
                // need the mutex meanwhile.
                lock.unlock();
                const bool ok = sink.write(text.data(), text.size());
                lock.lock();
                if (!ok) return false;
              }
              // Comes after the queue is emptied, so text pushed before dropEvents still reaches
              // the client ahead of the cut. The same holds for endEvents below.
              if (stopping_ || ch.drop) {
                ch.drop = false;
                dropConnection();
                return false;
              }
              if (ch.end) {
                ch.end = false;
                // Ends the chunked body properly, so the client sees a complete response and not a
                // broken connection.
                sink.done();
              }
              return true;
            });
        return;
      }
      case FakeAnswer::Mode::reply:
        break;
    }

    res.status = answer.status;
    for (const auto& [n, v] : answer.headers) res.set_header(n, v);
    if (answer.chunkSize == 0 && !answer.dropAfter && !answer.chunkedEncoding) {
      if (answer.body.empty()) {
        if (!answer.contentType.empty()) res.set_content(answer.body, answer.contentType);
        return;
      }
      // Sent as it is, through a provider: a body set whole would be compressed for a client that
      // accepts it (the client asks for Brotli, at about a second a megabyte), which a test or a
      // benchmark then measures instead of the program.
      auto whole = std::make_shared<const std::string>(std::move(answer.body));
      // The known size gives the response a content-length. The lambda shares ownership of the
      // body, which must outlive this handler.
      res.set_content_provider(whole->size(), answer.contentType,
                               [whole](size_t offset, size_t, httplib::DataSink& sink) {
                                 return sink.write(whole->data() + offset, whole->size() - offset);
                               });
      return;
    }
    // Without a chunk size the whole body is one part, as when only a cut or chunked encoding was
    // asked for.
    const size_t part = answer.chunkSize > 0 ? answer.chunkSize : answer.body.size();
    // Sends one part per call, starting at the offset httplib has reached. A 10-byte body in parts
    // of 4 goes out as 4, 4 and 2 bytes.
    auto provider = [this, answer, part, dropConnection](size_t offset, httplib::DataSink& sink) {
      if (offset > 0 && waitOrStop(answer.chunkInterval)) return false;
      size_t n = std::min(part, answer.body.size() - offset);
      // With parts of 4 and a cut after 6, the part at offset 0 passes (4 < 6); the one at offset
      // 4 would reach 8, so it is trimmed to 2 bytes and the connection is dropped. A cut after 0
      // bytes drops before any body, and a cut beyond the body's end never happens.
      if (answer.dropAfter && offset + n >= *answer.dropAfter) {
        n = *answer.dropAfter > offset ? *answer.dropAfter - offset : 0;
        if (n > 0) sink.write(answer.body.data() + offset, n);
        dropConnection();
        return false;
      }
      if (!sink.write(answer.body.data() + offset, n)) return false;
      // A chunked body has no announced length, so its end must be marked. With a content-length,
      // httplib stops by itself once all bytes are out.
      if (answer.chunkedEncoding && offset + n >= answer.body.size()) sink.done();
      return true;
    };
    if (answer.chunkedEncoding)
      res.set_chunked_content_provider(answer.contentType, provider);
    else
      res.set_content_provider(
          answer.body.size(), answer.contentType,
          [provider](size_t offset, size_t, httplib::DataSink& sink) { return provider(offset, sink); });
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Patch(".*", handle);
  server.Delete(".*", handle);
  server.Options(".*", handle);
  // Answers go out as written: with Nagle's delay each small answer after the first waited for
  // the client's delayed acknowledgement, about 40 ms a request on loopback.
  server.set_tcp_nodelay(true);

  if (port > 0) {
    // The library's default SO_REUSEPORT would let a second service bind the same port and
    // take some of the connections, and without SO_REUSEADDR a restart fails while the last
    // run's connections linger: a given port is this service's alone, and at once.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
  }
  port_ = port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
  // Both bind calls report failure as -1 here, before any thread exists to clean up.
  if (port_ <= 0) throw std::runtime_error("FakeService: cannot bind to 127.0.0.1");
  thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
  // The constructor returns only once the server accepts connections, so a test can send its first
  // request at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // A constructor that throws does not run the destructor, and destroying a thread that is
      // still joinable would end the process.
      stop();
      throw std::runtime_error("FakeService: did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FakeService::~FakeService() { stop(); }

QString FakeService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void FakeService::on(const std::string& method, const std::string& path, FakeAnswer answer) {
  on(method, path, [answer = std::move(answer)](const FakeRequest&) { return answer; });
}

void FakeService::on(const std::string& method, const std::string& path, FakeHandler handler) {
  std::lock_guard lock(mutex_);
  const std::string key = method + ' ' + path;
  // Scripting a route again replaces its earlier handlers, and its count of served answers
  // restarts at zero.
  routes_[key] = {std::move(handler)};
  served_[key] = 0;
}

void FakeService::onSequence(const std::string& method, const std::string& path, std::vector<FakeAnswer> answers) {
  std::lock_guard lock(mutex_);
  const std::string key = method + ' ' + path;
  auto& handlers = routes_[key];
  handlers.clear();
  // An empty list leaves the route without handlers, which routeAnswer treats like an unscripted
  // route and answers with 404.
  for (auto& a : answers) handlers.push_back([a = std::move(a)](const FakeRequest&) { return a; });
  served_[key] = 0;
}

namespace {

bool isWrite(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// Builds the refusal from the stored answer: a stored {"id": "s1", "total": 5} gives details
// {"id": "s1"}. Parsing does not throw, so a stored body that is not a JSON object just leaves the
// details empty.
FakeAnswer reusedKey(const FakeAnswer& stored) {
  Json details = Json::object();
  const Json answer = Json::parse(stored.body, nullptr, false);
  for (const char* name : {"id", "orderId"})
    if (answer.is_object() && answer.contains(name)) details[name] = answer[name];
  return FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                               {"message", "This idempotency key was used with another request."},
                               {"details", details}},
                          422);
}

}  // namespace

void FakeService::keepWritesByKey(bool on) {
  std::lock_guard lock(mutex_);
  keepByKey_ = on;
}

FakeAnswer FakeService::answerFor(const FakeRequest& request) {
  // Every write is kept by its idempotency key as a careful service keeps it: the same key with
  // the same request gets the first stored answer again, with another request a reused-key
  // refusal. Only a 2xx is stored, so a retry after a failure reaches the route again.
  bool keep = false;
  {
    std::lock_guard lock(mutex_);
    keep = keepByKey_;
  }
  const std::optional<std::string> idempotency =
      keep && isWrite(request.method) ? request.header("idempotency-key") : std::nullopt;
  // Method, path and body together decide whether a repeated key carries the same request.
  const std::string sent = request.method + ' ' + request.path + '\n' + request.body;
  if (idempotency && !idempotency->empty()) {
    std::lock_guard lock(mutex_);
    if (auto it = keyed_.find(*idempotency); it != keyed_.end()) {
      if (it->second.first == sent) return it->second.second;
      return reusedKey(it->second.second);
    }
  }
  FakeAnswer answer = routeAnswer(request);
  // Dropped, hanging, streamed and cut answers are not stored either, since the client never got a
  // complete reply to repeat.
  if (idempotency && !idempotency->empty() && answer.mode == FakeAnswer::Mode::reply && answer.status >= 200 &&
      answer.status < 300 && !answer.dropAfter) {
    std::lock_guard lock(mutex_);
    keyed_.emplace(*idempotency, std::make_pair(sent, answer));
  }
  return answer;
}

// The handler is copied under the lock and called after its release. It may therefore call the
// service's own methods, and scripting the route again meanwhile does not destroy the handler
// being run.
FakeAnswer FakeService::routeAnswer(const FakeRequest& request) {
  FakeHandler handler;
  {
    std::lock_guard lock(mutex_);
    const std::string key = request.method + ' ' + request.path;
    auto it = routes_.find(key);
    if (it == routes_.end() || it->second.empty())
      return FakeAnswer::json(Json{{"message", "No route"}, {"route", key}}, 404);
    size_t& n = served_[key];
    // The index stops at the last handler: with two of them, requests 1, 2 and 3 get the first,
    // the second and the second.
    handler = it->second[std::min(n, it->second.size() - 1)];
    ++n;
  }
  return handler(request);
}

FakeService::Channel& FakeService::channel(const std::string& path) {
  // Whichever comes first, a pushed event or a connecting client, creates the channel.
  auto& ch = channels_[path];
  if (!ch) ch = std::make_unique<Channel>();
  return *ch;
}

void FakeService::pushEvent(const std::string& path, std::string text) {
  {
    std::lock_guard lock(mutex_);
    channel(path).pending.push_back(std::move(text));
  }
  // Streams, delays and hanging answers all wait on this one condition variable, so waking a
  // single waiter could pick one that has nothing to do with this path.
  cv_.notify_all();
}

void FakeService::endEvents(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    channel(path).end = true;
  }
  cv_.notify_all();
}

void FakeService::dropEvents(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    channel(path).drop = true;
  }
  cv_.notify_all();
}

// A zero delay does not sleep but still reports a stop. When the time runs out first, the result
// is false.
bool FakeService::waitOrStop(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  if (d.count() <= 0) return stopping_;
  return cv_.wait_for(lock, d, [this] { return stopping_; });
}

std::vector<FakeRequest> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

size_t FakeService::requestCount() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

void FakeService::clearRequests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Must not be called from a handler: the join waits for the workers, and so for that handler
// itself.
void FakeService::stop() {
  {
    std::lock_guard lock(mutex_);
    // A later call finds the thread joined and returns, so an explicit stop followed by the
    // destructor does the work once.
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    // Wakes workers parked on idle keep-alive connections; fds are checked again in case a
    // closed connection's number was reused meanwhile.
    for (const auto& [fd, peerPort] : connections_)
      if (isConnection(fd, port_, peerPort)) ::shutdown(fd, SHUT_RDWR);
    connections_.clear();
  }
  // Must come before the join, because hanging answers and open event streams hold workers until
  // they are woken.
  cv_.notify_all();
  impl_->server.stop();
  if (thread_.joinable()) thread_.join();
}

// Shared by the route object, its copies and the handlers made from it, so an installed handler
// keeps it alive by itself. The answerer and the two delays are set at construction; what changes
// later is guarded by the mutex.
struct FakeIdempotentWrites::State {
  Answerer answer;
  std::chrono::milliseconds stall;
  std::chrono::milliseconds slow;
  mutable std::mutex mutex;
  mutable std::condition_variable idle;
  std::function<FakeFault(const FakeRequest&)> draw;
  std::function<void(const Commit&)> onCommit;
  std::vector<Commit> commits;
  std::map<std::string, Json> answers;        // by key
  std::map<std::string, std::string> bodies;  // the committed request of each key, as sent
  size_t requests = 0;
  size_t reused = 0;
  size_t inFlight = 0;
  size_t maxInFlight = 0;
  size_t unkeyed = 0;
};

FakeIdempotentWrites::FakeIdempotentWrites(Answerer answer, std::chrono::milliseconds stall,
                                           std::chrono::milliseconds slow)
    : state_(std::make_shared<State>()) {
  state_->answer = std::move(answer);
  state_->stall = stall;
  state_->slow = slow;
}

void FakeIdempotentWrites::setFaults(std::function<FakeFault(const FakeRequest&)> draw) {
  std::lock_guard lock(state_->mutex);
  state_->draw = std::move(draw);
}

void FakeIdempotentWrites::onCommit(std::function<void(const Commit&)> hook) {
  std::lock_guard lock(state_->mutex);
  state_->onCommit = std::move(hook);
}

FakeHandler FakeIdempotentWrites::handler() const {
  return [st = state_](const FakeRequest& request) -> FakeAnswer {
    std::function<FakeFault(const FakeRequest&)> draw;
    {
      std::lock_guard lock(st->mutex);
      ++st->requests;
      // The request counts itself before the comparison: with one already in flight and a maximum
      // of 1, both become 2.
      st->maxInFlight = std::max(st->maxInFlight, ++st->inFlight);
      draw = st->draw;
    }
    // Its destructor counts the request out on every way out of the handler, early returns and
    // exceptions included. That happens before the service writes the answer, so an idle route
    // does not mean that the client has its reply.
    struct Leave {
      State& s;
      ~Leave() {
        {
          std::lock_guard lock(s.mutex);
          --s.inFlight;
        }
        s.idle.notify_all();
      }
    } leave{*st};

    const auto key = request.header("idempotency-key");
    // A request without a key is refused before a fault is drawn, so the fault source does not see
    // it.
    if (!key || key->empty()) {
      std::lock_guard lock(st->mutex);
      ++st->unkeyed;
      return FakeAnswer::json(Json{{"message", "An idempotency key is required"}}, 400);
    }
    // Called without the lock, so requests handled at the same time may run the fault source in
    // parallel.
    const FakeFault fault = draw ? draw(request) : FakeFault::none;
    switch (fault) {
      case FakeFault::timeoutBeforeCommit:
        // Returns after the stall without reaching the commit, so a retry with the same key is
        // committed as new.
        std::this_thread::sleep_for(st->stall);
        return FakeAnswer::dropped();
      case FakeFault::status500:
        return FakeAnswer::json(Json{{"message", "Internal error"}}, 500);
      case FakeFault::status502:
        return FakeAnswer::text("Bad gateway", 502);
      case FakeFault::status408:
        return FakeAnswer::json(Json::object(), 408);
      case FakeFault::status429:
        return FakeAnswer::json(Json::object(), 429).withHeader("retry-after", "1");
      case FakeFault::reset:
        return FakeAnswer::dropped();
      case FakeFault::slow:
        // Only delays the request, which then goes on to the commit below.
        std::this_thread::sleep_for(st->slow);
        break;
      case FakeFault::none:
      case FakeFault::timeoutAfterCommit:
        break;
    }

    Json body;
    // Set only when this request makes the commit, so a repeated key does not run the hook again.
    std::optional<Commit> fresh;
    std::function<void(const Commit&)> hook;
    {
      // Lookup and commit share one lock, so two simultaneous requests with the same key make one
      // commit.
      std::lock_guard lock(st->mutex);
      auto it = st->answers.find(*key);
      // A known key with another request is refused, as a careful service does: the key has
      // its sale already, and this is not it.
      if (it != st->answers.end() && st->bodies[*key] != request.body) {
        // The bodies were compared as raw text, so the same JSON with its fields in another order
        // also counts as another request.
        ++st->reused;
        Json details = Json::object();
        if (it->second.is_object() && it->second.contains("orderId")) details["orderId"] = it->second["orderId"];
        return FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                     {"message", "This idempotency key was used with another request."},
                                     {"details", details}},
                                422);
      }
      if (it == st->answers.end()) {
        Commit c{*key, request.header("x-tenant-id").value_or(""), Json::parse(request.body, nullptr, false)};
        st->commits.push_back(c);
        // The commit is already in the list, so the first one gets n = 1. The answerer runs with
        // the mutex held and must not call this route's own methods, which would lock it again.
        body = st->answer(c, st->commits.size());
        st->answers.emplace(*key, body);
        st->bodies.emplace(*key, request.body);
        fresh = std::move(c);
        // Copied under the lock but run after its release, so the hook may read commits() and the
        // counters.
        hook = st->onCommit;
      } else {
        body = it->second;
      }
    }
    if (fresh && hook) hook(*fresh);
    // The commit stands although the client hears nothing; its retry with the same key and body
    // finds the stored answer.
    if (fault == FakeFault::timeoutAfterCommit) {
      std::this_thread::sleep_for(st->stall);
      return FakeAnswer::dropped();
    }
    // A repeat gets the same 201 as the first answer, so the client cannot tell them apart by
    // status.
    return FakeAnswer::json(body, 201);
  };
}

std::vector<FakeIdempotentWrites::Commit> FakeIdempotentWrites::commits() const {
  std::lock_guard lock(state_->mutex);
  return state_->commits;
}

size_t FakeIdempotentWrites::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

size_t FakeIdempotentWrites::inFlight() const {
  std::lock_guard lock(state_->mutex);
  return state_->inFlight;
}

size_t FakeIdempotentWrites::maxInFlight() const {
  std::lock_guard lock(state_->mutex);
  return state_->maxInFlight;
}

size_t FakeIdempotentWrites::reused() const {
  std::lock_guard lock(state_->mutex);
  return state_->reused;
}

size_t FakeIdempotentWrites::unkeyed() const {
  std::lock_guard lock(state_->mutex);
  return state_->unkeyed;
}

// Returns true at once when nothing is in flight, even if no request has arrived yet.
bool FakeIdempotentWrites::waitIdle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->idle.wait_for(lock, limit, [this] { return state_->inFlight == 0; });
}

}  // namespace ivrelt::test
