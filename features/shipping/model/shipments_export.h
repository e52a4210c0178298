#pragma once
// The export of the shipments page's filtered parcels as the service's CSV text.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "features/shipping/model/shipments_query.h"

namespace ivrelt {

namespace api {
class AppClient;
}

// The filters as they are now; the list's page is not part of it.
std::function<QCoro::Task<QString>()> shipmentsExportFetch(std::shared_ptr<api::AppClient> client,
                                                           const ShipmentsQuery& query);

}  // namespace ivrelt
