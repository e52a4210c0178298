#pragma once
// What the authorisation step of the HTTP chain needs of the session: one shared token refresh.
#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace ivrelt::auth {

class RefreshCoordinator {
 public:
  virtual ~RefreshCoordinator() = default;

  // Exchanges the stored refresh token for a new access token, which it also puts where the
  // access token is kept. Callers that arrive while an exchange runs share it and its outcome.
  // Nothing: the session is lost (no stored session, or the service refused it). Throws the
  // transient error otherwise (an HttpFailure of the exchange, or any other error), leaving the
  // session intact.
  virtual QCoro::Task<std::optional<QString>> refresh() = 0;
};

}  // namespace ivrelt::auth
