#include "features/orders/orders_feature.h"

namespace ivrelt {

// The order detail pane is made by the orders screen's detail side; it has no route of its own.
void registerOrders(FeatureRegistry&) {}

}  // namespace ivrelt
