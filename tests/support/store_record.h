#pragma once
// A store record as the service sends it: every required key, with the given keys replaced or
// added on top.
#include "core/api/json.h"

namespace ivrelt::test {

inline Json storeRecordJson(const Json& changes = Json::object()) {
  Json record = Json::parse(R"({"logoDisplay": "LOGO_AND_NAME", "logoSize": "MEDIUM", "id": "st-1",
      "tenantId": "s-1", "name": "Corner Store", "slug": "corner-store", "status": "ACTIVE", "currency": "BDT",
      "timezone": "Asia/Dhaka", "locale": "bn", "supportedLocales": ["bn", "en"],
      "createdAt": "2025-01-01T00:00:00.000Z"})");
  for (const auto& [key, value] : changes.items()) record[key] = value;
  return record;
}

}  // namespace ivrelt::test
