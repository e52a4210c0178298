#pragma once
// The long-lived core services of the root container. None is dropped while the container
// lives; the session state drives the only rebuilds of a run: a change of the active shop id
// makes new endpoint clients over the same main HTTP client.
#include <QString>

#include <memory>
#include <optional>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/auth/access_token.h"
#include "core/auth/clock.h"
#include "core/auth/session_controller.h"
#include "core/auth/session_refresh_coordinator.h"
#include "core/auth/token_store.h"
#include "core/config/app_env.h"
#include "core/net/qt_http_client.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class AppDatabase;

namespace platform {
class PlatformServices;
}

// Both come from the entry point's overrides; reading either without one fails with
// "<name> must be overridden".
extern const OverrideOnly<AppEnv> appEnvProvider;
extern const OverrideOnly<std::shared_ptr<AppDatabase>> databaseProvider;
// The host's registry (it outlives the container); the entry point overrides it.
extern const OverrideOnly<platform::PlatformServices*> platformServicesProvider;

// The current time for rules that count from a stored time; tests override it with a fixed one.
extern const Provider<auth::Clock> clockProvider;

// The SessionController and its SessionState.
extern const NotifierProvider<SessionController> sessionProvider;
// The active shop's id while signed in, else nothing; dependents hear only of a new id.
extern const Provider<std::optional<QString>> activeShopIdProvider;

extern const Provider<std::shared_ptr<auth::AccessTokenHolder>> accessTokenProvider;
// A SecureTokenStore over the registry's secure storage.
extern const Provider<std::shared_ptr<auth::TokenStore>> tokenStoreProvider;

// Time-out and request id, then the development log outside prod: sign-in, refresh, sign-out,
// configuration and error reports.
extern const Provider<std::shared_ptr<net::QtHttpClient>> bareHttpClientProvider;
extern const Provider<std::shared_ptr<api::AppClient>> bareApiProvider;
// Its disposal ends the session-lost events.
extern const Provider<std::shared_ptr<auth::SessionRefreshCoordinator>> refreshCoordinatorProvider;

// The full chain: time-out, request id, tenant (the active shop read at each request),
// idempotency, authorisation with refresh, retry, then the development log outside prod.
extern const Provider<std::shared_ptr<net::QtHttpClient>> httpClientProvider;
// Endpoint clients over the main client, rebuilt with the active shop id.
extern const Provider<std::shared_ptr<api::AppClient>> apiProvider;
extern const Provider<std::shared_ptr<api::AppPosClient>> posApiProvider;

}  // namespace ivrelt
