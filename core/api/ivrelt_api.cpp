/*
 * Creates each endpoint client on first use, sharing one HTTP client; creation takes no lock, so
 * calls need one thread.
 */
#include "core/api/ivrelt_api.h"

#include <utility>

namespace ivrelt::api {

IvreltApi::IvreltApi(std::shared_ptr<net::HttpClient> http) : http_(std::move(http)) {}

AppClient& IvreltApi::app() {
  if (!app_) app_ = std::make_unique<AppClient>(http_);
  return *app_;
}

AppPosClient& IvreltApi::appPos() {
  if (!appPos_) appPos_ = std::make_unique<AppPosClient>(http_);
  return *appPos_;
}

}  // namespace ivrelt::api
