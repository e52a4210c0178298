#pragma once
// The category writes that are plain JSON maps posted to the category's own path, so that a key
// can be left out or sent as null; the answer is not read.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/api/json.h"

namespace ivrelt {

namespace api {
class AppClient;
}  // namespace api

// POST "/api/v1/app/categories/<id>" over the client's HTTP client, through apiCall.
QCoro::Task<> postCategoryChanges(std::shared_ptr<api::AppClient> client, QString id, Json changes);

}  // namespace ivrelt
