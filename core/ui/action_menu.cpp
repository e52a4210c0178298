#include "core/ui/action_menu.h"

#include <QAction>
#include <QStyleOptionMenuItem>

#include "core/ui/app_colors.h"
#include "core/ui/screen_elements.h"

namespace ivrelt {

namespace {
constexpr char kMenuDangerProperty[] = "danger";
}  // namespace

void ActionMenu::markDanger(QAction* action, bool danger) { action->setProperty(kMenuDangerProperty, danger); }

bool ActionMenu::isDanger(const QAction* action) {
  return action != nullptr && action->property(kMenuDangerProperty).toBool();
}

void ActionMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  if (!isDanger(action) || !action->isEnabled()) return;
  const QColor ink = themeColorsOrLight().bad;
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    option->palette.setColor(QPalette::Active, role, ink);
    option->palette.setColor(QPalette::Inactive, role, ink);
  }
}

}  // namespace ivrelt
