// The keyring as a module of its own (data/keyring.so beside the program): QtKeychain and the
// D-Bus coroutine support load with the first stored key asked for, not at the program's start.
#include "core/platform/qt_keyring.h"

extern "C" Q_DECL_EXPORT ivrelt::platform::Keyring* ivrelt_keyring_create(const QString& service) {
  return new ivrelt::platform::QtKeyring(service);
}
