#pragma once
// The checks of a product form (name, price, compare-at price), the comparison of typed amounts
// with stored ones, what a save sends for the categories and the description, the conversions
// between the stored HTML description and the plain text the form edits, and the changed fields
// of one variant row. Pure functions: no state, no requests, nothing shown.
#include <QString>
#include <QStringList>

#include <optional>

#include "core/api/json.h"

namespace ivrelt {

enum class ProductProblem { nameTooShort, nameTooLong, priceRequired, compareAtTooLow };

inline constexpr int kProductNameMax = 250;

// "ProductProblem.nameTooShort".
QString productProblemName(ProductProblem problem);
// The strings-table key the form shows for the problem.
const char* productProblemKey(ProductProblem problem);

// The trimmed name: at least 2 and at most 250 UTF-16 code units.
std::optional<ProductProblem> validateName(const QString& name);
// Any amount, 0 included, passes.
std::optional<ProductProblem> validatePrice(const QString& price);
// Only when both read as amounts: the compare-at price must be above the price.
std::optional<ProductProblem> validateCompareAt(const QString& compareAt, const QString& price);

// Both read as the same amount (10 and 10.00; an empty field and a missing value).
bool sameAmount(const QString& typed, const std::optional<QString>& stored);

// None leaves the product's categories untouched. Otherwise the chosen category first, then the
// stored ones after the first (the form edits only the main category).
std::optional<QStringList> categoriesToSend(bool isNew, const QStringList& storedIds,
                                            const std::optional<QString>& chosenAtOpen,
                                            const std::optional<QString>& chosenNow);

// None leaves the stored HTML (and its markup) as it is; "" clears it.
std::optional<QString> descriptionToSend(bool isNew, const std::optional<QString>& storedPlain,
                                         const std::optional<QString>& storedHtml, const QString& current);

// Paragraphs at blank lines, "<br>" at single line breaks, every block fully escaped.
QString htmlFromPlain(const QString& plain);
// Block ends become line breaks, tags go, the escapes htmlFromPlain writes (and every numeric
// one) are decoded, "&amp;" last so that an escaped entity stays text.
std::optional<QString> plainFromHtml(const std::optional<QString>& html);

struct StoredVariant {
  bool isActive = true;
  std::optional<QString> compareAtPrice;
  std::optional<QString> costPrice;
  QString price;
  QString sku;
};

struct TypedVariant {
  bool isActive = true;
  QString compareAtPrice;
  QString costPrice;
  QString price;
  QString sku;
};

// Only the fields that changed, in the order sku, price, compareAtPrice, costPrice, isActive; an
// emptied amount is JSON null (it clears the stored one). Empty when nothing changed.
Json variantPatch(const StoredVariant& stored, const TypedVariant& typed);

}  // namespace ivrelt
