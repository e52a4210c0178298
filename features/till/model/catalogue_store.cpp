/*
 * Packs catalogue items into fixed-size records and one byte buffer that holds each distinct text
 * once, and unpacks them on request. The builder's add() puts an item's texts into the buffer and
 * keeps their offsets in a record; take() then moves records and buffer into a store. Reading goes
 * the other way, from an index to a record and from its offsets to the buffer. Offsets mean
 * something only in the buffer they were made for, so the two travel together. A sale's stock
 * change copies the records and shares the buffer.
 */
#include "features/till/model/catalogue_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace ivrelt {

namespace {

using Text = CatalogueStore::Text;

// Marks an absent text. An empty text is different: it has an offset, to a length of zero.
constexpr std::uint32_t kStoreNoText = 0xFFFFFFFFu;

// The numbers of an item, by their place in a record.
enum StoreNumberSlot : int { stockEverywhereSlot, stockHereSlot, warrantyMonthsSlot, warrantyDaysSlot };
// How a number was read, two bits a number: absent, a signed or an unsigned integer, a real.
enum StoreNumberKind : std::uint8_t { noNumber, signedNumber, unsignedNumber, realNumber };

// Bits of Record::flags: another flag needs a free bit, set in add() and read in at().
constexpr std::uint8_t kStoreTracked = 1;
constexpr std::uint8_t kStoreTrackSerials = 2;

// A text of the buffer at `offset`: its length (7 bits a byte, low first), then its bytes.
std::string_view storeTextAt(const std::string& texts, std::uint32_t offset) {
  // Nothing is checked here: the offset must come from append() on this buffer, and callers rule
  // out kStoreNoText first.
  const auto* p = reinterpret_cast<const unsigned char*>(texts.data()) + offset;
  std::size_t length = 0;
  int shift = 0;
  while (*p & 0x80u) {
    length |= std::size_t(*p & 0x7fu) << shift;
    shift += 7;
    ++p;
  }
  length |= std::size_t(*p) << shift;
  ++p;
  // The view points into the buffer, so it holds only until the buffer grows or is freed.
  return std::string_view(reinterpret_cast<const char*>(p), length);
}

QString storeQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

}  // namespace

// Four numbers of 8 bytes, thirteen offsets of 4 and two single bytes make 86, padded to 88 for
// alignment.
struct CatalogueStore::Record {
  std::array<std::uint64_t, 4> numbers{};     // by StoreNumberSlot: the integer's or the real's bits
  // Starts as zeros, and 0 is a valid offset: add() has to set each field, or an unset one would
  // read as the first text of the buffer.
  std::array<std::uint32_t, kTexts> texts{};  // by Text: the offset in the buffer, or kStoreNoText
  std::uint8_t kinds = 0;                     // by StoreNumberSlot, two bits each
  std::uint8_t flags = 0;

  std::uint32_t textRef(Text field) const { return texts[std::size_t(field)]; }

  StoreNumberKind kindOf(int place) const { return StoreNumberKind((kinds >> (2 * place)) & 3u); }

  std::optional<api::JsonNumber> number(int place) const {
    const std::uint64_t bits = numbers[std::size_t(place)];
    switch (kindOf(place)) {
      case noNumber:
        return std::nullopt;
      case signedNumber:
        return api::JsonNumber(static_cast<long long>(bits));
      case unsignedNumber:
        return api::JsonNumber(static_cast<unsigned long long>(bits));
      case realNumber: {
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return api::JsonNumber(d);
      }
    }
    return std::nullopt;
  }

  // Replaces both the value and its kind; an absent number leaves zero bits and noNumber.
  void setNumber(int place, const std::optional<api::JsonNumber>& n) {
    StoreNumberKind kind = noNumber;
    std::uint64_t bits = 0;
    if (n && n->isReal()) {
      kind = realNumber;
      const double d = n->toDouble();
      std::memcpy(&bits, &d, sizeof d);
    } else if (n) {
      // The JSON form tells signed from unsigned, so an integer above the signed 64-bit range
      // comes back unchanged.
      const Json j = n->toJson();
      if (j.is_number_unsigned()) {
        kind = unsignedNumber;
        bits = j.get<std::uint64_t>();
      } else {
        kind = signedNumber;
        bits = static_cast<std::uint64_t>(j.get<std::int64_t>());
      }
    }
    numbers[std::size_t(place)] = bits;
    // The slot's old bits are cleared first because withSold() writes over a filled slot: unsigned
    // (2) combined with signed (1) would otherwise read as 3, a real.
    kinds = std::uint8_t((kinds & ~(3u << (2 * place))) | (unsigned(kind) << (2 * place)));
  }
};
// The record holds each field of the model: a field added to the schema changes the model's
// size and stops the build here until the record, add() and at() hold it too. The size is the
// one of 64-bit Linux builds, where CI runs; elsewhere the layout differs and it is not checked.
#if defined(__linux__) && defined(__x86_64__)
static_assert(sizeof(api::CounterItemDto) == 472);
#endif

struct CatalogueStore::Records {
  // Against about 500 bytes of a CounterItemDto with its texts' headers.
  static_assert(sizeof(Record) == 88);
  std::vector<Record> items;
};

// What is needed only while building. The places form an open-addressed hash table whose size is a
// power of two, so that a mask can stand for the remainder.
struct CatalogueStore::Builder::State {
  std::vector<Record> records;
  std::string texts;
  // The offset + 1 of each distinct text, placed by its hash; 0 for a free place.
  std::vector<std::uint32_t> places;
  std::size_t distinct = 0;

  // Adds the text without looking for an equal one, which is put()'s work. The argument must not
  // view this buffer, since push_back may move it.
  std::uint32_t append(std::string_view utf8) {
    // Ten bytes are the most a 64-bit length takes at seven bits a byte. The limit keeps offset +
    // 1 below kStoreNoText too.
    if (texts.size() + utf8.size() + 10 >= kStoreNoText) throw std::length_error("catalogue texts over 4 GB");
    const auto offset = std::uint32_t(texts.size());
    std::size_t length = utf8.size();
    // A length of 300 is written as 0xAC (its low seven bits, 44, with the top bit set) and then
    // 0x02; reading gives 44 + (2 << 7) = 300.
    while (length >= 0x80u) {
      texts.push_back(char(0x80u | (length & 0x7fu)));
      length >>= 7;
    }
    texts.push_back(char(length));
    texts.append(utf8);
    return offset;
  }

  void grow() {
    std::vector<std::uint32_t> next(std::max<std::size_t>(1024, places.size() * 2), 0);
    const std::size_t mask = next.size() - 1;
    // Hashes are not kept, so each text is read back from the buffer and hashed again. The texts
    // are distinct already, so a free place is all that is looked for.
    for (const std::uint32_t place : places) {
      if (place == 0) continue;
      std::size_t i = std::hash<std::string_view>{}(storeTextAt(texts, place - 1)) & mask;
      while (next[i] != 0) i = (i + 1) & mask;
      next[i] = place;
    }
    places = std::move(next);
  }

  // Each distinct text once: the ids of a product and its name repeat across its variants, the
  // currency, the labels and the prices across the catalogue.
  std::uint32_t put(std::string_view utf8) {
    // At most half the places are taken, so the endless probe below always meets a free one. With
    // 1024 places, 512 texts fit and the next call doubles the table. The first call makes the
    // table, before the mask is taken from its size.
    if ((distinct + 1) * 2 > places.size()) grow();
    const std::size_t mask = places.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(utf8)&mask;; i = (i + 1) & mask) {
      if (places[i] == 0) {
        const std::uint32_t offset = append(utf8);
        // Stored only after append() has succeeded, so a throw leaves no place pointing at a
        // missing text.
        places[i] = offset + 1;
        ++distinct;
        return offset;
      }
      // Different texts can meet in one place, so the bytes decide, not the hash.
      if (storeTextAt(texts, places[i] - 1) == utf8) return places[i] - 1;
    }
  }

  std::uint32_t put(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return put(std::string_view(utf8.constData(), std::size_t(utf8.size())));
  }
  std::uint32_t put(const std::optional<QString>& text) { return text ? put(*text) : kStoreNoText; }
};

CatalogueStore::Builder::Builder(qsizetype expected) : state_(std::make_unique<State>()) {
  state_->records.reserve(std::size_t(std::max<qsizetype>(0, expected)));
}
// Defaulted here, where State is complete, as the unique_ptr needs to destroy it.
CatalogueStore::Builder::Builder(Builder&&) noexcept = default;
CatalogueStore::Builder& CatalogueStore::Builder::operator=(Builder&&) noexcept = default;
CatalogueStore::Builder::~Builder() = default;

// The record is pushed last: if a text does not fit and put() throws, no half-filled item is left
// among the records.
void CatalogueStore::Builder::add(const api::CounterItemDto& item) {
  State& s = *state_;
  Record r;
  const auto set = [&r](Text field, std::uint32_t offset) { r.texts[std::size_t(field)] = offset; };
  set(Text::variantId, s.put(item.variantId));
  set(Text::productId, s.put(item.productId));
  set(Text::name, s.put(item.name));
  set(Text::sku, s.put(item.sku));
  set(Text::price, s.put(item.price));
  set(Text::currency, s.put(item.currency));
  // The catch-all without a value (an item made here, never one read) has no text.
  const api::CounterItemDtoOnlineVisibility& visibility = item.onlineVisibility;
  std::uint32_t visibilityText = kStoreNoText;
  if (!visibility.isUnknown() || visibility.unknownValue()) {
    const Json j = visibility.toJson();
    if (j.is_string()) visibilityText = s.put(j.get_ref<const std::string&>());
  }
  set(Text::onlineVisibility, visibilityText);
  set(Text::label, s.put(item.label));
  set(Text::barcode, s.put(item.barcode));
  set(Text::compareAtPrice, s.put(item.compareAtPrice));
  set(Text::imageUrl, s.put(item.imageUrl));
  set(Text::matchedSerial, s.put(item.matchedSerial));
  set(Text::costPrice, s.put(item.costPrice));
  r.setNumber(stockEverywhereSlot, item.stockEverywhere);
  r.setNumber(stockHereSlot, item.stockHere);
  r.setNumber(warrantyMonthsSlot, item.warrantyMonths);
  r.setNumber(warrantyDaysSlot, item.warrantyDays);
  r.flags = std::uint8_t((item.tracked ? kStoreTracked : 0) | (item.trackSerials ? kStoreTrackSerials : 0));
  s.records.push_back(r);
}

CatalogueStore CatalogueStore::Builder::take() {
  State& s = *state_;
  // Grown by doubling, either would keep up to as much room again for as long as it is shown.
  s.records.shrink_to_fit();
  s.texts.shrink_to_fit();
  // Swapping with an empty vector frees the table at once, where clear() would keep its memory.
  std::vector<std::uint32_t>().swap(s.places);
  auto records = std::make_shared<Records>();
  records->items = std::move(s.records);
  auto texts = std::make_shared<const std::string>(std::move(s.texts));
  // A fresh state resets the count of distinct texts together with the table, so the builder can
  // start another catalogue.
  state_ = std::make_unique<State>();
  return CatalogueStore(std::move(records), std::move(texts));
}

CatalogueStore::CatalogueStore() = default;

CatalogueStore::CatalogueStore(const QList<api::CounterItemDto>& items) {
  Builder builder(items.size());
  for (const api::CounterItemDto& item : items) builder.add(item);
  *this = builder.take();
}

CatalogueStore::CatalogueStore(std::shared_ptr<const Records> records, std::shared_ptr<const std::string> texts)
    : records_(std::move(records)), texts_(std::move(texts)) {}

// A default-made store has no records and counts as empty. The accessors by index do not check, so
// they need an index below this size.
qsizetype CatalogueStore::size() const { return records_ ? qsizetype(records_->items.size()) : 0; }

// Absent and empty texts both come back empty; has() tells them apart.
std::string_view CatalogueStore::text(qsizetype i, Text field) const {
  const std::uint32_t offset = records_->items[std::size_t(i)].textRef(field);
  return offset == kStoreNoText ? std::string_view() : storeTextAt(*texts_, offset);
}

bool CatalogueStore::has(qsizetype i, Text field) const {
  return records_->items[std::size_t(i)].textRef(field) != kStoreNoText;
}

std::optional<api::JsonNumber> CatalogueStore::stockHere(qsizetype i) const {
  return records_->items[std::size_t(i)].number(stockHereSlot);
}

// Builds a full item with its own strings on each call; text() and stockHere() read one field
// without that.
api::CounterItemDto CatalogueStore::at(qsizetype i) const {
  const Record& r = records_->items[std::size_t(i)];
  const auto plain = [&](Text field) { return storeQString(text(i, field)); };
  const auto optional = [&](Text field) -> std::optional<QString> {
    if (r.textRef(field) == kStoreNoText) return std::nullopt;
    return plain(field);
  };
  api::CounterItemDto item;
  item.variantId = plain(Text::variantId);
  item.productId = plain(Text::productId);
  item.name = plain(Text::name);
  item.sku = plain(Text::sku);
  item.price = plain(Text::price);
  item.currency = plain(Text::currency);
  if (r.textRef(Text::onlineVisibility) != kStoreNoText)
    item.onlineVisibility = api::CounterItemDtoOnlineVisibility::fromJson(plain(Text::onlineVisibility));
  item.stockEverywhere = r.number(stockEverywhereSlot).value_or(api::JsonNumber());
  item.tracked = (r.flags & kStoreTracked) != 0;
  item.trackSerials = (r.flags & kStoreTrackSerials) != 0;
  item.label = optional(Text::label);
  item.barcode = optional(Text::barcode);
  item.compareAtPrice = optional(Text::compareAtPrice);
  item.imageUrl = optional(Text::imageUrl);
  item.stockHere = r.number(stockHereSlot);
  item.warrantyMonths = r.number(warrantyMonthsSlot);
  item.warrantyDays = r.number(warrantyDaysSlot);
  item.matchedSerial = optional(Text::matchedSerial);
  item.costPrice = optional(Text::costPrice);
  return item;
}

QList<api::CounterItemDto> CatalogueStore::toList() const {
  QList<api::CounterItemDto> out;
  out.reserve(size());
  for (qsizetype i = 0; i < size(); ++i) out.append(at(i));
  return out;
}

CatalogueStore CatalogueStore::withSold(const std::map<QString, int>& sold) const {
  if (!records_) return *this;
  // The transparent comparison lets find() take a view of the buffer without making a string. Keys
  // are UTF-8, as the buffer's texts are.
  std::map<std::string, int, std::less<>> byVariant;
  for (const auto& [id, n] : sold) byVariant[id.toStdString()] += n;
  auto next = std::make_shared<Records>(*records_);
  for (Record& r : next->items) {
    const std::optional<api::JsonNumber> stock = r.number(stockHereSlot);
    // An item with no stock figure here stays without one.
    if (!stock) continue;
    const auto it = byVariant.find(storeTextAt(*texts_, r.textRef(Text::variantId)));
    if (it == byVariant.end()) continue;
    // Stock stops at zero: 5 with 2 sold leaves 3, 5 with 7 sold leaves 0. Each record with the
    // variant's id is lowered.
    const std::int64_t left = std::max<std::int64_t>(0, stock->toInt64() - it->second);
    r.setNumber(stockHereSlot, api::JsonNumber(static_cast<long long>(left)));
  }
  return CatalogueStore(std::move(next), texts_);
}

// Compares offsets, not characters: within one buffer equal texts share an offset. Stores built
// separately count as different even if their texts match, while a result of withSold() matches
// its source.
bool CatalogueStore::sameTextsAs(const CatalogueStore& other) const {
  if (size() != other.size()) return false;
  // Empty stores return here, before records that may be null are read.
  if (isSameAs(other) || size() == 0) return true;
  if (texts_ != other.texts_) return false;
  const std::vector<Record>& a = records_->items;
  const std::vector<Record>& b = other.records_->items;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].texts != b[i].texts) return false;
  }
  return true;
}

// Counts reserved room, not just used room. Stores that share a buffer each count it in full.
std::size_t CatalogueStore::bytes() const {
  return (records_ ? records_->items.capacity() * sizeof(Record) : 0) + (texts_ ? texts_->capacity() : 0);
}

bool operator==(const CatalogueStore& a, const CatalogueStore& b) {
  if (a.size() != b.size()) return false;
  if (a.isSameAs(b)) return true;
  // Offsets from different buffers cannot be compared, so the items are unpacked pair by pair, up
  // to the first difference.
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (!(a.at(i) == b.at(i))) return false;
  }
  return true;
}

}  // namespace ivrelt
