#include "host/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
constexpr qint64 kMaxRequest = 64;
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
  QLocalSocket socket;
  socket.connectToServer(socketPath());
  if (!socket.waitForConnected(kWaitMs)) return;
  socket.write("raise\n");
  socket.waitForBytesWritten(kWaitMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWaitMs);
}

void SingleInstance::listen(std::function<void()> onRaise) {
  if (lockFd_ < 0) return;
  const QString path = socketPath();
  // Holding the lock means any socket file there was left by an instance that was killed.
  QLocalServer::removeServer(path);
  auto server = std::make_unique<QLocalServer>();
  if (!server->listen(path)) return;
  QLocalServer* raw = server.get();
  QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, onRaise = std::move(onRaise)] {
    while (QLocalSocket* peer = raw->nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, onRaise] {
        if (!peer->canReadLine()) {
          if (peer->bytesAvailable() > kMaxRequest) peer->abort();
          return;
        }
        const QByteArray request = peer->readLine(kMaxRequest).trimmed();
        peer->disconnectFromServer();
        if (request == "raise") onRaise();
      });
    }
  });
  server_ = std::move(server);
}

#endif

}  // namespace ivrelt::host
