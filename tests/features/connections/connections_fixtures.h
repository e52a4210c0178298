/*
 * Builds payment and courier test data as JSON and turns it into DTOs through the generated
 * fromJson, so what a test holds has been parsed rather than assigned member by member. The two
 * connection builders start from a full row, lay the caller's extra keys over it and parse last,
 * which lets an override replace a default. Gateway capabilities are merged over defaults in the
 * same way, while courier capabilities go in as given. The row builders stand apart, so a test can
 * also take the JSON itself.
 */
#pragma once
// Catalogue entries and connections as the service sends them, for the connections tests.
#include <string>

#include "core/api/generated/models/payments.h"
#include "core/api/generated/models/shipping.h"
#include "core/api/json.h"

namespace ivrelt::test {

inline Json connectionsSchemaField(const char* key, bool secret = true, bool required = true, bool multiline = false) {
  return Json{{"key", key},
              {"label", std::string("Label ") + key},
              {"secret", secret},
              {"required", required},
              {"multiline", multiline}};
}

inline api::GatewayCatalogueEntryDto connectionsEntry(const char* provider, const char* label,
                                                      Json schema = Json::array(),
                                                      const Json& capabilities = Json::object()) {
  Json caps{{"redirect", true}, {"partialRefund", false}, {"refundOnce", false}, {"statusQuery", true},
            {"ipn", false},     {"sandbox", false},       {"emi", false}};
  // Overrides go on last and key by key: passing only emi as true still leaves redirect and
  // statusQuery true and the other flags false.
  for (const auto& [k, v] : capabilities.items()) caps[k] = v;
  return api::GatewayCatalogueEntryDto::fromJson({{"provider", provider},
                                                  {"label", label},
                                                  {"capabilities", caps},
                                                  {"credentialSchema", schema},
                                                  {"setupNotes", ""}});
}

inline Json connectionsRowJson(const char* id, const char* provider, int position = 0) {
  return Json{{"id", id},          {"provider", provider}, {"label", std::string(provider) + " label"},
              {"displayName", ""}, {"status", "ACTIVE"},   {"enabled", true},
              {"sandbox", false},  {"position", position}, {"credentialHint", ""},
              {"setupNotes", ""},  {"egressIp", ""},       {"createdAt", "2026-01-01T00:00:00.000Z"}};
}

inline api::PaymentConnectionDto connectionsConnection(const char* id, const char* provider, int position,
                                                       const Json& extra = Json::object()) {
  Json j = connectionsRowJson(id, provider, position);
  // An extra key may replace a default, such as status, or add one the row lacks, such as settings
  // or lastTestedAt. It has to be laid on before fromJson, which reads the finished object.
  for (const auto& [k, v] : extra.items()) j[k] = v;
  return api::PaymentConnectionDto::fromJson(j);
}

// Unlike connectionsEntry, no capability defaults are filled in here: a courier entry built
// without capabilities carries an empty object.
inline api::CourierCatalogueDto courierEntry(const char* provider, const char* label,
                                             const Json& capabilities = Json::object()) {
  return api::CourierCatalogueDto::fromJson(
      {{"provider", provider}, {"label", label}, {"capabilities", capabilities}, {"credentialSchema", Json::array()}});
}

inline Json courierRowJson(const char* id, const char* provider, const char* status = "ACTIVE") {
  return Json{{"id", id},
              {"provider", provider},
              {"label", ""},
              {"status", status},
              {"sandbox", false},
              {"credentialHint", ""},
              {"hasWebhookSecret", false},
              {"createdAt", "2026-01-01T00:00:00.000Z"}};
}

inline api::CourierConnectionDto courierConnection(const char* id, const char* provider, const char* status = "ACTIVE",
                                                   const Json& extra = Json::object()) {
  Json j = courierRowJson(id, provider, status);
  for (const auto& [k, v] : extra.items()) j[k] = v;
  return api::CourierConnectionDto::fromJson(j);
}

}  // namespace ivrelt::test
