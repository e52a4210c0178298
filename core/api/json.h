#pragma once
// The JSON value type of the whole program: keeps key order and integer/real kind as received.
#include <nlohmann/json.hpp>

namespace ivrelt {
using Json = nlohmann::ordered_json;
}  // namespace ivrelt

// Instantiated once, in core/api/json.cpp, for everything that links the core: each file that
// uses JSON otherwise compiles the whole value type again (measured: some 6 % of a unit).
#ifdef IVRELT_JSON_INSTANTIATED
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
#endif
