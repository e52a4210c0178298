#pragma once
// A menu of actions in which an action marked dangerous (cancelling an order, removing a record)
// draws its text in the theme's danger ink, as a danger button does: a menu's action takes no
// style of its own.
#include <QMenu>

class QAction;

namespace ivrelt {

class ActionMenu : public QMenu {
 public:
  explicit ActionMenu(QWidget* parent = nullptr);

  static void markDanger(QAction* action, bool danger = true);
  static bool isDanger(const QAction* action);
};

}  // namespace ivrelt
