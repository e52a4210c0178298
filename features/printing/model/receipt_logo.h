#pragma once
// The shop's logo for the top of a receipt, fetched and decoded before the receipt is laid out.
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ivrelt {

// The image at the address, scaled to 144 px high; a null image for no address and for any
// failure on the way (network, 5 s without an answer, an error status, bytes that are no image).
// Fetched without the service's headers: the address is a public file.
QCoro::Task<QImage> loadLogo(std::optional<QString> url);

}  // namespace ivrelt
