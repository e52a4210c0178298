#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace ivrelt::host {

// One running program per user session. Linux: an exclusive lock on a file in a folder only the
// user can use, and a local socket there through which a later start asks the first to bring its
// window forward. Windows: the session's named mutex, and the later start finds the window itself.
class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another instance holds the claim. When the claim cannot be made at all (no
  // trusted folder, a lock error) this process starts as if it were the only one.
  bool claim();
  // In a later start: asks the first instance to restore, raise and activate its window; gives
  // up quietly when it does not answer (still starting, or already ending).
  void bringFirstForward();
  // In the first instance: calls onRaise for each request of a later start.
  void listen(std::function<void()> onRaise);

 private:
  QString socketPath() const;

  QString directory_;
  int lockFd_ = -1;
  void* mutex_ = nullptr;
  // The listening socket and its notifier (Linux).
  std::unique_ptr<QObject> server_;
};

#ifndef Q_OS_WIN
// The folder for the lock and the socket: XDG_RUNTIME_DIR when it is private, else
// "ivrelt-<uid>" under the temp folder (made with mode 0700 when missing); nothing when neither
// can be trusted.
std::optional<QString> sessionDirectory(const QString& xdgRuntimeDir, const QString& tempDir);
// A directory itself (not a link to one), owned by this user, that no one else may use.
bool isPrivateDirectory(const QString& path);
#endif

}  // namespace ivrelt::host
