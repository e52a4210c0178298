#include "features/sell/ui/quick_product_dialog.h"

#include "core/api/generated/models/pos_counter.h"

namespace ivrelt {

QCoro::Task<std::optional<api::CounterItemDto>> showQuickProduct(QWidget* context, ProviderContainer& container,
                                                                 QString registerId, QString code) {
  Q_UNUSED(context);
  Q_UNUSED(container);
  Q_UNUSED(registerId);
  Q_UNUSED(code);
  co_return std::nullopt;
}

}  // namespace ivrelt
