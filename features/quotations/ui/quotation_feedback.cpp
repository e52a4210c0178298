#include "features/quotations/ui/quotation_feedback.h"

#include <QPointer>

#include <utility>

#include "app/router/router_provider.h"
#include "core/ui/feedback.h"
#include "features/quotations/model/quotation_till.h"

namespace ivrelt {

void showSnack(QWidget* context, const QString& text) { showToast(context, text, ToastTone::plain); }

QCoro::Task<> sellQuotationAtTill(QWidget* context, ProviderContainer& container, api::QuotationDto quotation) {
  QPointer<QWidget> self(context);
  ProviderContainer* shared = &container;
  QCoro::Task<bool> putting = putQuotationOnBill(container, std::move(quotation));
  const bool put = co_await std::move(putting);
  if (!self) co_return;
  if (!put) {
    showSnack(self, t(self)("quote.cannotSell"));
    co_return;
  }
  shared->read(routerProvider)->go(QStringLiteral("/pos/sell"));
}

}  // namespace ivrelt
