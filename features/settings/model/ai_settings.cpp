/*
 * Loads the shop's AI settings, checks a typed key, builds the save request and sends the page's
 * writes through the app client. A save runs in order: aiKeyProblem on the typed key, then
 * aiSaveBody, then AiCommands::save. The commands leave aiSettingsProvider as it was, so the
 * caller has to refresh it after a write.
 */
#include "features/settings/model/ai_settings.h"

#include <array>
#include <utility>

#include "core/access/shop_access.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/store_tenant.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt::settings {

namespace {

constexpr std::array<const char*, 4> kAiModels{"gemini-2.5-flash", "gemini-2.5-flash-lite", "gemini-2.5-pro",
                                               "gemini-2.0-flash"};
// Measured on the trimmed key: 19 characters are refused, 20 pass.
constexpr int kAiKeyMin = 20;

QCoro::Task<api::TenantAiSettingsDto> loadAiSettings(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appStoreAiGet());
}

}  // namespace

const FutureProvider<api::TenantAiSettingsDto> aiSettingsProvider{"aiSettingsProvider", loadAiSettings,
                                                                  Lifetime::autoDispose};

std::span<const char* const> aiModels() { return kAiModels; }

QString initialAiModel(const std::optional<QString>& stored) {
  if (stored && !stored->isEmpty()) return *stored;
  return QString::fromLatin1(kAiModels.front());
}

std::optional<QString> aiKeyProblem(const QString& typed, bool configured) {
  const QString key = typed.trimmed();
  // A blank field is an error only while no key is stored.
  if (key.isEmpty()) return configured ? std::nullopt : std::optional<QString>(QStringLiteral("m.fieldRequired"));
  if (key.size() < kAiKeyMin) return QStringLiteral("m.aiKeyTooShort");
  return std::nullopt;
}

api::UpdateTenantAiSettingsDto aiSaveBody(const QString& model, const QString& typedKey) {
  api::UpdateTenantAiSettingsDto body;
  body.model = model;
  const QString key = typedKey.trimmed();
  // apiKey stays unset for a blank field, so the body never carries an empty key.
  if (!key.isEmpty()) body.apiKey = key;
  body.provider = api::UpdateTenantAiSettingsDtoProvider::gemini;
  return body;
}

AiAccess aiAccess(const std::optional<ShopAccess>* access) {
  // Both a null pointer and an empty optional give known = false, which keeps unknown rights apart
  // from refused ones.
  if (access == nullptr || !access->has_value()) return {};
  const ShopAccess& a = **access;
  return {.known = true, .read = a.can(QStringLiteral("store.read")), .edit = a.can(QStringLiteral("store.update"))};
}

AiCommands::AiCommands(std::shared_ptr<api::AppClient> client) : client_(std::move(client)) {}

QCoro::Task<> AiCommands::save(api::UpdateTenantAiSettingsDto body) {
  // The local copy keeps the client alive across the await, even if this AiCommands is destroyed
  // meanwhile.
  const std::shared_ptr<api::AppClient> client = client_;
  co_await apiCall(client->appStoreAiUpdate(body));
}

QCoro::Task<> AiCommands::test() {
  const std::shared_ptr<api::AppClient> client = client_;
  co_await apiCall(client->appStoreAiTest());
}

QCoro::Task<> AiCommands::remove() {
  const std::shared_ptr<api::AppClient> client = client_;
  co_await apiCall(client->appStoreAiRemove());
}

}  // namespace ivrelt::settings
