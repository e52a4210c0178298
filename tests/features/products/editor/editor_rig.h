/*
 * Lets tests drive the editor's model through a real HTTP client and then check what it sent and
 * what it did besides. The client is built on the fake service's own address, so a test scripts
 * answers on the service, acts through the client and reads the requests back. Invalidations,
 * feedback and visited pages are collected in the rig's other members. The stored product at the
 * end supplies a complete answer that a test can vary key by key.
 */
#pragma once
// The product editor's model over the fake service on 127.0.0.1: the main client's idempotency
// keys, a recording feedback, what was invalidated and where the page went.
#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/net/qt_http_client.h"
#include "core/screen/invalidator.h"
#include "core/state/provider_container.h"
#include "l10n/strings.h"
#include "support/fake_service.h"
#include "support/recording_feedback.h"

namespace ivrelt::test {

class RecordingInvalidator final : public Invalidator {
 public:
  // A single provider is kept under its plain name and a family with a star after it, so has()
  // tells the two apart. Repeats are kept too, in the order they came.
  void invalidate(const ProviderHandle& provider) override { names.push_back(provider.name()); }
  void invalidate(const FamilyHandle& family) override { names.push_back(family.name() + "*"); }
  bool has(const std::string& name) const {
    for (const std::string& n : names)
      if (n == name) return true;
    return false;
  }
  std::vector<std::string> names;
};

struct EditorRig {
  EditorRig() {
    // The scope is handed the owner as its parent, and nothing else here keeps a pointer to it.
    new PosStringsScope(&owner, PosStrings(QStringLiteral("en")));
    auto http =
        std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test")));
    http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
    client = std::make_shared<api::AppClient>(http);
  }

  // The requests to `path` (any method when empty) in the order sent.
  std::vector<FakeRequest> sent(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
  // Everything but the reads, as "POST /some/path" in the order sent, so one comparison covers
  // both which writes were made and their order.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const FakeRequest& r : service.requests())
      if (r.method != "GET") out.push_back(r.method + " " + r.path);
    return out;
  }

  // Declared first and so destroyed last: the rig lets go of its client while the service is still
  // there.
  FakeService service;
  std::shared_ptr<api::AppClient> client;
  QObject owner;
  RecordingFeedback feedback;
  RecordingInvalidator invalidator;
  std::vector<QString> went;
};

// A stored product as the service sends it; `patch` replaces or adds keys.
inline Json storedProductJson(const Json& patch = Json::object()) {
  Json variant{{"id", "v-1"},           {"sku", "TEE-1"},        {"price", "450.00"},
               {"isDefault", true},     {"isActive", true},      {"optionValues", Json::array()},
               {"costPrice", "300.00"}, {"availableQuantity", 7}};
  Json p{{"options", Json::array()},
         {"name", "Cotton tee"},
         {"slug", "cotton tee/blue"},
         {"type", "PHYSICAL"},
         {"status", "ACTIVE"},
         {"onlineVisibility", "SELLABLE"},
         {"priceVisible", true},
         {"trackSerials", false},
         {"id", "p-1"},
         {"basePrice", "450.00"},
         {"currency", "BDT"},
         {"tags", Json::array()},
         {"media", Json::array({{{"id", "m-1"}, {"position", 0}, {"url", "https://cdn.t/m-1.jpg"}},
                                {{"id", "m-2"}, {"position", 1}, {"url", "https://cdn.t/m-2.jpg"}}})},
         {"variants", Json::array({variant})},
         {"isFeatured", false},
         {"createdAt", "2026-12-01T10:00:00.000Z"},
         {"requiresShipping", true},
         {"seoKeywords", Json::array()},
         {"categoryIds", Json::array({"c-1", "c-2"})},
         {"faq", Json::array()},
         {"compareAtPrice", "600.00"},
         {"description", "<p>Soft &amp; warm</p>"},
         {"shortDescription", "Soft"}};
  // Only top-level keys are replaced, each as a whole. A patch with "variants" must bring complete
  // variants, because nothing is merged into the default one.
  for (const auto& [key, value] : patch.items()) p[key] = value;
  return p;
}

}  // namespace ivrelt::test
