#pragma once
#include <QSize>
#include <QString>

#include "core/platform/platform_services.h"

namespace ivrelt::platform {

// The main window's controls. Sizes are logical pixels of the window's content.
class WindowManager : public PlatformService {
 public:
  using Interface = WindowManager;
  static constexpr std::string_view kName = "windowManager";

  // Leaves full screen, un-maximises and restores from minimised.
  virtual void restore() = 0;
  virtual void setSize(QSize size) = 0;
  virtual void setMinimumSize(QSize size) = 0;
  // Centres the window on the display under the mouse cursor (see centredPosition).
  virtual void centre() = 0;
  virtual void setTitle(const QString& title) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual void setFullScreen(bool on) = 0;
  virtual bool isFullScreen() = 0;
};

}  // namespace ivrelt::platform
