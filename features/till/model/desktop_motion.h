#pragma once
// Whether the desktop wants animations: false when its accessibility setting turns them off.
// Asked once, without waiting: animations stay on until an answer says otherwise, and a
// desktop without such a setting leaves them on.
#include <QObject>

#include <memory>

#include "core/state/provider_container.h"

namespace ivrelt {

class DesktopMotionController : public Notifier<bool> {
 public:
  bool build() override;
  void answer(bool animate) { setState(animate); }

 protected:
  virtual void ask();

 private:
  // Owns the pending question, so no answer reaches a notifier that is gone.
  std::unique_ptr<QObject> asking_;
};

extern const NotifierProvider<DesktopMotionController> desktopMotionProvider;

}  // namespace ivrelt
