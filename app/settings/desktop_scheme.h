#pragma once
// The desktop's own light or dark choice, for the theme mode that follows the system.
#include <QObject>

#include <memory>
#include <optional>

#include "app/settings/device_settings.h"
#include "core/ui/theme.h"

namespace ivrelt {

// What the desktop says: dark, light, or nothing (no desktop setting, no preference, or no answer
// yet). Asked once, on first read, without waiting: the state starts as nothing and takes the
// answer when it comes, so a slow desktop portal never holds up a frame. Read only for the
// system theme mode, so light and dark never ask.
class DesktopSchemeController : public Notifier<std::optional<Brightness>> {
 public:
  std::optional<Brightness> build() override;
  // The desktop's answer.
  void answer(std::optional<Brightness> brightness) { setState(brightness); }

 protected:
  // Sends the question; answer() follows later, never from inside this call. Over D-Bus the
  // portal has 300 ms, after which nothing stands.
  virtual void ask();

 private:
  // Owns the pending question: gone with the notifier, so no answer reaches a dead one.
  std::unique_ptr<QObject> asking_;
};

extern const NotifierProvider<DesktopSchemeController> desktopSchemeProvider;

// The brightness a theme mode stands for; a system mode follows the desktop, light when it
// says nothing.
Brightness brightnessFor(ThemeMode mode, std::optional<Brightness> desktop);

}  // namespace ivrelt
