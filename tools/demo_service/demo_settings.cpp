/*
 * Answers a fake service's calls for the online store, tenant, invoice design, branding pictures
 * and AI key from records held in memory. Handlers registered by scriptSettings share one
 * StoreBook, those of scriptAiSettings one AiBook. A handler takes the tenant from a request
 * header, locks the book and works on that tenant's record, which is made from starting values on
 * first use. Writes check the body before changing anything, so a refused change leaves no trace.
 * The pictures are built once as PNG bytes and served at the addresses the records name.
 */
#include "demo_settings.h"

#include <QByteArray>

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "demo_shop.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

// A PNG of one colour, small enough to make by hand: stored (uncompressed) deflate blocks.
std::uint32_t pngCrc(const std::string& bytes) {
  // PNG's chunk checksum, CRC-32, taken from the low bit up. It starts from all ones and is
  // inverted at the end; both belong to the format, and a reader that checks the sum rejects a
  // chunk without them.
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    // The bracket on the right is all ones when the low bit is set and zero otherwise, so the
    // polynomial is mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

void pngPutBig(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
}

// Writes length, type, data and checksum, in that order. The length counts the data alone while
// the checksum covers type and data, hence the joined body. Four characters are read from type, so
// it must have at least four.
void pngChunk(std::string& png, const char* type, const std::string& data) {
  pngPutBig(png, std::uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  pngPutBig(png, pngCrc(body));
}

// Builds an 8-bit RGB picture: raw rows, a zlib stream around them, then the three chunks. Stored
// blocks need no compressor but save no space: 200 by 60 makes 60 * (1 + 3 * 200) = 36060 bytes
// before wrapping.
std::string brandPng(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // The row's filter byte: zero says the pixel bytes follow unchanged. Without it a reader would
    // take the first red value for a filter.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      // A lighter band across the middle, so that the picture reads as one.
      const bool band = y > height / 3 && y < 2 * height / 3;
      // The band halves the distance to white: a red of 15 becomes 255 - 240 / 2 = 135. At a
      // height of 60 it covers rows 21 to 39, as both limits are exclusive.
      raw.push_back(char(band ? 255 - (255 - r) / 2 : r));
      raw.push_back(char(band ? 255 - (255 - g) / 2 : g));
      raw.push_back(char(band ? 255 - (255 - b) / 2 : b));
    }
  }
  std::string z{char(0x78), char(0x01)};
  // Adler-32 over the raw rows, not over the blocks: a adds up the bytes from 1, s2 adds up the
  // successive values of a. Taking the remainder at each byte keeps the sums from overflowing.
  std::uint32_t a = 1, s2 = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    s2 = (s2 + a) % 65521;
  }
  // A stored block has a 16-bit length, so longer data is cut at 65535 bytes. The 320 by 120 cover
  // has 115320 bytes and gives two blocks, of 65535 and 49785.
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // The low bit marks the last block; the zero bits above it mean stored.
    z.push_back(at + n == raw.size() ? 1 : 0);
    // The length goes low byte first, unlike PNG's own numbers, and its bitwise complement follows
    // for the decoder to compare.
    z.push_back(char(n & 0xff));
    z.push_back(char(n >> 8));
    z.push_back(char(~n & 0xff));
    z.push_back(char((~n >> 8) & 0xff));
    z += raw.substr(at, n);
  }
  pngPutBig(z, (s2 << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  pngPutBig(header, std::uint32_t(width));
  pngPutBig(header, std::uint32_t(height));
  // Bit depth 8, colour type 2 (RGB), the standard compression and filter methods, no interlacing.
  // The braces give five separate bytes; a text literal would end at the first zero.
  header += std::string{8, 2, 0, 0, 0};
  pngChunk(png, "IHDR", header);
  pngChunk(png, "IDAT", z);
  pngChunk(png, "IEND", {});
  return png;
}

struct DemoImage {
  const char* id;
  int width;
  int height;
  unsigned char r, g, b;
};

// A picture's position here is also the index brandPicture takes, unchecked. The ids are repeated
// in the store, search-engine and invoice records, so a renamed one must change there too.
constexpr DemoImage kImages[] = {
    {"media-brand-logo", 200, 60, 0x0f, 0x76, 0x6e},
    {"media-brand-cover", 320, 120, 0xd9, 0x77, 0x06},
    {"media-brand-share", 240, 126, 0x25, 0x63, 0xeb},
};

// The pictures never change: made once however many services are scripted.
const std::string& brandPicture(std::size_t index) {
  static const std::vector<std::string> pictures = [] {
    std::vector<std::string> out;
    for (const DemoImage& image : kImages)
      out.push_back(brandPng(image.width, image.height, image.r, image.g, image.b));
    return out;
  }();
  return pictures[index];
}

Json brandMedia(const DemoImage& image, const std::string& baseUrl) {
  return {{"id", image.id},
          {"key", std::string("branding/") + image.id + ".png"},
          {"mimeType", "image/png"},
          {"size", 1024},
          {"status", "READY"},
          {"createdAt", "2025-01-02T00:00:00.000Z"},
          {"url", baseUrl + "/demo-media/" + image.id + ".png"},
          {"folder", "branding"}};
}

std::string imageUrl(const std::string& baseUrl, const std::string& id) {
  for (const DemoImage& image : kImages)
    if (image.id == id) return baseUrl + "/demo-media/" + image.id + ".png";
  // Pictures uploaded to the demo are served where their upload put them.
  return baseUrl + "/uploads/" + id;
}

Json imageRecord(const std::string& baseUrl, const std::string& id) {
  return {{"id", id}, {"url", imageUrl(baseUrl, id)}};
}

// Corner Store draws its pad on plain paper: letterhead lines, its logo as the watermark, two
// brand logos, signature lines and a policy behind every sheet; the margins of its old printed
// pads are kept for the pre-printed layout. The second shop has the plain design.
Json demoInvoiceDesign(const std::string& tenant, const std::string& baseUrl) {
  // This shop's store block has no logoUrl, which matters in applyInvoiceChange: clearing its
  // watermark leaves no picture to fall back on.
  if (tenant == kDemoNewShop) {
    return {{"layout", "PLAIN"},
            {"watermark", false},
            {"brandLogos", Json::array()},
            {"marginTopMm", 0},
            {"marginBottomMm", 0},
            {"marginLeftMm", 0},
            {"marginRightMm", 0},
            {"showAmountInWords", true},
            {"showDueSummary", true},
            {"showSignatures", false},
            {"policyEnabled", false},
            {"policyPlacement", "OFF"},
            {"applyToPos", false},
            {"applyToOnline", true},
            {"store", {{"name", "Market Stall"}, {"phone", "+8801700000002"}}}};
  }
  const std::string logo = imageUrl(baseUrl, "media-brand-logo");
  return {{"layout", "DIGITAL_PAD"},
          {"watermark", true},
          {"brandLogos", {imageRecord(baseUrl, "media-brand-cover"), imageRecord(baseUrl, "media-brand-share")}},
          {"marginTopMm", 45},
          {"marginBottomMm", 40},
          {"marginLeftMm", 12.5},
          {"marginRightMm", 12},
          {"showAmountInWords", true},
          {"showDueSummary", true},
          {"showSignatures", true},
          {"policyEnabled", true},
          {"policyPlacement", "EVERY_SHEET"},
          {"applyToPos", false},
          {"applyToOnline", true},
          {"store",
           {{"name", "Corner Store"},
            {"address", "12 Lake Road, Dhanmondi, Dhaka 1209"},
            {"phone", "+8801700000001"},
            {"email", "hello@cornerstore.test"},
            {"logoUrl", logo},
            {"bin", "004512345-0101"}}},
          {"tagline", "Groceries and gadgets, round the corner"},
          {"website", "https://cornerstore.test"},
          {"accentColor", "#0f766e"},
          {"watermarkImage", {{"id", "logo"}, {"url", logo}}},
          {"footerText", "12 Lake Road, Dhanmondi · Branch: Mirpur 10, Dhaka"},
          {"signatoryLabel", "For Corner Store"},
          {"receiverLabel", "Customer"},
          {"policyTitle", "Warranty and returns"},
          {"policyHtml",
           "<h2>Warranty</h2><ul><li>Phones and chargers carry the brand's warranty from the date of sale.</li>"
           "<li>Bring this invoice for any claim.</li></ul><h2>Returns</h2><ul><li>Unopened items within 7 "
           "days.</li><li>Fresh food cannot be returned.</li></ul><p><strong>Thank you for shopping with "
           "us.</strong></p>"}};
}

// The design after a change: the shared keys as sent (a null clears an optional one, never a
// required one), images named by their ids and answered as records, the watermark's null the
// store's logo.
void applyInvoiceChange(Json& design, const Json& change, const std::string& baseUrl) {
  static const char* const kRequired[] = {"layout",         "watermark",     "marginTopMm",       "marginBottomMm",
                                          "marginLeftMm",   "marginRightMm", "showAmountInWords", "showDueSummary",
                                          "showSignatures", "policyEnabled", "policyPlacement",   "applyToPos",
                                          "applyToOnline"};
  static const char* const kOptional[] = {"tagline",     "email",      "website",        "fax",
                                          "accentColor", "footerText", "signatoryLabel", "receiverLabel",
                                          "policyTitle", "policyHtml", "thermalPolicy"};
  // An absent or null key keeps its old value, so a change cannot remove one of these. Values go
  // in as sent, with no check of type or range.
  for (const char* key : kRequired)
    if (change.contains(key) && !change[key].is_null()) design[key] = change[key];
  // Empty text also clears: {"tagline": ""} and {"tagline": null} both remove the key. The email
  // goes to the top level of the design, while the store block keeps its own.
  for (const char* key : kOptional) {
    if (!change.contains(key)) continue;
    if (change[key].is_null() || (change[key].is_string() && change[key].get<std::string>().empty()))
      design.erase(key);
    else
      design[key] = change[key];
  }
  // The list is replaced as a whole, in the order sent. An empty array clears it and entries that
  // are not text are dropped; null or another non-array leaves the logos as they were.
  if (change.contains("brandLogoMediaIds") && change["brandLogoMediaIds"].is_array()) {
    Json logos = Json::array();
    for (const Json& id : change["brandLogoMediaIds"])
      if (id.is_string()) logos.push_back(imageRecord(baseUrl, id.get<std::string>()));
    design["brandLogos"] = std::move(logos);
  }
  // An id sets that picture; otherwise the store's logo comes back, and a store without one loses
  // the watermark picture. On null, Corner Store takes the second way and Market Stall the third.
  // The on/off flag under watermark is not touched here.
  if (change.contains("watermarkMediaId")) {
    const Json& id = change["watermarkMediaId"];
    const Json& store = design["store"];
    if (id.is_string())
      design["watermarkImage"] = imageRecord(baseUrl, id.get<std::string>());
    else if (store.contains("logoUrl"))
      design["watermarkImage"] = {{"id", "logo"}, {"url", store["logoUrl"]}};
    else
      design.erase("watermarkImage");
  }
  if (change.contains("signatureMediaId")) {
    const Json& id = change["signatureMediaId"];
    if (id.is_string())
      design["signature"] = imageRecord(baseUrl, id.get<std::string>());
    else
      design.erase("signature");
  }
}

// Records by tenant. The accessors do not lock: a caller takes mutex first and holds it until done
// with the returned reference. Map entries stay in place when others are added, so a reference
// survives the arrival of another tenant.
struct StoreBook {
  std::mutex mutex;
  std::map<std::string, Json> stores;  // by tenant
  std::map<std::string, Json> seo;
  std::map<std::string, Json> tenants;
  std::map<std::string, Json> invoices;
  // Must be set before the first invoice design is made: designs store full addresses built from
  // it, and a later change would not reach them.
  std::string baseUrl;

  Json& store(const std::string& tenant) {
    auto it = stores.find(tenant);
    if (it == stores.end()) it = stores.emplace(tenant, demoStoreRecord(tenant, baseUrl)).first;
    return it->second;
  }
  Json& seoOf(const std::string& tenant) {
    auto it = seo.find(tenant);
    if (it == seo.end()) {
      Json record = {{"title", "Corner Store — groceries and gadgets in Dhanmondi"},
                     {"description", "Fresh groceries, phones and accessories, delivered across Dhaka."},
                     {"ogImageMediaId", "media-brand-share"},
                     {"robots", "index,follow"}};
      // An empty object, not null: settingsMerge needs an object to write into, and the shop reads
      // back {} until something is saved.
      if (tenant == kDemoNewShop) record = Json::object();
      it = seo.emplace(tenant, std::move(record)).first;
    }
    return it->second;
  }
  Json& invoiceOf(const std::string& tenant) {
    auto it = invoices.find(tenant);
    if (it == invoices.end()) it = invoices.emplace(tenant, demoInvoiceDesign(tenant, baseUrl)).first;
    return it->second;
  }
  Json& tenantRecord(const std::string& tenant) {
    auto it = tenants.find(tenant);
    if (it == tenants.end()) {
      Json record = {{"id", tenant},
                     {"slug", tenant == kDemoNewShop ? "market-stall" : "corner-store"},
                     {"name", tenant == kDemoNewShop ? "Market Stall" : "Corner Store"},
                     {"status", "ACTIVE"},
                     {"country", "BD"},
                     {"currency", "BDT"},
                     {"timezone", "Asia/Dhaka"},
                     {"createdAt", "2025-01-01T00:00:00.000Z"}};
      if (tenant != kDemoNewShop) record["salesChannel"] = "BOTH";
      it = tenants.emplace(tenant, std::move(record)).first;
    }
    return it->second;
  }
};

// With exceptions off, unreadable text gives a discarded value whose is_object() is false, so one
// check in the callers covers both bad JSON and JSON of the wrong kind.
Json settingsBody(const FakeRequest& r) { return Json::parse(r.body, nullptr, false); }

// Requests without the header are not refused; they share one record of their own.
std::string settingsTenant(const FakeRequest& r) { return r.header("x-tenant-id").value_or(""); }

FakeAnswer settingsRefused() {
  return FakeAnswer::json({{"statusCode", 400}, {"code", "INVALID_BODY"}, {"message", "The change could not be read."}},
                          400);
}

// Keys of the change replace the record's; a null clears one.
void settingsMerge(Json& into, const Json& change) {
  // Merges the top level alone: {"address": {"city": "Dhaka"}} replaces the whole address,
  // {"tagline": null} removes the tagline. Both sides must be objects.
  for (const auto& [key, value] : change.items()) {
    if (value.is_null())
      into.erase(key);
    else
      into[key] = value;
  }
}

}  // namespace

// Pictures are named by media id, not by address, so baseUrl makes no difference to the record.
// The result is a fresh copy, so tenants that start alike can be changed apart.
Json demoStoreRecord(const std::string& tenant, const std::string& baseUrl) {
  (void)baseUrl;
  if (tenant == kDemoNewShop) {
    return {{"logoDisplay", "NAME"},
            {"logoSize", "MEDIUM"},
            {"id", "demo-2-store"},
            {"tenantId", tenant},
            {"name", "Market Stall"},
            {"slug", "market-stall"},
            {"status", "DRAFT"},
            {"currency", "BDT"},
            {"timezone", "Asia/Dhaka"},
            {"locale", "bn"},
            {"supportedLocales", {"bn"}},
            {"createdAt", "2025-03-01T00:00:00.000Z"},
            {"contactPhone", "+8801700000002"},
            {"settings", {{"codEnabled", true}}}};
  }
  // Amounts are text with two decimals except the Chattogram rate, which is a number, as is the
  // postal code; a reader of this record meets both forms.
  return {{"logoDisplay", "LOGO_AND_NAME"},
          {"logoSize", "MEDIUM"},
          {"id", "demo-1-store"},
          {"tenantId", tenant},
          {"name", "Corner Store"},
          {"slug", "corner-store"},
          {"status", "ACTIVE"},
          {"currency", "BDT"},
          {"timezone", "Asia/Dhaka"},
          {"locale", "bn"},
          {"supportedLocales", {"bn", "en"}},
          {"settings",
           {{"defaultSaleMode", "SELLABLE"},
            {"codEnabled", true},
            {"codFee", "20.00"},
            {"insideDhakaRate", "60.00"},
            {"flatShippingRate", "120.00"},
            {"freeShippingOver", "2500.00"},
            {"shippingZones",
             {{{"name", "Dhaka suburbs"}, {"areas", {"Gazipur", "Narayanganj", "Savar"}}, {"rate", "90.00"}},
              {{"name", "Chattogram"}, {"areas", {"Chattogram", "Cox's Bazar"}}, {"rate", 130}}}},
            {"orderNotesEnabled", true},
            {"contactDockPhone", true},
            {"contactDockWhatsapp", true},
            {"contactDockMessenger", false},
            {"contactDockMessengerId", "cornerstore.dhaka"},
            {"contactDockWhatsappText", "Hello Corner Store, I have a question about an order."}}},
          {"socialLinks",
           {{"facebook", "https://www.facebook.com/cornerstore.dhaka"},
            {"instagram", "https://www.instagram.com/cornerstore"},
            {"whatsapp", "https://wa.me/8801700000001"},
            {"pinterest", "https://www.pinterest.com/cornerstore"}}},
          {"createdAt", "2025-01-01T00:00:00.000Z"},
          {"tagline", "Groceries and gadgets, round the corner"},
          {"description",
           "A neighbourhood shop in Dhanmondi since 2009: fresh groceries every morning, phones, "
           "chargers and accessories, and delivery across Dhaka."},
          {"contactEmail", "hello@cornerstore.test"},
          {"contactPhone", "+8801700000001"},
          {"whatsapp", "+8801700000001"},
          {"address",
           {{"line1", "12 Lake Road"},
            {"area", "Dhanmondi"},
            {"city", "Dhaka"},
            {"district", "Dhaka"},
            {"division", "Dhaka"},
            {"postalCode", 1209},
            {"country", "BD"}}},
          {"logoMediaId", "media-brand-logo"},
          {"coverMediaId", "media-brand-cover"},
          {"publishedAt", "2025-01-05T00:00:00.000Z"}};
}

// The shop's AI key: the demo shop starts with one saved, the second demo shop without. Only the
// last four characters are kept, as the service keeps no more to show.
struct AiBook {
  std::mutex mutex;
  std::map<std::string, Json> byTenant;

  Json& of(const std::string& tenant) {
    auto it = byTenant.find(tenant);
    // An existing entry is returned as it stands, so the starting values below apply to a tenant's
    // first request and a removed key does not come back.
    if (it != byTenant.end()) return it->second;
    Json ai = {{"configured", false}};
    if (tenant != "s-2")
      ai = {{"configured", true},
            {"provider", "gemini"},
            {"model", "gemini-2.5-flash"},
            {"keyLast4", "Q7xa"},
            {"verifiedAt", "2026-02-01T09:00:00.000Z"},
            {"updatedAt", "2026-02-01T09:00:00.000Z"}};
    return byTenant.emplace(tenant, std::move(ai)).first->second;
  }
};

void scriptAiSettings(test::FakeService& service) {
  auto book = std::make_shared<AiBook>();
  const std::string path = "/api/v1/app/store/ai";
  service.on("GET", path, [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(book->of(settingsTenant(r)));
  });
  service.on("PUT", path, [book](const FakeRequest& r) {
    const Json change = settingsBody(r);
    if (!change.is_object() || !change.contains("model")) return settingsRefused();
    std::lock_guard lock(book->mutex);
    Json& ai = book->of(settingsTenant(r));
    const std::string key = change.value("apiKey", "");
    // A change without a key is accepted once one is saved, so the model can be switched alone.
    // Otherwise it is refused before the record is written, and no model is left behind.
    if (key.empty() && !ai.value("configured", false))
      return FakeAnswer::json({{"statusCode", 422}, {"code", "AI_KEY_REQUIRED"}, {"message", "Add a key first."}}, 422);
    ai["model"] = change["model"];
    ai["provider"] = "gemini";
    if (!key.empty()) {
      ai["configured"] = true;
      // "demo1234" keeps "1234"; a key shorter than four characters is kept whole. The size test
      // stops the unsigned subtraction from wrapping round.
      ai["keyLast4"] = key.substr(key.size() >= 4 ? key.size() - 4 : 0);
      // The new key has not been tried, so the old verification goes until a POST to /test stamps
      // it again. Switching the model alone keeps it.
      ai.erase("verifiedAt");
    }
    return FakeAnswer::json(ai);
  });
  service.on("POST", path + "/test", [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    Json& ai = book->of(settingsTenant(r));
    if (!ai.value("configured", false))
      return FakeAnswer::json({{"statusCode", 422}, {"code", "AI_NOT_CONFIGURED"}, {"message", "No AI key is saved."}},
                              422);
    ai["verifiedAt"] = "2026-03-01T09:00:00.000Z";
    return FakeAnswer::json(ai);
  });
  service.on("DELETE", path, [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    // Overwriting drops the model, provider and key digits together. The entry itself stays, which
    // keeps of() from seeding a key again.
    book->of(settingsTenant(r)) = {{"configured", false}};
    return FakeAnswer::empty();
  });
}

void scriptSettings(test::FakeService& service) {
  auto book = std::make_shared<StoreBook>();
  book->baseUrl = service.baseUrl().toStdString();
  const std::string base = "/api/v1/app/store";
  service.on("GET", base, [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(book->store(settingsTenant(r)));
  });
  // The plain address and /branding merge into the store record itself, /settings into the object
  // under its settings key. In each case the answer is the whole store record.
  for (const char* path : {"", "/settings", "/branding"}) {
    const std::string target = path;
    service.on("POST", base + target, [book, target](const FakeRequest& r) {
      const Json change = settingsBody(r);
      if (!change.is_object()) return settingsRefused();
      std::lock_guard lock(book->mutex);
      Json& store = book->store(settingsTenant(r));
      if (target == "/settings") {
        // value() returns a copy, so the merged result is written back below. {"codFee": null}
        // removes that fee and leaves the other settings.
        Json settings = store.value("settings", Json::object());
        // A POST to the plain store address can put something other than an object under settings;
        // the merge needs an object, so such a value is dropped.
        if (!settings.is_object()) settings = Json::object();
        settingsMerge(settings, change);
        store["settings"] = std::move(settings);
      } else {
        settingsMerge(store, change);
      }
      return FakeAnswer::json(store);
    });
  }
  service.on("POST", base + "/status", [book](const FakeRequest& r) {
    const Json change = settingsBody(r);
    if (!change.is_object() || !change.contains("status")) return settingsRefused();
    std::lock_guard lock(book->mutex);
    Json& store = book->store(settingsTenant(r));
    store["status"] = change["status"];
    return FakeAnswer::json(store);
  });
  service.on("GET", base + "/seo", [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(book->seoOf(settingsTenant(r)));
  });
  service.on("POST", base + "/seo", [book](const FakeRequest& r) {
    const Json change = settingsBody(r);
    if (!change.is_object()) return settingsRefused();
    std::lock_guard lock(book->mutex);
    Json& seo = book->seoOf(settingsTenant(r));
    settingsMerge(seo, change);
    return FakeAnswer::json(seo);
  });
  service.on("GET", "/api/v1/app/tenant", [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(book->tenantRecord(settingsTenant(r)));
  });
  service.on("POST", "/api/v1/app/tenant", [book](const FakeRequest& r) {
    const Json change = settingsBody(r);
    if (!change.is_object()) return settingsRefused();
    std::lock_guard lock(book->mutex);
    Json& tenant = book->tenantRecord(settingsTenant(r));
    settingsMerge(tenant, change);
    return FakeAnswer::json(tenant);
  });
  service.on("GET", "/api/v1/app/invoice-settings", [book](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    return FakeAnswer::json(book->invoiceOf(settingsTenant(r)));
  });
  service.on("PATCH", "/api/v1/app/invoice-settings", [book](const FakeRequest& r) {
    const Json change = settingsBody(r);
    if (!change.is_object()) return settingsRefused();
    std::lock_guard lock(book->mutex);
    Json& design = book->invoiceOf(settingsTenant(r));
    applyInvoiceChange(design, change, book->baseUrl);
    return FakeAnswer::json(design);
  });
  // These answers are fixed at registration, as no route changes a picture. The file path must
  // stay the same as the one in brandMedia and imageUrl, or the records would name addresses
  // nobody answers.
  for (std::size_t i = 0; i < std::size(kImages); ++i) {
    const DemoImage& image = kImages[i];
    service.on("GET", std::string("/api/v1/app/media/") + image.id, FakeAnswer::json(brandMedia(image, book->baseUrl)));
    service.on("GET", std::string("/demo-media/") + image.id + ".png",
               FakeAnswer::text(brandPicture(i), 200, "image/png"));
  }
  scriptAiSettings(service);
}

}  // namespace ivrelt::demo
