#pragma once
// The sheet of the till's keys.
#include <QDialog>

#include <qcoro/qcorotask.h>

#include "core/ui/live.h"

class QLabel;
class QPushButton;

namespace ivrelt {

class ShortcutsDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  explicit ShortcutsDialog(QWidget* parent);

 protected:
  void render() override;

 private:
  QLabel* title_;
  QLabel* body_;
  QList<QLabel*> caps_;
  QList<QLabel*> descriptions_;
  QPushButton* close_;
};

// Modal; completes when the sheet closes.
QCoro::Task<> showShortcuts(QWidget* context);

}  // namespace ivrelt
