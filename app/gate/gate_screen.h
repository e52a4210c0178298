#pragma once
// The page at "/gate": maintenance or a required update, with a retry.
#include <QWidget>

#include "core/state/watch.h"
#include "core/ui/live.h"

class QLabel;
class QPushButton;

namespace ivrelt {

class UpdateButton;

class GateScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit GateScreen(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  QLabel* title_;
  QLabel* body_;
  QWidget* updateSlot_;
  UpdateButton* update_;
  QPushButton* retry_;
  Watch watch_;
};

}  // namespace ivrelt
