#pragma once
#include <functional>
#include <optional>

#include "core/auth/refresh_coordinator.h"
#include "core/net/http_client.h"
#include "core/net/interceptor.h"

namespace ivrelt::api {

// The access token held in memory, as the authorisation step sees it.
struct HeldAccessToken {
  QString token;
  bool expiring = false;  // expired or expires within 60 seconds
};

// Adds "authorization: Bearer <token>" except on public paths, refreshing a missing or expiring
// token first; a 401 on a protected path is refreshed and repeated once.
class AuthInterceptor : public net::Interceptor {
 public:
  using TokenSource = std::function<std::optional<HeldAccessToken>()>;

  // `client` is the client this interceptor is installed in: the repeat goes through its chain.
  AuthInterceptor(net::HttpClient& client, TokenSource accessToken, auth::RefreshCoordinator& coordinator);

  static bool isPublic(const QString& path);

  QCoro::Task<net::StepResult> onRequest(net::RequestOptions& options) override;
  QCoro::Task<net::StepResult> onError(net::HttpFailure& failure) override;

 private:
  net::HttpClient& client_;
  TokenSource accessToken_;
  auth::RefreshCoordinator& coordinator_;
};

}  // namespace ivrelt::api
