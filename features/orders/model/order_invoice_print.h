#pragma once
// Printing an online order's invoice: the shop's design on A4 when it applies to online orders,
// else the compact sheet on A5 pages.
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/api/generated/models/orders_detail.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class MobileStrings;

// True when printed (or sent to the printer), false when the print dialog was cancelled. A
// failed serial numbers lookup prints the design without them; other failures reach the caller.
QCoro::Task<bool> printOrderInvoice(ProviderContainer& container, api::AppOrderDetailDto order, MobileStrings strings,
                                    QString shopName, std::optional<QString> shopPhone);

}  // namespace ivrelt
