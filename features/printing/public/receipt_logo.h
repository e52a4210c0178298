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

namespace ivrelt {

inline constexpr std::chrono::milliseconds kLogoTimeout{5000};
inline constexpr int kLogoHeight = 144;

// Whether a logo may be fetched from `url`: http or https only.
bool logoUrlAllowed(const QUrl& url);
// Whether a redirect from `from` to `to` may be followed: to http or https, and never from
// https down to http.
bool logoRedirectAllowed(const QUrl& from, const QUrl& to);

// GETs an image URL with a plain client of its own (no base URL, no interceptors, no
// authorisation), http or https only and never redirected down to http. The body's bytes (empty
// for none); none for a refused URL, a network failure, an answer slower than `timeout` or an
// error status, or a body larger than `maxBytes` (stopped as soon as its announced or received
// size passes it).
inline constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;
QCoro::Task<std::optional<QByteArray>> fetchImageBytes(std::optional<QString> url, std::chrono::milliseconds timeout,
                                                       qint64 maxBytes = kMaxImageBytes);

// GETs the URL with a plain client of its own (no base URL, no interceptors, no authorisation),
// and decodes the body scaled to kLogoHeight px tall. None for an empty or refused URL, a network
// failure, an answer slower than `timeout`, an error status or bytes that are not an image.
QCoro::Task<std::optional<QImage>> loadLogo(std::optional<QString> url,
                                            std::chrono::milliseconds timeout = kLogoTimeout);

}  // namespace ivrelt
