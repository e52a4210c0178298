#pragma once
// What the answer fixtures of the api tests share: a reference to a person or a thing by id and
// name, and a copy of a fixture with one key set.
#include <utility>

#include "core/api/json.h"

namespace ivrelt::api::testing {

inline Json refJson(const char* id, const char* name) { return Json{{"id", id}, {"name", name}}; }

// A copy of `j` with `key` set to `value`.
inline Json with(Json j, const char* key, Json value) {
  j[key] = std::move(value);
  return j;
}

}  // namespace ivrelt::api::testing
