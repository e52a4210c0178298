/*
 * Ends the held subscriptions on clear() and on destruction, through one path.
 */
#include "core/state/watch.h"

namespace ivrelt {

Watch::Watch(QObject* owner, ProviderContainer& container) : QObject(owner), container_(container) {}

Watch::~Watch() { clear(); }

void Watch::clear() { subscriptions_.clear(); }

}  // namespace ivrelt
