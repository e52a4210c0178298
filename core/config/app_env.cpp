#include "core/config/app_env.h"

#include <QHostAddress>
#include <QUrl>

#include <array>

#include "core/config/build_config.h"

namespace ivrelt {

namespace {

constexpr std::array kFlavors{Flavor::dev, Flavor::staging, Flavor::prod};

QString cleanUserAgentPart(QString text) {
  for (QChar& c : text)
    if (c == u'(' || c == u')' || c == u'\r' || c == u'\n' || c == u';') c = u' ';
  return text.simplified();
}

}  // namespace

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

QString flavorName(Flavor flavor) {
  switch (flavor) {
    case Flavor::dev:
      return QStringLiteral("dev");
    case Flavor::staging:
      return QStringLiteral("staging");
    case Flavor::prod:
      return QStringLiteral("prod");
  }
  return QStringLiteral("prod");
}

QString toString(Flavor flavor) { return QStringLiteral("Flavor.") + flavorName(flavor); }

Flavor flavorFromName(const QString& name) {
  for (Flavor f : kFlavors)
    if (flavorName(f) == name) return f;
  return Flavor::prod;
}

QString AppEnv::defaultApiBaseUrl(Flavor) { return QString::fromUtf8(build::kApiBaseUrl); }

QString AppEnv::buildUserAgent(const QString& osName, const QString& machineName, const QString& version) {
  return QStringLiteral("IvreltPOS/") + version + QStringLiteral(" (") + cleanUserAgentPart(osName) +
         QStringLiteral("; ") + cleanUserAgentPart(machineName) + QLatin1Char(')');
}

bool AppEnv::isAcceptableApiBaseUrl(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  // Every endpoint path is appended to the base, so it must end right after host and port.
  if (!parsed.path().isEmpty() || parsed.hasQuery() || parsed.hasFragment() || !parsed.userInfo().isEmpty())
    return false;
  const QString scheme = parsed.scheme();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && isLoopbackHost(parsed.host());
}

QString AppEnv::currentPlatform() {
#ifdef Q_OS_WIN
  return QStringLiteral("windows");
#else
  return QStringLiteral("linux");
#endif
}

}  // namespace ivrelt
