/*
 * Wires the session, token storage and HTTP clients together as providers that build each other on
 * demand. There are two HTTP clients: a bare one without tenant, idempotency, auth or retry
 * handling, and the full one behind the API clients. Token refresh runs over the bare client,
 * because the full client's auth interceptor itself needs the refresh coordinator; refreshing over
 * the full client would make the providers depend on each other in a circle.
 */
#include "core/providers.h"

#include "core/api/generated/models/auth.h"
#include "core/api/interceptors/auth_interceptor.h"
#include "core/api/interceptors/dev_log_interceptor.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/api/interceptors/request_id_interceptor.h"
#include "core/api/interceptors/retry_interceptor.h"
#include "core/api/interceptors/tenant_interceptor.h"
#include "core/api/interceptors/timeout_interceptor.h"
#include "core/api/ivrelt_api.h"
#include "core/db/app_database.h"
#include "core/platform/platform_services.h"
#include "core/platform/secure_storage.h"

namespace ivrelt {

namespace {

std::shared_ptr<net::QtHttpClient> makeClient(const AppEnv& env) {
  return std::make_shared<net::QtHttpClient>(net::apiClientOptions(env.apiBaseUrl, env.userAgent));
}

void addDevLog(net::QtHttpClient& client, const AppEnv& env) {
  if (env.flavor != Flavor::prod) client.addInterceptor(std::make_unique<api::DevLogInterceptor>(true));
}

api::AppRefreshDto refreshBody(const QString& refreshToken) {
  api::AppRefreshDto body;
  body.refreshToken = refreshToken;
  return body;
}

}  // namespace

// These three have a name but no builder, so the container must be given their values before
// anything below that needs them is read.
const OverrideOnly<AppEnv> appEnvProvider{"appEnvProvider"};
const OverrideOnly<std::shared_ptr<AppDatabase>> databaseProvider{"databaseProvider"};
const OverrideOnly<platform::PlatformServices*> platformServicesProvider{"platformServicesProvider"};

const Provider<auth::Clock> clockProvider{"clockProvider", [](Ref&) { return auth::systemClock(); }};

const NotifierProvider<SessionController> sessionProvider{"sessionProvider"};

// Nothing is returned while nobody is signed in, and the tenant interceptor then gets no shop.
const Provider<std::optional<QString>> activeShopIdProvider{
    "activeShopIdProvider", [](Ref& ref) -> std::optional<QString> {
      if (const SignedIn* in = ref.watch(sessionProvider).signedIn()) return in->activeShopId;
      return std::nullopt;
    }};

// The coordinator and the auth interceptor's callback share this one holder, so a token placed in
// it is seen by the next request without building a new client.
const Provider<std::shared_ptr<auth::AccessTokenHolder>> accessTokenProvider{
    "accessTokenProvider", [](Ref&) { return std::make_shared<auth::AccessTokenHolder>(); }};

const Provider<std::shared_ptr<auth::TokenStore>> tokenStoreProvider{
    "tokenStoreProvider", [](Ref& ref) -> std::shared_ptr<auth::TokenStore> {
      platform::PlatformServices* services = ref.read(platformServicesProvider);
      platform::SecureStorage* storage = services ? services->get<platform::SecureStorage>() : nullptr;
      // A null services pointer and a missing registration both end here, before a token store
      // could be built on a null reference.
      if (!storage) throw StateError("no secure storage is registered");
      return std::make_shared<auth::SecureTokenStore>(*storage);
    }};

const Provider<std::shared_ptr<net::QtHttpClient>> bareHttpClientProvider{
    "bareHttpClientProvider", [](Ref& ref) {
      const AppEnv& env = ref.watch(appEnvProvider);
      auto client = makeClient(env);
      client->addInterceptor(std::make_unique<api::TimeoutInterceptor>());
      client->addInterceptor(std::make_unique<api::RequestIdInterceptor>());
      addDevLog(*client, env);
      return client;
    }};

const Provider<std::shared_ptr<api::AppClient>> bareApiProvider{
    "bareApiProvider", [](Ref& ref) {
      auto facade = std::make_shared<api::IvreltApi>(ref.watch(bareHttpClientProvider));
      // The returned pointer addresses the facade's member but shares ownership of the whole
      // facade, which therefore lives as long as the client is held.
      return std::shared_ptr<api::AppClient>(facade, &facade->app());
    }};

const Provider<std::shared_ptr<auth::SessionRefreshCoordinator>> refreshCoordinatorProvider{
    "refreshCoordinatorProvider", [](Ref& ref) {
      std::shared_ptr<api::AppClient> bare = ref.watch(bareApiProvider);
      std::shared_ptr<auth::TokenStore> store = ref.watch(tokenStoreProvider);
      std::shared_ptr<auth::AccessTokenHolder> holder = ref.watch(accessTokenProvider);
      // The coordinator holds the store and the holder by reference: its deleter keeps them.
      auto* coordinator = new auth::SessionRefreshCoordinator(
          [bare](QString refreshToken) { return bare->appAuthRefresh(refreshBody(refreshToken)); }, *store, *holder,
          auth::systemClock());
      // The deleter's captures are released only after it has run, so the store and the holder
      // outlive the coordinator's destructor.
      std::shared_ptr<auth::SessionRefreshCoordinator> out(coordinator, [store, holder](auto* c) { delete c; });
      // A weak pointer, so that the callback does not itself keep the coordinator alive. An HTTP
      // client may still hold it, in which case it is disposed here and deleted later.
      ref.onDispose([weak = std::weak_ptr(out)] {
        if (auto c = weak.lock()) c->dispose();
      });
      return out;
    }};

const Provider<std::shared_ptr<net::QtHttpClient>> httpClientProvider{
    "httpClientProvider", [](Ref& ref) {
      const AppEnv& env = ref.watch(appEnvProvider);
      std::shared_ptr<auth::AccessTokenHolder> holder = ref.watch(accessTokenProvider);
      std::shared_ptr<auth::SessionRefreshCoordinator> coordinator = ref.watch(refreshCoordinatorProvider);
      auto client = makeClient(env);
      client->addInterceptor(std::make_unique<api::TimeoutInterceptor>());
      client->addInterceptor(std::make_unique<api::RequestIdInterceptor>());
      // Read at each request, so a shop switch needs no new client; once the container has
      // ended, a request still in flight goes on without a tenant.
      client->addInterceptor(std::make_unique<api::TenantInterceptor>([ref]() -> std::optional<QString> {
        if (!ref.mounted()) return std::nullopt;
        return ref.read(activeShopIdProvider);
      }));
      client->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
      // The interceptor gets the client by reference because the client owns it; a shared pointer
      // back would form a cycle that is never freed. The coordinator is passed by reference too,
      // and the callback captures its shared pointer, though it does not use it, to keep it alive.
      client->addInterceptor(std::make_unique<api::AuthInterceptor>(
          *client,
          [holder, coordinator]() -> std::optional<api::HeldAccessToken> {
            // Taken afresh at each call, so both the token and its expiry flag reflect the
            // holder's present state.
            const std::optional<auth::AccessToken> token = holder->current();
            if (!token) return std::nullopt;
            return api::HeldAccessToken{token->token, token->expiresWithin()};
          },
          *coordinator));
      client->addInterceptor(std::make_unique<api::RetryInterceptor>(*client));
      addDevLog(*client, env);
      return client;
    }};

const Provider<std::shared_ptr<api::AppClient>> apiProvider{
    "apiProvider", [](Ref& ref) {
      // The value is not used: watching it makes a shop switch rebuild this client, and with it
      // whatever watches it, while the HTTP client underneath stays the same.
      ref.watch(activeShopIdProvider);
      return std::make_shared<api::AppClient>(ref.watch(httpClientProvider));
    }};

const Provider<std::shared_ptr<api::AppPosClient>> posApiProvider{
    "posApiProvider", [](Ref& ref) {
      // Watched for the same effect as in apiProvider.
      ref.watch(activeShopIdProvider);
      auto facade = std::make_shared<api::IvreltApi>(ref.watch(httpClientProvider));
      return std::shared_ptr<api::AppPosClient>(facade, &facade->appPos());
    }};

}  // namespace ivrelt
