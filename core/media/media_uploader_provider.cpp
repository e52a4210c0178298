/*
 * Builds the uploader from the watched API client, leaving the storage client at its default.
 */
#include "core/media/media_uploader_provider.h"

#include "core/providers.h"

namespace ivrelt::media {

const Provider<std::shared_ptr<MediaUploader>> mediaUploaderProvider{
    "mediaUploaderProvider", [](Ref& ref) { return std::make_shared<MediaUploader>(ref.watch(apiProvider)); }};

}  // namespace ivrelt::media
