#pragma once
// A stored catalogue as a shop of clothes, groceries and gadgets holds it: products of one to
// four variants, names in Bengali and English, SKUs, 13-digit barcodes, size and colour labels,
// stock and buy prices. The same for a given size every run.
#include <QList>
#include <QString>
#include <QStringList>

#include <random>

#include "core/api/generated/models/pos_counter.h"

namespace ivrelt::bench {

inline const QStringList& englishWords() {
  static const QStringList words = {
      "Cotton",  "Shirt",  "Panjabi", "Saree",   "Jamdani", "Silk",     "Denim",   "Jeans",    "Kurta",   "Scarf",
      "Leather", "Sandal", "Shoe",    "Belt",    "Wallet",  "Bag",      "Jute",    "Basket",   "Clay",    "Cup",
      "Tea",     "Rice",   "Lentil",  "Oil",     "Soap",    "Shampoo",  "Cable",   "Charger",  "Phone",   "Cover",
      "Glass",   "Screen", "Power",   "Bank",    "Mouse",   "Keyboard", "Lamp",    "Bulb",     "Fan",     "Kettle",
      "Brass",   "Candle", "Holder",  "Cushion", "Kantha",  "Towel",    "Gamchha", "Handloom", "Blanket", "Pillow"};
  return words;
}

inline const QStringList& bengaliWords() {
  static const QStringList words = {"মিনিকেট", "চাল",     "ডাল",     "মসুর",   "সয়াবিন", "তেল",   "চা",     "পাতা",
                                    "চিনি",    "লবণ",     "আটা",     "ময়দা",  "সাবান",  "শ্যাম্পু", "তোয়ালে", "লুঙ্গি",
                                    "শাড়ি",    "জামদানি", "পাঞ্জাবি", "গামছা", "কাঁথা",   "চাদর",  "বালিশ",  "ঝুড়ি",
                                    "মাটির",   "কাপ",     "পিতলের",  "বাতি",  "পাখা",   "কেটলি", "মোবাইল", "চার্জার"};
  return words;
}

inline const QStringList& labels() {
  static const QStringList l = {"S", "M", "L", "XL", "Red", "Blue", "Black", "৫ কেজি", "১ লিটার", "500 g", "42", "44"};
  return l;
}

// Products of one to four variants; one in three named in Bengali, the rest in English with a
// Bengali word now and then; barcodes as 13-digit codes, SKUs as area-number-variant.
inline QList<api::CounterItemDto> catalogueOf(int size) {
  std::mt19937 random(20260101u + unsigned(size));
  QList<api::CounterItemDto> out;
  out.reserve(size);
  int product = 0;
  while (out.size() < size) {
    const int variants = 1 + int(random() % 4);
    QString name;
    const int words = 2 + int(random() % 3);
    const bool bengali = random() % 3 == 0;
    for (int w = 0; w < words; ++w) {
      const QStringList& list = bengali || random() % 8 == 0 ? bengaliWords() : englishWords();
      if (!name.isEmpty()) name += u' ';
      name += list[int(random() % list.size())];
    }
    name += QStringLiteral(" %1").arg(product % 97);
    const QString sku = QStringLiteral("%1-%2")
                            .arg(englishWords()[product % englishWords().size()].left(3).toUpper())
                            .arg(product, 6, 10, QLatin1Char('0'));
    for (int v = 0; v < variants && out.size() < size; ++v) {
      api::CounterItemDto item;
      item.productId = QStringLiteral("p%1").arg(product);
      item.variantId = QStringLiteral("v%1-%2").arg(product).arg(v);
      item.name = name;
      item.sku = variants > 1 ? sku + u'-' + QString::number(v + 1) : sku;
      item.price = QString::number(50 + random() % 20000);
      item.currency = QStringLiteral("BDT");
      item.onlineVisibility = api::CounterItemDtoOnlineVisibility::sellable;
      item.stockEverywhere = api::JsonNumber(int(random() % 200));
      item.tracked = random() % 4 != 0;
      if (item.tracked) item.stockHere = api::JsonNumber(int(random() % 40) - 3);
      if (variants > 1 || random() % 3 == 0) item.label = labels()[int(random() % labels().size())];
      if (random() % 10 != 0) {
        item.barcode = QStringLiteral("890%1%2")
                           .arg(qulonglong(random() % 1000000), 6, 10, QLatin1Char('0'))
                           .arg(qulonglong(random() % 10000), 4, 10, QLatin1Char('0'));
      }
      item.costPrice = QString::number(30 + random() % 15000);
      out.append(item);
    }
    ++product;
  }
  return out;
}

}  // namespace ivrelt::bench
