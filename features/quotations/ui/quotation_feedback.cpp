/*
 * Shows the plain message bar and moves a quotation to the till: the bill is filled first, and the
 * result decides between opening the sell route and showing a refusal.
 */
#include "features/quotations/ui/quotation_feedback.h"

#include <QPointer>

#include <utility>

#include "app/router/router_provider.h"
#include "core/ui/feedback.h"
#include "features/quotations/model/quotation_till.h"
#include "features/till/public/bill_panel_model.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

void showSnack(QWidget* context, const QString& text) { showToast(context, text, ToastTone::plain); }

QCoro::Task<> sellQuotationAtTill(QWidget* context, ProviderContainer& container, api::QuotationDto quotation) {
  // Becomes null if the widget is deleted during the wait, so neither the message nor the route
  // change follows a screen that has gone.
  QPointer<QWidget> self(context);
  ProviderContainer* shared = &container;
  QCoro::Task<bool> putting = putQuotationOnBill(container, std::move(quotation));
  const bool put = co_await std::move(putting);
  if (!self) co_return;
  if (!put) {
    // The bill being paid says so in its own words.
    const std::optional<QString> frozen = billRefusal(shared->read(tillProvider));
    // A bill that gives no refusal key of its own falls back to the general text.
    showSnack(self, t(self)(frozen.value_or(QStringLiteral("quote.cannotSell"))));
    co_return;
  }
  shared->read(routerProvider)->go(QStringLiteral("/pos/sell"));
}

}  // namespace ivrelt
