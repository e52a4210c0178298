/*
 * Answers the barcode list, shop-code generation, single-barcode changes, shelf labels and serial
 * look-ups on a fake service. The barcode and label handlers share one book of items, built once
 * from the demo goods, a Bengali-named item and the shop's catalogue, and guarded by its mutex. A
 * generated or edited barcode therefore shows in later lists and labels, while the catalogue it
 * was copied from stays as it was. Serial look-ups leave the book alone: they try a few scripted
 * units first, then the serials in the catalogue.
 */
#include "demo_barcodes.h"

#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo_catalogue.h"
#include "demo_shop.h"
#include "demo_suppliers.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

constexpr char kBarcodesPath[] = "/api/v1/app/pos/barcodes";

// The price is already text here. An empty optional barcode, not an empty string, is what the
// missing filter, the count and the generator look for.
struct BarItem {
  std::string variantId;
  std::string productId;
  std::string name;
  std::optional<std::string> label;
  std::string sku;
  std::optional<std::string> barcode;
  std::string price;
};

// Handlers hold this through a shared_ptr, so it outlives scriptBarcodes. Barcodes and the counter
// change between requests and need the mutex; the list itself is complete before the first route
// is registered and is not resized afterwards.
struct BarBook {
  std::mutex mutex;
  std::vector<BarItem> items;
  int nextShopCode = 1;
};

std::optional<std::string> barParam(const FakeRequest& request, const char* key) {
  std::string raw = request.query;
  // QUrlQuery leaves a plus sign as it is, although forms send it for a space. Replacing it in the
  // raw text, before decoding, spares an encoded plus: "a+b%2B" becomes "a b+".
  std::replace(raw.begin(), raw.end(), '+', ' ');
  const QUrlQuery query(QString::fromStdString(raw));
  if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

bool barHolds(const std::string& text, const std::string& part) {
  return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

Json barRowJson(const BarItem& item) {
  Json row{{"variantId", item.variantId},
           {"productId", item.productId},
           {"productName", item.name},
           {"sku", item.sku},
           {"price", item.price}};
  // An item without a label or barcode gets no such key, rather than a null.
  if (item.label) row["label"] = *item.label;
  if (item.barcode) row["barcode"] = *item.barcode;
  return row;
}

Json barLabelJson(const BarItem& item) {
  Json label{{"variantId", item.variantId},
             {"productName", item.name},
             {"sku", item.sku},
             {"price", item.price},
             {"currency", "BDT"}};
  if (item.label) label["label"] = *item.label;
  if (item.barcode) label["barcode"] = *item.barcode;
  return label;
}

// Takes no lock itself, so the caller must already hold the book's mutex.
int barMissing(const BarBook& book) {
  return int(std::count_if(book.items.begin(), book.items.end(), [](const BarItem& i) { return !i.barcode; }));
}

// The units a warranty claim brings to the counter.
Json serialUnits(const std::string& serial) {
  const auto unit = [](const std::string& id, const std::string& number, const char* status, const char* product,
                       const char* sku) {
    return Json{{"id", id},
                {"serial", number},
                {"status", status},
                {"productName", product},
                {"sku", sku},
                {"locationName", "Main shop"},
                {"receivedAt", "2025-11-02T04:30:00.000Z"},
                {"statusEditable", false},
                {"unitCost", "17500.00"},
                {"supplierName", "Dhaka Mobile House"}};
  };
  // Starts as an array so that an unknown serial gives [] and not null. The look-up handler takes
  // the empty result as its cue to search the catalogue.
  Json units = Json::array();
  if (serial == "SN-SOLD-1") {
    Json u = unit("unit-1", serial, "SOLD", "Phone X", "PX-128");
    u["orderId"] = "demo-order-1001";
    u["orderNumber"] = "1001";
    u["customerName"] = "Rahim Uddin";
    u["customerPhone"] = "01711000001";
    u["soldAt"] = "2026-06-14T09:12:00.000Z";
    u["warrantyEndsAt"] = "2027-06-14T09:12:00.000Z";
    // The day counts are fixed values, not worked out from the clock, so the answer is the same on
    // every run. A negative count, as in the next case, means the warranty has ended.
    u["warrantyDaysLeft"] = 179;
    units.push_back(u);
  } else if (serial == "SN-OLD-7") {
    Json u = unit("unit-2", serial, "SOLD", "Power bank 10000mAh", "PB-10K");
    u["soldAt"] = "2025-12-01T07:00:00.000Z";
    u["customerName"] = "Karim Store";
    u["warrantyEndsAt"] = "2026-12-01T07:00:00.000Z";
    u["warrantyDaysLeft"] = -16;
    u["note"] = "Came back once for a loose port.";
    units.push_back(u);
  } else if (serial == "SN-TWIN") {
    units.push_back(unit("unit-3", serial, "IN_STOCK", "Phone X", "PX-128"));
    Json other = unit("unit-4", serial, "DAMAGED", "Phone X", "PX-128");
    other["locationName"] = "Back store";
    other["note"] = "Screen cracked in transit.";
    units.push_back(other);
  } else if (serial == "SN-BACK-3") {
    Json u = unit("unit-5", serial, "RETURNED_TO_SUPPLIER", "Phone X", "PX-128");
    u["note"] = "Sent back: would not charge.";
    units.push_back(u);
  }
  return units;
}

}  // namespace

void scriptBarcodes(FakeService& service, std::shared_ptr<DemoShop> shop) {
  auto book = std::make_shared<BarBook>();
  // The goods the demo's purchase orders carry come first: the order editor's item search asks
  // this same list and must find the variants the purchases know.
  for (const DemoGood& good : demoGoods()) {
    // Empty text is turned into no value below. Kept as an empty string, a barcode would count as
    // present and the generator would pass the item over.
    const std::string label = good.label;
    const std::string barcode = good.barcode;
    book->items.push_back({good.variant, std::string(good.variant) + "-p", good.name,
                           label.empty() ? std::nullopt : std::optional<std::string>(label), good.sku,
                           barcode.empty() ? std::nullopt : std::optional<std::string>(barcode), good.price});
  }
  // Sold loose and named in Bengali, as many shops write their own goods: its label needs the
  // Bengali face.
  book->items.push_back({"demo-var-bn-1", "demo-prod-bn-1",
                         "\u09AE\u09C1\u09DC\u09BF (\u09EB\u09E6\u09E6 \u0997\u09CD\u09B0\u09BE\u09AE)", std::nullopt,
                         "MURI-500", std::nullopt, "65.00"});
  for (const DemoItem& item : shop->catalogue().items) {
    book->items.push_back(
        {item.variantId, item.productId, item.name, item.label, item.sku, item.barcode, moneyText(item.price)});
  }
  service.on("GET", kBarcodesPath, [book](const FakeRequest& r) {
    // A missing parameter falls back to a default: no search, no filter, twenty rows, first page.
    // The limit is then held between 1 and 200, and a page below 1 becomes 1.
    const std::string q = barParam(r, "q").value_or("");
    const bool missing = barParam(r, "missing") == "true";
    const int limit = std::clamp(std::stoi(barParam(r, "limit").value_or("20")), 1, 200);
    const int page = std::max(1, std::stoi(barParam(r, "page").value_or("1")));
    std::lock_guard lock(book->mutex);
    // These pointers lead into the book, so they are used only while the lock is held.
    std::vector<const BarItem*> rows;
    for (const BarItem& item : book->items) {
      if (missing && item.barcode) continue;
      // Name and SKU match on any part in either case, but a barcode must match whole, as a
      // scanner sends it. The search text is not empty here, so an item without a barcode cannot
      // match through the empty default.
      if (!q.empty() && !barHolds(item.name, q) && !barHolds(item.sku, q) && item.barcode.value_or("") != q) continue;
      rows.push_back(&item);
    }
    Json data = Json::array();
    // With 45 matches and a limit of 20, page 3 covers indexes 40 to 44. Page 4 would start at 60,
    // so the loop does not run and the page is empty.
    for (int i = (page - 1) * limit; i < std::min(int(rows.size()), page * limit); ++i) {
      data.push_back(barRowJson(*rows[size_t(i)]));
    }
    // The total counts the rows that passed the filters, while the missing count covers the whole
    // book whatever was searched.
    return FakeAnswer::json(
        {{"data", data}, {"total", rows.size()}, {"page", page}, {"limit", limit}, {"missing", barMissing(*book)}});
  });
  service.on("POST", std::string(kBarcodesPath) + "/generate", [book](const FakeRequest&) {
    std::lock_guard lock(book->mutex);
    int generated = 0;
    for (BarItem& item : book->items) {
      if (item.barcode) continue;
      // Shop codes start with 2, a range no packet carries.
      const std::string digits = std::to_string(book->nextShopCode++);
      // Twelve digits go in and ean13 adds the check digit: number 1 gives 290000000001 and then
      // 2900000000018. The counter is never set back, so a cleared item gets a fresh number.
      // Catalogue codes start with 200 and stay apart from these.
      item.barcode = ean13("29" + std::string(10 - std::min<size_t>(10, digits.size()), '0') + digits);
      ++generated;
    }
    return FakeAnswer::json({{"generated", generated}});
  });
  for (const BarItem& item : book->items) {
    const std::string variant = item.variantId;
    // Each item gets a route of its own, with its id captured by value, so the book must be filled
    // before this loop.
    service.on("PUT", std::string(kBarcodesPath) + "/" + variant, [book, variant](const FakeRequest& r) {
      // With exceptions switched off, broken JSON gives a discarded value, which is not an object
      // and so ends in the 400 answer.
      const Json body = Json::parse(r.body, nullptr, false);
      if (!body.is_object() || !body.contains("barcode")) {
        return FakeAnswer::json({{"statusCode", 400}, {"message", "A barcode or null is needed."}}, 400);
      }
      std::lock_guard lock(book->mutex);
      for (BarItem& held : book->items) {
        if (held.variantId != variant) continue;
        if (body["barcode"].is_string()) {
          const std::string code = body["barcode"].get<std::string>();
          // The whole book is checked before anything is written, so a 409 leaves the old barcode
          // in place. The item itself is left out, which lets it be saved again with the code it
          // has.
          for (const BarItem& other : book->items) {
            if (other.variantId != variant && other.barcode == code) {
              return FakeAnswer::json({{"statusCode", 409}, {"message", "Another item has that barcode."}}, 409);
            }
          }
          held.barcode = code;
        } else {
          held.barcode.reset();
        }
        return FakeAnswer::json(barRowJson(held));
      }
      return FakeAnswer::json({{"statusCode", 404}, {"message", "No such item."}}, 404);
    });
  }
  service.on("GET", "/api/v1/app/pos/labels", [book](const FakeRequest& r) {
    // Empty parts are dropped, so a stray comma does not count towards the 500.
    const QStringList ids = QString::fromStdString(barParam(r, "ids").value_or("")).split(u',', Qt::SkipEmptyParts);
    if (ids.size() > 500) return FakeAnswer::json({{"statusCode", 400}, {"message", "At most 500 ids."}}, 400);
    std::lock_guard lock(book->mutex);
    Json labels = Json::array();
    // Labels follow the order of the ids asked for. An id given twice yields its label twice, and
    // an unknown id is passed over.
    for (const QString& id : ids) {
      for (const BarItem& item : book->items) {
        if (item.variantId == id.toStdString()) labels.push_back(barLabelJson(item));
      }
    }
    return FakeAnswer::json(labels);
  });
  service.on("GET", "/api/v1/app/inventory/serials/lookup", [shop](const FakeRequest& r) {
    const std::string serial = barParam(r, "serial").value_or("");
    Json units = serialUnits(serial);
    if (units.empty()) {
      // Any serial of the shelves is a unit in stock.
      for (const DemoItem& item : shop->catalogue().items) {
        // The serial must match exactly, including case. These units stay editable, unlike the
        // scripted ones.
        if (std::find(item.serials.begin(), item.serials.end(), serial) == item.serials.end()) continue;
        units.push_back({{"id", "unit-" + serial},
                         {"serial", serial},
                         {"status", "IN_STOCK"},
                         {"productName", item.name},
                         {"sku", item.sku},
                         {"locationName", "Main shop"},
                         {"receivedAt", "2026-10-20T05:00:00.000Z"},
                         {"statusEditable", true}});
      }
    }
    return FakeAnswer::json(units);
  });
}

}  // namespace ivrelt::demo
