#include "features/sell/ui/customer_dialog.h"

namespace ivrelt {

QCoro::Task<> showCustomerDialog(QWidget* context, ProviderContainer& container) {
  (void)context;
  (void)container;
  co_return;
}

}  // namespace ivrelt
