#pragma once
// The till screen's part after a payment: the chime, the done panel, the drawer, the receipt and
// the reloads. Made once by the screen; the drawer, the print and the reloads run side by side
// and report by toasts on the screen while it stands.
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/state/provider_container.h"
#include "features/till/public/till_state.h"

class QWidget;

namespace ivrelt {

class Sounds;

class AfterPayment : public QObject {
  Q_OBJECT

 public:
  // `reload` refreshes the product list at once; `sounds` none: the program's player.
  AfterPayment(ProviderContainer& container, QWidget* screen, std::function<void()> reload, Sounds* sounds = nullptr);
  ~AfterPayment() override;

  // The pay panel's report of one finished payment; `cash`: a cash row above 0.
  void onPaid(const DoneInfo& info, bool cash);
  // Prints the receipt of a finished payment: the done panel's print action too.
  QCoro::Task<> printDone(DoneInfo info);
  QCoro::Task<> openDrawerAfterCash();

 private:
  ProviderContainer& container_;
  QPointer<QWidget> screen_;
  std::function<void()> reload_;
  Sounds* sounds_;
  Subscription printSub_;
  Subscription drawerSub_;
};

}  // namespace ivrelt
