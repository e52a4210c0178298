/*
 * Lets a link through only after strict parsing, a host check and a scheme check.
 */
#include "core/format/web_link.h"

namespace ivrelt {

std::optional<QUrl> safeLink(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QUrl url(text->trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return std::nullopt;
  return url;
}

}  // namespace ivrelt
