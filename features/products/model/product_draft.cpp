/*
 * Turns a generated product into a draft for the product form, holds a draft until someone takes
 * it, and checks typed links. draftFrom() copies the reply's fields into the input types, while
 * the photos come from the caller, as the two request kinds get them differently.
 */
#include "features/products/model/product_draft.h"

#include <QUrl>

namespace ivrelt {

namespace {

// The amount passes over as text, with no double in between to round it.
api::DecimalNumber decimalOf(const api::JsonNumber& number) { return api::DecimalNumber(number.toString()); }

}  // namespace

ProductDraft ProductDraft::withWarnings(std::vector<QString> list) const {
  ProductDraft copy = *this;
  copy.warnings = std::move(list);
  return copy;
}

ProductDraft draftFrom(const api::AiGeneratedProductDto& product, PhotoList photos) {
  ProductDraft draft;
  draft.name = product.name;
  draft.basePrice = decimalOf(product.basePrice);
  // A missing compare price stays unset rather than becoming zero.
  if (product.compareAtPrice) draft.compareAtPrice = decimalOf(*product.compareAtPrice);
  draft.shortDescription = product.shortDescription;
  draft.description = product.description;
  // The draft has room for one category, so the first is kept; front() on an empty list would be
  // undefined.
  if (!product.categoryIds.empty()) draft.categoryId = product.categoryIds.front();
  draft.tags = product.tags;
  for (const api::AiGeneratedOptionDto& option : product.options) {
    api::ProductOptionInputDto input;
    input.name = option.name;
    input.values = option.values;
    input.swatches = option.swatches;
    draft.options.push_back(std::move(input));
  }
  for (const api::AiGeneratedVariantDto& variant : product.variants) {
    api::ProductVariantInputDto input;
    input.price = decimalOf(variant.price);
    input.sku = variant.sku;
    input.name = variant.name;
    if (variant.compareAtPrice) input.compareAtPrice = decimalOf(*variant.compareAtPrice);
    input.optionValues = variant.optionValues;
    draft.variants.push_back(std::move(input));
  }
  draft.photos = std::move(photos);
  draft.seoTitle = product.seoTitle;
  draft.seoDescription = product.seoDescription;
  return draft;
}

std::optional<ProductDraft> ProductDraftSlot::take() {
  std::optional<ProductDraft> out = std::move(held_);
  // Moving from an optional leaves it engaged with an emptied value, so without the reset a second
  // take() would return a hollow draft instead of none.
  held_.reset();
  return out;
}

const Provider<std::shared_ptr<ProductDraftSlot>> productDraftSlotProvider{
    "productDraftSlotProvider", [](Ref&) { return std::make_shared<ProductDraftSlot>(); }};

std::optional<QString> acceptedLink(const QString& typed) {
  const QString text = typed.trimmed();
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // A bare name without a scheme, an ftp link and a scheme with no host are all refused.
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) return std::nullopt;
  // Returns the trimmed text as typed, not the form QUrl would write.
  return text;
}

}  // namespace ivrelt
