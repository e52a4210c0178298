#pragma once
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

#include "core/platform/platform_services.h"

namespace ivrelt::platform {

// One display (monitor), in the desktop's logical pixels. The visible area leaves out task bars and panels.
struct Monitor {
  QString name;
  QPoint position;
  QSize size;
  std::optional<QPoint> visiblePosition;
  std::optional<QSize> visibleSize;
  double scaleFactor = 1.0;
};

class DisplayInfo : public PlatformService {
 public:
  using Interface = DisplayInfo;
  static constexpr std::string_view kName = "displayInfo";

  virtual std::vector<Monitor> displays() = 0;
  virtual std::optional<Monitor> primaryDisplay() = 0;
  virtual QPoint cursorPosition() = 0;
};

// The top-left corner that centres a window of the given size in the visible area of the display
// under the cursor, or of the primary display when none is under it; nothing without displays.
// A display is under the cursor when the cursor lies in the display's whole area.
inline std::optional<QPoint> centredPosition(const std::vector<Monitor>& displays,
                                             const std::optional<Monitor>& primary, QPoint cursor, QSize window) {
  const Monitor* target = nullptr;
  for (const auto& d : displays) {
    const QPoint p = cursor - d.position;
    if (p.x() >= 0 && p.y() >= 0 && p.x() < d.size.width() && p.y() < d.size.height()) {
      target = &d;
      break;
    }
  }
  if (target == nullptr && primary) target = &*primary;
  if (target == nullptr) return std::nullopt;
  const QPoint origin = target->visiblePosition.value_or(QPoint(0, 0));
  const QSize area = target->visibleSize.value_or(target->size);
  return origin + QPoint((area.width() - window.width()) / 2, (area.height() - window.height()) / 2);
}

}  // namespace ivrelt::platform
