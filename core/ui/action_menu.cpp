#include "core/ui/action_menu.h"

#include <QAction>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "core/ui/app_colors.h"
#include "core/ui/screen_elements.h"

namespace ivrelt {

namespace {

constexpr char kMenuDangerProperty[] = "danger";

// Under the program's style sheet a menu's rows take the sheet's ink, whatever their option
// says: the danger ink is put in as the row is drawn, after the sheet has set its own.
class ActionMenuStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (element == CE_MenuItem && item != nullptr && menu != nullptr && (item->state & State_Enabled)) {
      for (const QAction* action : menu->actions()) {
        if (!ActionMenu::isDanger(action) || !action->isVisible() || action->text() != item->text.section(u'\t', 0, 0))
          continue;
        QStyleOptionMenuItem danger(*item);
        const QColor ink = themeColorsOrLight().bad;
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
          danger.palette.setColor(QPalette::Active, role, ink);
          danger.palette.setColor(QPalette::Inactive, role, ink);
        }
        QProxyStyle::drawControl(element, &danger, painter, widget);
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

}  // namespace

ActionMenu::ActionMenu(QWidget* parent) : QMenu(parent) {
  auto* style = new ActionMenuStyle;
  style->setParent(this);
  setStyle(style);
}

void ActionMenu::markDanger(QAction* action, bool danger) { action->setProperty(kMenuDangerProperty, danger); }

bool ActionMenu::isDanger(const QAction* action) {
  return action != nullptr && action->property(kMenuDangerProperty).toBool();
}

}  // namespace ivrelt
