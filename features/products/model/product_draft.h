#pragma once
// A product drafted by the studio from photos or a page's link, and the one-shot slot that hands
// it to the new-product page.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/state/provider_container.h"
#include "features/products/model/photo_strip.h"

namespace ivrelt {

enum class AiMode { photo, link };

struct ProductDraft {
  QString name;
  std::optional<api::DecimalNumber> basePrice;
  std::optional<api::DecimalNumber> compareAtPrice;
  QString shortDescription;
  QString description;
  std::optional<QString> categoryId;
  std::vector<QString> tags;
  std::vector<api::ProductOptionInputDto> options;
  std::vector<api::ProductVariantInputDto> variants;
  PhotoList photos;
  std::optional<QString> seoTitle;
  std::optional<QString> seoDescription;
  std::vector<QString> warnings;

  // A copy with these warnings; everything else the same.
  ProductDraft withWarnings(std::vector<QString> list) const;
};

// The draft of the service's reply with these photos: the first category only, no warnings.
ProductDraft draftFrom(const api::AiGeneratedProductDto& product, PhotoList photos);

class ProductDraftSlot {
 public:
  void put(ProductDraft draft) { held_ = std::move(draft); }
  // The held draft, once: the slot is empty afterwards.
  std::optional<ProductDraft> take();
  bool holds() const { return held_.has_value(); }

 private:
  std::optional<ProductDraft> held_;
};

// One slot for the whole run.
extern const Provider<std::shared_ptr<ProductDraftSlot>> productDraftSlotProvider;

// A link the studio may read: http or https, with a host, blanks around it trimmed.
std::optional<QString> acceptedLink(const QString& typed);

}  // namespace ivrelt
