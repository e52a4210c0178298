#pragma once
// The guard around every counter page: it shows the page only once the counter context has
// loaded, with the offline strip above it when the context came from this device's snapshot.
// The page itself is kept (hidden, never rebuilt) while the context loads again.
#include <QWidget>

#include "core/state/provider_container.h"
#include "core/state/watch.h"
#include "core/ui/live.h"
#include "features/pos/model/pos_gate_view.h"

class QStackedWidget;

namespace ivrelt {

class EmptyState;
class ErrorState;
class NoticeStrip;

class PosGate : public Live<QWidget> {
  Q_OBJECT

 public:
  // `child` is the route's page area; the gate takes it into its layout.
  PosGate(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

  const PosGateView& view() const { return view_; }
  // The widget now shown below the strip.
  QWidget* shown() const;
  QWidget* child() const { return child_; }

 protected:
  void render() override;

 private:
  void showState(const AsyncValue<PosContext>& state);
  // The branch's page, built the first time it is asked for.
  QWidget* page(PosGateBranch branch);

  ProviderContainer& container_;
  QWidget* child_;
  NoticeStrip* strip_;
  QStackedWidget* stack_;
  QWidget* loading_;
  EmptyState* notAvailable_ = nullptr;
  ErrorState* error_ = nullptr;
  EmptyState* forbidden_ = nullptr;
  PosGateView view_;
  Watch watch_;
};

}  // namespace ivrelt
