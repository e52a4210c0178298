#pragma once
// The network module's code over QtNetwork: linked into data/network.so (qt_network_module.cpp),
// and by the tests directly.
#include <QNetworkReply>

#include <memory>

#include "core/net/http_transport.h"
#include "core/net/network_module.h"

namespace ivrelt::net {

// The module's one instance, for the entry point or for useNetworkModule.
NetworkModule& qtNetworkModule();

namespace detail {

std::unique_ptr<HttpTransport> newQtTransport();

// How a transfer that Qt ended with `error` failed. Everything that means the service was not
// reached (refused, unreachable, no route or name, a proxy or a TLS handshake that failed for
// another reason than the certificate) is a connectionError, so reads are retried and the till
// can go offline on it.
HttpFailureType transportFailure(QNetworkReply::NetworkError error, bool certificateRefused);

}  // namespace detail
}  // namespace ivrelt::net
