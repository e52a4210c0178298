#include "core/config/app_env.h"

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

// QUrl reads an address host with the same parsers as the network stack's address class and
// writes it back in its one canonical form (IPv4 dotted, IPv6 compressed), so the check needs
// QtCore only.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QString text = host.trimmed();
  if (text.isEmpty()) return false;
  // An address is ASCII; QUrl would fold wide digits into ASCII ones.
  for (const QChar c : text)
    if (c.unicode() >= 0x80) return false;
  const bool six = text.contains(u':');
  if (six) {
    // The scope of a link-local address ("::1%lo") does not change what it names.
    if (const qsizetype scope = text.indexOf(u'%'); scope >= 0) text.truncate(scope);
    text = u'[' + text + u']';
  }
  QUrl url;
  url.setHost(text, QUrl::StrictMode);
  if (!url.isValid()) return false;
  QString canonical = url.host();
  if (six) {
    if (canonical == u"::1") return true;
    // An IPv4 address carried in IPv6 is loopback when the IPv4 one is.
    if (!canonical.startsWith(u"::ffff:") || canonical.count(u'.') != 3) return false;
    canonical = canonical.mid(7);
  }
  // A name that only looks numeric ("1.2.3.4.5") is not rewritten: four plain bytes or nothing.
  const QStringList parts = canonical.split(u'.');
  if (parts.size() != 4) return false;
  for (const QString& part : parts) {
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0')) return false;
    for (const QChar c : part)
      if (!c.isDigit()) return false;
    if (part.toInt() > 255) return false;
  }
  return parts.front() == u"127";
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
