#include "features/sell/ui/shortcuts_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace ivrelt {

ShortcutsDialog::ShortcutsDialog(QWidget* parent) : Live<QDialog>(parent) {
  title_ = new QLabel(this);
  body_ = new QLabel(this);
  close_ = new QPushButton(this);
  render();
}

void ShortcutsDialog::render() {}

QCoro::Task<> showShortcuts(QWidget* context) {
  (void)context;
  co_return;
}

}  // namespace ivrelt
