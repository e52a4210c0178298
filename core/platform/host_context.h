#pragma once
// The one meeting point of the host program and the app library: the host loads the library,
// resolves this entry point by name and calls it once, before its event loop runs.
#include <QtCore/qglobal.h>

#include <exception>

class QMainWindow;

namespace ivrelt::platform {

class PlatformServices;

struct HostContext {
  // The program's command-line arguments without its own path, as UTF-8 texts.
  int argumentCount = 0;
  const char* const* arguments = nullptr;
  // Registered and owned by the host; they outlive the app's use of them.
  PlatformServices* services = nullptr;
  // Hidden until the app reports its first content through contentReady.
  QMainWindow* window = nullptr;
  void* hostData = nullptr;
  void (*contentReady)(void* hostData) = nullptr;
  // Where exceptions that escape an event handler go (the host's application object catches
  // them); the handler must not throw.
  void (*setEventFailureHandler)(void (*handler)(std::exception_ptr)) = nullptr;
  // Where the app names what its UI thread is busy with, for the host's stall monitor; the
  // phase texts must outlive the library's use of them (static texts do).
  void (*markStallPhase)(const char* phase) = nullptr;
};

// Returns 0 once the app has started; anything else makes the host end with exit code 1.
using AppMainFunction = int (*)(const HostContext*);
inline constexpr char kAppMainSymbol[] = "ivreltAppMain";

}  // namespace ivrelt::platform

extern "C" Q_DECL_EXPORT int ivreltAppMain(const ivrelt::platform::HostContext* host);
