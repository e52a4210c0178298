/*
 * Loads and writes the data behind the store settings: the tenant, the store's SEO, the invoice
 * design and media addresses. Reads are providers whose loaders take the API client from the Ref;
 * writes go through StoreSettingsCommands, or for the design through the functions bundled by
 * invoiceDesignWrite. The commands do not refresh the providers, so a caller that needs the new
 * state has to reload it. Since a coroutine may outlast its caller, whatever it needs after a
 * suspension is held in its own frame.
 */
#include "features/settings/model/store_settings_data.h"

#include <utility>

#include "core/access/shop_access.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/invoice_settings.h"
#include "core/api/generated/models/media.h"
#include "core/api/generated/models/store.h"
#include "core/api/generated/models/store_tenant.h"
#include "core/async/async.h"
#include "core/media/media_uploader.h"
#include "core/net/http_client.h"
#include "core/providers.h"

namespace ivrelt::settings {

namespace {

QCoro::Task<api::TenantDto> loadTenant(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appStoreAdminTenant());
}

QCoro::Task<api::StoreSeoDto> loadStoreSeo(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appStoreAdminStoreSeo());
}

// Only an ApiProblem becomes an empty result; any other exception still reaches the provider. The
// id is copied before the first co_await because the reference may not outlive the suspension.
QCoro::Task<std::optional<QString>> loadMediaUrl(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const QString mediaId = id;
  try {
    const api::MediaDto media = co_await apiCall(client->appCatalogAdminMediaItem(mediaId));
    co_return media.url;
  } catch (const ApiProblem&) {
    // A medium that cannot be fetched shows as one without an address.
    co_return std::nullopt;
  }
}

// The client is taken by value, so the coroutine's frame keeps it alive until the request has
// finished.
QCoro::Task<api::InvoiceSettingsDto> fetchDesign(std::shared_ptr<api::AppClient> client) {
  QCoro::Task<api::InvoiceSettingsDto> request = client->appLotsInvoiceSettings();
  co_return co_await apiCall(std::move(request));
}

// Not a coroutine itself: ref is used up before the task is returned, so nothing holds on to it
// during the request.
QCoro::Task<api::InvoiceSettingsDto> loadDesign(Ref& ref) { return fetchDesign(ref.watch(apiProvider)); }

// The JSON is written again from the parsed record, not passed on as received.
QCoro::Task<Json> fetchDesignJson(std::shared_ptr<api::AppClient> client) {
  const api::InvoiceSettingsDto record = co_await fetchDesign(std::move(client));
  co_return record.toJson();
}

// Tests only whether the answer parses as a full settings record; any exception means it does not.
bool readsAsDesign(const Json& answer) {
  try {
    (void)api::InvoiceSettingsDto::fromJson(answer);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

const FutureProvider<api::InvoiceSettingsDto> invoiceDesignProvider{"invoiceDesignProvider", loadDesign,
                                                                    Lifetime::autoDispose};

// The fetch lambda ignores its argument, as the design is read without an id. It is not a
// coroutine: it passes a copy of the client into fetchDesignJson, so the running task does not
// depend on the lambda's captures.
KeyedWrite invoiceDesignWrite(std::shared_ptr<api::AppClient> client) {
  std::shared_ptr<net::HttpClient> http = client->httpClient();
  return {.send = keyedSender(std::move(http)),
          .fetch = [client](std::optional<QString>) { return fetchDesignJson(client); },
          .readable = readsAsDesign};
}

const FutureProvider<api::TenantDto> tenantProvider{"tenantProvider", loadTenant, Lifetime::autoDispose};
const FutureProvider<api::StoreSeoDto> storeSeoProvider{"storeSeoProvider", loadStoreSeo, Lifetime::autoDispose};
// One provider per media id; the key arrives in loadMediaUrl as its id.
const Family<FutureProvider<std::optional<QString>>, QString> mediaUrlProvider{"mediaUrlProvider", loadMediaUrl};

StoreSettingsAccess storeSettingsAccess(const std::optional<ShopAccess>* access) {
  // The pointer is tested before the optional it points to. With either missing, a default value
  // is returned and no permission is looked up.
  if (access == nullptr || !access->has_value()) return {};
  const ShopAccess& a = **access;
  return {.known = true,
          .read = a.can(QStringLiteral("store.read")),
          .edit = a.can(QStringLiteral("store.update")),
          .upload = a.can(QStringLiteral("media.upload"))};
}

StoreSettingsCommands::StoreSettingsCommands(std::shared_ptr<api::AppClient> client,
                                             std::shared_ptr<media::MediaUploader> uploader)
    : client_(std::move(client)), uploader_(std::move(uploader)) {}

QCoro::Task<api::StoreDto> StoreSettingsCommands::write(StoreWrite target, Json change) {
  // The client is copied out of the member so that the write can finish even if this object is
  // destroyed while it is suspended; the other commands do the same.
  const std::shared_ptr<api::AppClient> client = client_;
  co_return co_await writeStore(client, target, std::move(change));
}

QCoro::Task<> StoreSettingsCommands::setStatus(QString status) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::UpdateStoreStatusDto body;
  // Any text other than "CLOSED" sets the shop active, so callers should pass only the target that
  // statusView gives.
  body.status = status == u"CLOSED" ? api::UpdateStoreStatusDtoStatus::closed : api::UpdateStoreStatusDtoStatus::active;
  co_await apiCall(client->appStoreAdminStoreStatus(body));
}

QCoro::Task<> StoreSettingsCommands::setSalesChannel(QString channel) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::UpdateTenantDto body;
  body.salesChannel = api::UpdateTenantDtoSalesChannel::fromJson(channel);
  co_await apiCall(client->appStoreAdminUpdateTenant(body));
}

QCoro::Task<api::StoreSeoDto> StoreSettingsCommands::writeSeo(SeoChange change) {
  const std::shared_ptr<api::AppClient> client = client_;
  api::UpdateStoreSeoDto body;
  body.title = change.title;
  body.description = change.description;
  body.ogImageMediaId = change.ogImageMediaId;
  co_return co_await apiCall(client->appOnboardingUpdateSeo(body));
}

QCoro::Task<StoreSettingsCommands::Uploaded> StoreSettingsCommands::upload(media::PickedFile file, ImageSlot slot) {
  const std::shared_ptr<media::MediaUploader> uploader = uploader_;
  // The picked file is moved into a shared item that the frame also holds until the upload is
  // done. The slot decides, through slotKeepsPng, whether a PNG stays one.
  auto item = std::make_shared<media::PendingUpload>(std::move(file));
  const api::MediaDto media = co_await uploader->upload(item, QStringLiteral("branding"), slotKeepsPng(slot));
  co_return Uploaded{media.id, media.url};
}

}  // namespace ivrelt::settings
