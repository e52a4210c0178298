#pragma once
#include <memory>

#include "core/media/media_uploader.h"
#include "core/state/provider_container.h"

namespace ivrelt::media {

// A new uploader, with a plain storage client of its own, whenever the API client changes (a
// change of the active shop).
extern const Provider<std::shared_ptr<MediaUploader>> mediaUploaderProvider;

}  // namespace ivrelt::media
