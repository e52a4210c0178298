#pragma once
// Money sent back through the gateway that took it, for one online order: the catalogue of the
// gateways the service knows (what each is called and can do) and the refund dialog. The dialog
// looks nothing up itself: its caller hands it the gateway's capabilities and name, the currency,
// the order and what may still be refunded. The order screens open it through
// refundThroughGateway, which reads the catalogue first.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/payments.h"
#include "core/money/decimal.h"
#include "core/state/provider_container.h"

class QWidget;

namespace ivrelt {

// A failed load reads as an empty catalogue: callers then fall back to their own names and
// allow partial refunds.
extern const FutureProvider<std::vector<api::GatewayCatalogueEntryDto>> gatewayCatalogueProvider;

// The catalogue's entry of a provider code; none when it has none.
const api::GatewayCatalogueEntryDto* catalogueEntry(const std::vector<api::GatewayCatalogueEntryDto>& catalogue,
                                                    const QString& providerCode);

// The refund's answer, none when the dialog was cancelled. Its key is made as it opens, and every
// retry of a send whose outcome is unknown goes under it.
QCoro::Task<std::optional<api::RefundResponseDto>> showGatewayRefundDialog(
    QWidget* screen, ProviderContainer& container, std::optional<api::GatewayCapabilitiesDto> capabilities,
    QString currency, QString gateway, QString orderId, Decimal refundable);

// The catalogue awaited once, then the dialog with that gateway's capabilities and name (the
// fallback name of the code without an entry); none when cancelled or the screen went meanwhile.
QCoro::Task<std::optional<api::RefundResponseDto>> refundThroughGateway(QWidget* screen, ProviderContainer& container,
                                                                        QString providerCode, QString currency,
                                                                        QString orderId, Decimal refundable);

// What the payments screens borrow from the orders area, which depends on this one. The orders
// area sets it when it registers; a test sets its own.
struct TransactionsHooks {
  // The online orders list and, with an order, that order's detail are stale.
  std::function<void(ProviderContainer& container, const std::optional<QString>& orderId)> orderChanged = {};
};
void setTransactionsHooks(TransactionsHooks hooks);
const TransactionsHooks& transactionsHooks();

}  // namespace ivrelt
