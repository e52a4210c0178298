/*
 * Builds the same items, categories and brands in memory on each call and returns them by value,
 * so a test can change its list without touching another's. gridItem fills the texts, and the add
 * step in gridShop then sets stock and buy price. Items belong together through their product id
 * and categories through their parent's id. Tests count on the rows that follow from this, so a
 * new entry changes their numbers.
 */
#pragma once
// Products, categories and brands of a small clothing and grocery shop for the grid and tree
// tests and screenshots.
#include <QList>
#include <QString>

#include <optional>

#include "core/api/generated/models/pos_counter.h"

namespace ivrelt::test {

inline api::CounterItemDto gridItem(const QString& variant, const QString& product, const QString& name,
                                    const QString& price, std::optional<QString> label = std::nullopt) {
  api::CounterItemDto i;
  i.variantId = variant;
  i.productId = product;
  i.name = name;
  // The variant id in capitals, so "shirt-s" gets the code "SHIRT-S".
  i.sku = variant.toUpper();
  i.price = price;
  i.currency = QStringLiteral("BDT");
  i.label = std::move(label);
  return i;
}

// Twelve products: a shirt in three sizes at two prices, tracked stock in several states, buy
// prices on some, Bengali and English names.
inline QList<api::CounterItemDto> gridShop() {
  QList<api::CounterItemDto> out;
  auto add = [&out](api::CounterItemDto i, bool tracked, std::optional<int> stock, std::optional<QString> cost) {
    i.tracked = tracked;
    // An absent stock stays unset, which is not the same as 0: the saree is tracked with no
    // figure, the oil is tracked and at zero.
    if (stock) i.stockHere = api::JsonNumber(*stock);
    i.costPrice = std::move(cost);
    out.append(std::move(i));
  };
  // The shirt's three sizes are kept apart by other products on purpose of grouping: twelve items
  // must come out as ten tiles although the sizes are not neighbours.
  add(gridItem("shirt-s", "shirt", "Oxford shirt, slim fit", "1450", "S"), true, 4, "800");
  add(gridItem("rice", "rice", "মিনিকেট চাল ৫ কেজি", "420"), true, 25, "360");
  add(gridItem("shirt-m", "shirt", "Oxford shirt, slim fit", "1450", "M"), true, 0, "800");
  add(gridItem("cable", "cable", "USB-C cable 1 m", "350"), false, std::nullopt, std::nullopt);
  add(gridItem("shirt-xl", "shirt", "Oxford shirt, slim fit", "1550", "XL"), true, 2, "850");
  add(gridItem("oil", "oil", "সয়াবিন তেল ১ লিটার", "185"), true, 0, "160");
  add(gridItem("saree", "saree", "Jamdani saree, red and gold", "12500", "Red"), true, std::nullopt, "9000");
  add(gridItem("tea", "tea", "চা পাতা", "240"), false, std::nullopt, std::nullopt);
  add(gridItem("sandal", "sandal", "Leather sandals", "2200", "42"), true, 7, std::nullopt);
  add(gridItem("cups", "cups", "Clay tea cups (set of 6)", "980"), true, -2, "500");
  add(gridItem("bag", "bag", "Jute shopping bag", "150"), false, std::nullopt, "60");
  add(gridItem("charger", "charger", "Phone charger 65 W", "2450"), true, 12, "1900");
  return out;
}

inline api::CounterCategoryDto gridCategory(const char* id, const char* name, const char* parent = nullptr) {
  api::CounterCategoryDto c;
  c.id = QString::fromUtf8(id);
  c.name = QString::fromUtf8(name);
  // Without a parent the id stays unset, which makes the category a top-level one.
  if (parent) c.parentId = QString::fromUtf8(parent);
  return c;
}

inline QList<api::CounterCategoryDto> gridCategories() {
  return {gridCategory("clothing", "Clothing"),
          gridCategory("men", "Men", "clothing"),
          gridCategory("shirts", "Shirts", "men"),
          gridCategory("women", "Women", "clothing"),
          gridCategory("grocery", "মুদি"),
          gridCategory("rice", "চাল ও ডাল", "grocery"),
          gridCategory("electronics", "Electronics"),
          gridCategory("home", "Home and kitchen")};
}

inline QList<api::CounterBrandDto> gridBrands() {
  api::CounterBrandDto a;
  a.name = QStringLiteral("Yellow");
  a.count = api::JsonNumber(14);
  api::CounterBrandDto b;
  b.name = QStringLiteral("Ecstasy");
  b.count = api::JsonNumber(6);
  api::CounterBrandDto c;
  // The entry for goods without a brand has no name and is marked by the flag instead.
  c.unbranded = true;
  c.count = api::JsonNumber(3);
  return {a, b, c};
}

}  // namespace ivrelt::test
