#pragma once
// The run-time environment of the app library: made once at start-up, never changed.
#include <QString>

namespace ivrelt {

enum class Flavor { dev, staging, prod };

// "prod"
QString flavorName(Flavor flavor);
// "Flavor.prod"
QString toString(Flavor flavor);
// The member of that name; a name that matches none gives prod.
Flavor flavorFromName(const QString& name);

// "localhost" in any case, or a loopback address (127.0.0.0/8, ::1).
bool isLoopbackHost(const QString& host);

struct AppEnv {
  Flavor flavor = Flavor::prod;
  QString apiBaseUrl;
  QString version;
  QString buildNumber;
  QString userAgent;
  QString platform;

  // Every flavour talks to the same service: the address fixed by the build.
  static QString defaultApiBaseUrl(Flavor flavor);
  // "IvreltPOS/<version> (<os>; <machine>)" with the names cleaned so they cannot break the
  // parenthesised part.
  static QString buildUserAgent(const QString& osName, const QString& machineName, const QString& version);
  // https with a host and nothing after it (a port is allowed); plain http only to this machine.
  static bool isAcceptableApiBaseUrl(const QString& url);
  // "windows" on Windows builds, "linux" elsewhere.
  static QString currentPlatform();

  friend bool operator==(const AppEnv&, const AppEnv&) = default;
};

}  // namespace ivrelt
