#pragma once
// While the settings load and the session is restored: the brand and "Starting…", once that has
// taken longer than a couple of frames (a quick restore goes to its page without a flash of the
// splash); when the session could not be restored, why, with retry and sign-out.
#include <QWidget>

#include "core/state/provider_container.h"
#include "core/ui/live.h"

namespace ivrelt {

class SplashScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit SplashScreen(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  QWidget* content_ = nullptr;
  bool brandShown_ = false;
};

}  // namespace ivrelt
