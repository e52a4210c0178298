#pragma once
// The shop's own AI key: its provider, the models offered, the check of a typed key and the
// page's three writes.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <span>

#include "core/api/generated/models/store_tenant_decl.h"
#include "core/state/provider_container.h"

namespace ivrelt::api {
class AppClient;
}
namespace ivrelt {
struct ShopAccess;
}

namespace ivrelt::settings {

// The stored settings; the key never comes back, only its last four characters. Gone once
// nobody watches it, and never kept with a key in it.
extern const FutureProvider<api::TenantAiSettingsDto> aiSettingsProvider;

// In the order the choice shows them; the first is taken when the shop has none stored.
std::span<const char* const> aiModels();
// The stored model, kept even when the list lacks it, else the default.
QString initialAiModel(const std::optional<QString>& stored);

// The key field's message key on Save; none when the save may go (an empty field keeps a
// stored key).
std::optional<QString> aiKeyProblem(const QString& typed, bool configured);
// "model", "apiKey" only when one was typed (trimmed), and "provider" "gemini".
api::UpdateTenantAiSettingsDto aiSaveBody(const QString& model, const QString& typedKey);

struct AiAccess {
  bool known = false;
  bool read = false;
  bool edit = false;
  friend bool operator==(const AiAccess&, const AiAccess&) = default;
};
AiAccess aiAccess(const std::optional<ShopAccess>* access);

// Each fails with an ApiProblem and invalidates nothing.
class AiCommands {
 public:
  explicit AiCommands(std::shared_ptr<api::AppClient> client);
  QCoro::Task<> save(api::UpdateTenantAiSettingsDto body);
  QCoro::Task<> test();
  QCoro::Task<> remove();

 private:
  std::shared_ptr<api::AppClient> client_;
};

}  // namespace ivrelt::settings
