#pragma once
// Loads the app library on a thread of its own, started before the application is made, so that
// mapping and relocating it overlaps Qt's connection to the window system. The library's static
// initialisers are plain data and run on that thread; nothing of it is used until the load is
// waited for.
#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

#include <thread>

namespace ivrelt::host {

// The folder the running program lies in, read as Qt reads it, but before the application is
// made; empty where that cannot be known so early.
QString programFolderBeforeQt();

class AppLibraryLoad {
 public:
  // Starts loading the file at `path` when it exists.
  explicit AppLibraryLoad(const QString& path);
  ~AppLibraryLoad();
  AppLibraryLoad(const AppLibraryLoad&) = delete;
  AppLibraryLoad& operator=(const AppLibraryLoad&) = delete;

  // Waits for the load to end; on failure `error` says why ("no such file" for a missing file).
  bool wait(QString* error);
  // An exported symbol of the loaded library, or null.
  QFunctionPointer resolve(const char* symbol);

 private:
  QLibrary library_;
  std::thread thread_;
  bool exists_ = false;
  bool loaded_ = false;
};

}  // namespace ivrelt::host
