#pragma once
// What the store settings page reads besides the store record (the tenant, the search-engine
// record, the address of a stored image) and the writes its tabs and panels make.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/invoice_settings_decl.h"
#include "core/api/generated/models/media_decl.h"
#include "core/api/generated/models/store_decl.h"
#include "core/api/generated/models/store_tenant_decl.h"
#include "core/api/json.h"
#include "core/form/opening_key.h"
#include "core/settings/store_write.h"
#include "core/state/provider_container.h"
#include "features/settings/model/branding_model.h"

namespace ivrelt::api {
class AppClient;
}
namespace ivrelt::media {
class MediaUploader;
struct PickedFile;
}  // namespace ivrelt::media

namespace ivrelt {
struct ShopAccess;
}

namespace ivrelt::settings {

// The shop's account at the service; gone once nobody watches it.
extern const FutureProvider<api::TenantDto> tenantProvider;
// The store's search-engine record; gone once nobody watches it.
extern const FutureProvider<api::StoreSeoDto> storeSeoProvider;
// The address of a stored image by its media id: none when the record has none or cannot be
// fetched. Kept until the API client is rebuilt.
extern const Family<FutureProvider<std::optional<QString>>, QString> mediaUrlProvider;

// The shop's invoice design; gone once nobody watches it.
extern const FutureProvider<api::InvoiceSettingsDto> invoiceDesignProvider;
// The save of a design: the body as built, on the main HTTP client; an answer counts only when it
// reads as a design, and a reused key's record is the design as it now stands.
KeyedWrite invoiceDesignWrite(std::shared_ptr<api::AppClient> client);

// What the member may do on the page; nothing is known while the access loads.
struct StoreSettingsAccess {
  bool known = false;
  bool read = false;
  bool edit = false;
  bool upload = false;
  friend bool operator==(const StoreSettingsAccess&, const StoreSettingsAccess&) = default;
};
StoreSettingsAccess storeSettingsAccess(const std::optional<ShopAccess>* access);

// The page's writes, each failing with an ApiProblem. They invalidate nothing: the caller does,
// after a success.
class StoreSettingsCommands {
 public:
  StoreSettingsCommands(std::shared_ptr<api::AppClient> client, std::shared_ptr<media::MediaUploader> uploader);

  QCoro::Task<api::StoreDto> write(StoreWrite target, Json change);
  // "ACTIVE" or "CLOSED".
  QCoro::Task<> setStatus(QString status);
  // "ONLINE", "SHOP" or "BOTH".
  QCoro::Task<> setSalesChannel(QString channel);
  QCoro::Task<api::StoreSeoDto> writeSeo(SeoChange change);
  // Into the "branding" folder; PNG kept for the logo and the favicon. The media's id and its
  // address, when it has one.
  struct Uploaded {
    QString id;
    std::optional<QString> url;
  };
  QCoro::Task<Uploaded> upload(media::PickedFile file, ImageSlot slot);

 private:
  std::shared_ptr<api::AppClient> client_;
  std::shared_ptr<media::MediaUploader> uploader_;
};

}  // namespace ivrelt::settings
