#pragma once
// Helpers of the HTTP client tests: clients against the fake service, failures as values, and
// loopback listeners that never answer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/net/qt_http_client.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::net::testing {

using namespace std::chrono_literals;

// Generous limits: only the time-out tests use short ones.
inline HttpTimeouts relaxedTimeouts() { return {5s, 5s, 5s}; }

inline std::shared_ptr<QtHttpClient> makeClient(const QString& baseUrl, HttpTimeouts timeouts = relaxedTimeouts()) {
  auto options = apiClientOptions(baseUrl, QStringLiteral("IvreltPOS/1.0.0 (Linux; test-box)"));
  options.timeouts = timeouts;
  return std::make_shared<QtHttpClient>(std::move(options));
}

// A client of its own fake service.
class ClientTest : public ::testing::Test {
 protected:
  ivrelt::test::FakeService service;
  std::shared_ptr<QtHttpClient> client = makeClient(service.baseUrl());
};

// The failure a request ended with, or nothing when it succeeded.
inline std::optional<HttpFailure> failureOf(QCoro::Task<HttpResponse>&& task) {
  try {
    ivrelt::test::run(std::move(task));
  } catch (const HttpFailure& f) {
    return f;
  }
  return std::nullopt;
}

inline RequestOptions request(const QString& method, const QString& path) {
  RequestOptions o;
  o.method = method;
  o.path = path;
  return o;
}

// A listening socket on 127.0.0.1 that never accepts. With `fillBacklog`, its accept queue is
// full, so further connection attempts get no answer at all.
class SilentListener {
 public:
  explicit SilentListener(bool fillBacklog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, fillBacklog ? 0 : 16), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (fillBacklog) {
      for (int i = 0; i < 4; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers_.push_back(s);
      }
    }
  }
  ~SilentListener() {
    for (int s : fillers_) ::close(s);
    ::close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// A loopback port with nothing listening on it.
inline QString closedPortUrl() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return QStringLiteral("http://127.0.0.1:%1").arg(ntohs(addr.sin_port));
}

}  // namespace ivrelt::net::testing
