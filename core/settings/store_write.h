#pragma once
// The one write path of the store record: a change map of the changed keys, checked by the
// target's request model, then sent typed, or raw when a key must be cleared with a JSON null
// (the request models leave null keys out). Every write answers with the whole record.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/api/generated/models/store_decl.h"
#include "core/api/json.h"

namespace ivrelt::api {
class AppClient;
}

namespace ivrelt::settings {

enum class StoreWrite { details, settings, branding };
// "StoreWrite.details"
QString toString(StoreWrite target);
// "/api/v1/app/store", "/api/v1/app/store/settings", "/api/v1/app/store/branding"
QString storeWritePath(StoreWrite target);

// Fails only with an ApiProblem: a change of the wrong shape for its target, or an answer that is
// not a store record, as the unknown kind, and then nothing was sent for a wrong shape. Invalidates
// nothing: the caller invalidates the store record after a success.
QCoro::Task<api::StoreDto> writeStore(std::shared_ptr<api::AppClient> client, StoreWrite target, Json change);

}  // namespace ivrelt::settings
