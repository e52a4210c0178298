#include "core/form/opening_key.h"

#include <QUuid>

namespace ivrelt {

OpeningKey::OpeningKey() : value_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

net::RequestExtras OpeningKey::extras() const {
  net::RequestExtras extras;
  extras.idempotencyKey = value_;
  return extras;
}

}  // namespace ivrelt
