#pragma once
// The API facade over one HTTP client: both endpoint clients, each made once on first use.
#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/net/http_client.h"

namespace ivrelt::api {

class IvreltApi {
 public:
  explicit IvreltApi(std::shared_ptr<net::HttpClient> http);

  const std::shared_ptr<net::HttpClient>& httpClient() const { return http_; }

  // The same object on every call while the facade lives.
  AppClient& app();
  AppPosClient& appPos();

 private:
  std::shared_ptr<net::HttpClient> http_;
  std::unique_ptr<AppClient> app_;
  std::unique_ptr<AppPosClient> appPos_;
};

}  // namespace ivrelt::api
