#include "core/api/interceptors/auth_interceptor.h"

namespace ivrelt::api {
namespace {

const QString kAuthorization = QStringLiteral("authorization");
const QString kAuthRetried = QStringLiteral("authRetried");

QString bearer(const QString& token) { return QStringLiteral("Bearer ") + token; }

}  // namespace

AuthInterceptor::AuthInterceptor(net::HttpClient& client, TokenSource accessToken,
                                 auth::RefreshCoordinator& coordinator)
    : client_(client), accessToken_(std::move(accessToken)), coordinator_(coordinator) {}

bool AuthInterceptor::isPublic(const QString& path) {
  return path.startsWith(QLatin1String("/api/v1/app/auth/")) || path.startsWith(QLatin1String("/api/v1/app/config"));
}

QCoro::Task<net::StepResult> AuthInterceptor::onRequest(net::RequestOptions& options) {
  if (isPublic(options.path)) co_return net::StepResult::next();

  auto held = accessToken_();
  if (!held || held->expiring) {
    // An HttpFailure of the refresh fails the request unsent (thrown = rejected); any other
    // error goes to the caller as it is.
    co_await coordinator_.refresh();
    held = accessToken_();
  }
  // Without a token (the session is lost) the request goes out bare and meets its 401.
  if (held) options.headers.set(kAuthorization, bearer(held->token));
  co_return net::StepResult::next();
}

QCoro::Task<net::StepResult> AuthInterceptor::onError(net::HttpFailure& failure) {
  const auto& response = failure.response();
  const auto& request = failure.request();
  if (!response || response->status != 401 || isPublic(request.path) ||
      request.extras.other.value(kAuthRetried).toBool())
    co_return net::StepResult::next();

  std::optional<net::HttpFailure> later;
  try {
    const std::optional<QString> token = co_await coordinator_.refresh();
    if (!token) co_return net::StepResult::next();  // the session is lost: the 401 goes on

    net::RequestOptions again = request;
    again.extras.other[kAuthRetried] = true;
    again.headers.set(kAuthorization, bearer(*token));
    co_return net::StepResult::resolve(co_await client_.fetch(std::move(again)));
  } catch (const net::HttpFailure& f) {
    later = f;  // the refresh's or the repeat's failure goes on in place of the 401
  }
  failure = std::move(*later);
  co_return net::StepResult::next();
}

}  // namespace ivrelt::api
