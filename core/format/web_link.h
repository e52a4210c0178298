#pragma once
// A link the service sent (a courier's tracking page, a parcel label), opened only when it is a
// web address with a host: any other scheme could start a program on this computer.
#include <QString>
#include <QUrl>

#include <optional>

namespace ivrelt {

std::optional<QUrl> safeLink(const std::optional<QString>& text);

}  // namespace ivrelt
