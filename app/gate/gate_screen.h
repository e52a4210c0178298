#pragma once
// The page at "/gate": maintenance or a required update, with a retry.
#include <QWidget>

#include "core/state/watch.h"

class QLabel;

namespace ivrelt {

class UpdateButton;

class GateScreen : public QWidget {
  Q_OBJECT

 public:
  explicit GateScreen(ProviderContainer& container, QWidget* parent = nullptr);

 private:
  QLabel* title_;
  QLabel* body_;
  QWidget* updateSlot_;
  UpdateButton* update_;
  Watch watch_;
};

}  // namespace ivrelt
