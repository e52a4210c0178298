#include "features/sell/ui/after_payment.h"

#include <QWidget>

#include "features/printing/model/sounds.h"

namespace ivrelt {

AfterPayment::AfterPayment(ProviderContainer& container, QWidget* screen, std::function<void()> reload, Sounds* sounds)
    : QObject(screen), container_(container), screen_(screen), reload_(std::move(reload)), sounds_(sounds) {}

AfterPayment::~AfterPayment() = default;

void AfterPayment::onPaid(const DoneInfo& info, bool cash) {
  (void)info;
  (void)cash;
}

QCoro::Task<> AfterPayment::printDone(DoneInfo info) {
  (void)info;
  co_return;
}

QCoro::Task<> AfterPayment::openDrawerAfterCash() { co_return; }

}  // namespace ivrelt
