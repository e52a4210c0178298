#pragma once
// The JSON value type of the whole program: keeps key order and integer/real kind as received.
#include <nlohmann/json.hpp>

namespace ivrelt {
using Json = nlohmann::ordered_json;
}  // namespace ivrelt
