#include "host/single_instance.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#endif

namespace ivrelt::host {

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
#ifndef Q_OS_WIN
  server_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
#endif
  // The Windows mutex is never closed: the system drops it with the process.
}

#ifdef Q_OS_WIN

bool SingleInstance::claim() {
  HANDLE handle = CreateMutexW(nullptr, TRUE, L"Local\\IvreltPOS.SingleInstance");
  if (handle != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) return false;
  mutex_ = handle;
  return true;
}

void SingleInstance::bringFirstForward() {
  HWND window = FindWindowW(nullptr, L"Ivrelt");
  if (window == nullptr) return;
  ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

void SingleInstance::listen(std::function<void()>) {}

QString SingleInstance::socketPath() const { return {}; }

#else

namespace {
constexpr int kWaitMs = 2000;
// A request is one short line; a peer sending more is not one of ours.
constexpr qsizetype kMaxRequest = 64;

// The socket's address; false when the path does not fit in one.
bool socketAddress(const QString& path, sockaddr_un& address) {
  const QByteArray name = QFile::encodeName(path);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (name.isEmpty() || std::size_t(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
  return true;
}

// One accepted connection: reads a line, answers a "raise" and closes.
class Peer : public QObject {
 public:
  Peer(int fd, std::function<void()> onRaise, QObject* parent)
      : QObject(parent), fd_(fd), onRaise_(std::move(onRaise)), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { onReadable(); });
  }
  ~Peer() override { closeSocket(); }

 private:
  void closeSocket() {
    if (fd_ < 0) return;
    notifier_.setEnabled(false);
    ::close(fd_);
    fd_ = -1;
  }
  void end() {
    closeSocket();
    deleteLater();
  }
  void onReadable() {
    char chunk[kMaxRequest + 1];
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) return end();
    received_.append(chunk, qsizetype(got));
    const qsizetype newline = received_.indexOf('\n');
    if (newline < 0) {
      if (received_.size() > kMaxRequest) end();
      return;
    }
    const QByteArray request = received_.left(std::min(newline, kMaxRequest)).trimmed();
    const std::function<void()> onRaise = onRaise_;
    end();
    if (request == "raise") onRaise();
  }

  int fd_;
  std::function<void()> onRaise_;
  QSocketNotifier notifier_;
  QByteArray received_;
};

// The first instance's listening socket; its file goes with it.
class Listener : public QObject {
 public:
  Listener(int fd, QString path, std::function<void()> onRaise)
      : fd_(fd), path_(std::move(path)), onRaise_(std::move(onRaise)), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { acceptAll(); });
  }
  ~Listener() override {
    notifier_.setEnabled(false);
    ::close(fd_);
    ::unlink(QFile::encodeName(path_).constData());
  }

 private:
  void acceptAll() {
    for (;;) {
      const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (peer < 0) {
        if (errno == EINTR) continue;
        return;
      }
      new Peer(peer, onRaise_, this);
    }
  }

  int fd_;
  QString path_;
  std::function<void()> onRaise_;
  QSocketNotifier notifier_;
};

}  // namespace

bool isPrivateDirectory(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::optional<QString> sessionDirectory(const QString& xdgRuntimeDir, const QString& tempDir) {
  if (!xdgRuntimeDir.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDir) && isPrivateDirectory(xdgRuntimeDir)) {
    return xdgRuntimeDir;
  }
  if (tempDir.isEmpty()) return std::nullopt;
  const QString own = QDir(tempDir).filePath(QStringLiteral("ivrelt-%1").arg(::geteuid()));
  if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // Someone else may have made it first in a shared temp folder.
  if (!isPrivateDirectory(own)) return std::nullopt;
  return own;
}

bool SingleInstance::claim() {
  const auto dir = sessionDirectory(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
  if (!dir) return true;
  const QByteArray lockPath = QFile::encodeName(QDir(*dir).filePath(QStringLiteral("ivrelt_pos.lock")));
  const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  // The kernel drops the lock with the process, so a crashed instance never blocks the next.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockFd_ = fd;
    directory_ = *dir;
    return true;
  }
  const bool heldByAnother = errno == EWOULDBLOCK;
  ::close(fd);
  if (heldByAnother) directory_ = *dir;
  return !heldByAnother;
}

QString SingleInstance::socketPath() const { return QDir(directory_).filePath(QStringLiteral("ivrelt_pos.sock")); }

void SingleInstance::bringFirstForward() {
  if (directory_.isEmpty()) return;
  sockaddr_un address{};
  if (!socketAddress(socketPath(), address)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // The connect (it waits while the first instance's backlog is full), the send and the wait for
  // the first instance to close each give up after kWaitMs.
  const timeval limit{kWaitMs / 1000, (kWaitMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    static constexpr char kRequest[] = "raise\n";
    constexpr std::size_t kLength = sizeof kRequest - 1;
    std::size_t sent = 0;
    while (sent < kLength) {
      const ssize_t n = ::send(fd, kRequest + sent, kLength - sent, MSG_NOSIGNAL);
      if (n > 0)
        sent += std::size_t(n);
      else if (n < 0 && errno == EINTR)
        continue;
      else
        break;
    }
    // The first instance closes once it has read the line.
    if (sent == kLength) {
      ::shutdown(fd, SHUT_WR);
      char ignored[16];
      while (::read(fd, ignored, sizeof ignored) > 0) {
      }
    }
  }
  ::close(fd);
}

void SingleInstance::listen(std::function<void()> onRaise) {
  if (lockFd_ < 0) return;
  const QString path = socketPath();
  sockaddr_un address{};
  if (!socketAddress(path, address)) return;
  // Holding the lock means any socket file there was left by an instance that was killed.
  ::unlink(address.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return;
  }
  server_ = std::make_unique<Listener>(fd, path, std::move(onRaise));
}

#endif

}  // namespace ivrelt::host
