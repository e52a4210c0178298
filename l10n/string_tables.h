#pragma once
// The two compiled-in text tables; their data is generated from l10n/strings/ at build time.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace ivrelt::text_tables {

// One language's texts over the shared key list, sorted by key for a binary search.
struct StringTable {
  std::span<const std::string_view> keys;
  std::span<const std::u16string_view> texts;

  // The text of the key, or null when the table lacks it.
  const std::u16string_view* find(std::string_view key) const {
    const auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it == keys.end() || *it != key) return nullptr;
    return &texts[static_cast<std::size_t>(it - keys.begin())];
  }
};

const StringTable& englishTable();
const StringTable& bengaliTable();

// Positions into the sorted tables, in the order of the rows in the source files.
std::span<const std::uint16_t> rowOrder();

}  // namespace ivrelt::text_tables
