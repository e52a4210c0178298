// The network module's entry point (data/network.so beside the app library): see
// network_module.h for why it is a module.
#include "core/net/qt_network.h"

extern "C" Q_DECL_EXPORT ivrelt::net::NetworkModule* ivrelt_network_module() { return &ivrelt::net::qtNetworkModule(); }
