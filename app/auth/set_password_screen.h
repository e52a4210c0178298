#pragma once
// The page that makes a user with a shared password choose their own.
#include <QWidget>

#include "app/auth/auth_frame.h"
#include "app/auth/set_password_controller.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"

namespace ivrelt {

class SetPasswordScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit SetPasswordScreen(ProviderContainer& container, QWidget* parent = nullptr);
  SetPasswordController* controller() const { return controller_; }

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  SetPasswordController* controller_;
  QLabel* title_;
  QLabel* body_;
  LabelledField given_;
  LabelledField fresh_;
  QLabel* hint_;
  LabelledField repeat_;
  QPushButton* save_;
  QPushButton* signOut_;
};

}  // namespace ivrelt
