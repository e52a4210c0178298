#include "features/sell/ui/exchange_dialog.h"

namespace ivrelt {

QCoro::Task<> showExchangeDialog(QWidget* context, ProviderContainer& container, std::optional<QString> search) {
  (void)context;
  (void)container;
  (void)search;
  co_return;
}

}  // namespace ivrelt
