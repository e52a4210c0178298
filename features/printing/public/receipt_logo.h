#pragma once
// The shop's receipt logo, fetched and decoded before a receipt is laid out (a document is
// painted once: an image still loading would never show).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

#include "core/ui/image_loader.h"

namespace ivrelt {

inline constexpr std::chrono::milliseconds kLogoTimeout{5000};
inline constexpr int kLogoHeight = 144;

// Whether a logo may be fetched from `url`, and a redirect followed: the kit's image rules.
inline bool logoUrlAllowed(const QUrl& url) { return imageUrlAllowed(url); }
inline bool logoRedirectAllowed(const QUrl& from, const QUrl& to) { return imageRedirectAllowed(from, to); }

// GETs the URL with a plain client of its own (no base URL, no interceptors, no authorisation),
// and decodes the body scaled to kLogoHeight px tall. None for an empty or refused URL, a network
// failure, an answer slower than `timeout`, an error status or bytes that are not an image.
QCoro::Task<std::optional<QImage>> loadLogo(std::optional<QString> url,
                                            std::chrono::milliseconds timeout = kLogoTimeout);

}  // namespace ivrelt
