#include "features/quotations/ui/quotation_picker.h"

namespace ivrelt {

QCoro::Task<> showQuotationPicker(QWidget* context, ProviderContainer& container) {
  (void)context;
  (void)container;
  co_return;
}

}  // namespace ivrelt
