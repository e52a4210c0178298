#pragma once
// The idempotency key of one opening of a form that writes. A form makes it when it opens and
// sends it on every retry, so a press repeated after a lost answer is recorded once; the next
// opening makes a new one. A form with several writes (a product and its opening stock) keeps
// one of these per write.
#include <QString>

#include "core/net/http_types.h"

namespace ivrelt {

class OpeningKey {
 public:
  // A fresh random key (UUID version 4, without braces).
  OpeningKey();

  const QString& value() const { return value_; }
  // Request extras that carry the key.
  net::RequestExtras extras() const;

  friend bool operator==(const OpeningKey&, const OpeningKey&) = default;

 private:
  QString value_;
};

}  // namespace ivrelt
