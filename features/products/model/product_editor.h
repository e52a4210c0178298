#pragma once
// The product editor's form without a screen: the values a new or stored product opens with
// (computed once, so typed values survive re-reads of the product), the unsaved mark from every
// source, the checks, the save in its steps, the status change, the delete and the question
// before leaving. Owned by the editor page (its parent), so the page's language is the texts'.
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/form/form_draft.h"
#include "core/form/opening_key.h"
#include "core/form/submit_steps.h"
#include "core/ui/tone.h"
#include "features/products/model/photo_strip.h"
#include "features/products/model/product_draft.h"
#include "features/products/model/product_rules.h"

namespace ivrelt {

namespace api {
class AppClient;
}

class Feedback;
class Invalidator;
class PosStrings;

// The form's field keys, in the order the page lists them.
namespace editor_field {
inline constexpr char name[] = "name";
inline constexpr char price[] = "price";
inline constexpr char compareAt[] = "compareAt";
inline constexpr char shortText[] = "short";
inline constexpr char description[] = "description";
inline constexpr char sku[] = "sku";
inline constexpr char cost[] = "cost";
inline constexpr char openingStock[] = "openingStock";
inline constexpr char lowStock[] = "lowStock";
inline constexpr char categoryId[] = "categoryId";
inline constexpr char featured[] = "featured";
}  // namespace editor_field

inline constexpr int kShortDescriptionMax = 500;
inline constexpr int kStockDigitsMax = 6;
inline constexpr int kEditorPhotoMax = 8;

// The whole number typed in a stock field, Bengali digits read as ASCII; none when it is not one.
std::optional<int> stockNumber(const QString& typed);
// The product's page in the online shop: only an http(s) shop address with a host, the slug as
// one escaped path segment; none otherwise.
std::optional<QUrl> shopLink(const std::optional<QString>& storefrontUrl, const QString& slug);

// The update of a stored product as it goes over the wire: its keys in order, and "compareAtPrice"
// null as the last key when the field was emptied on a product that had one.
Json productUpdateBody(const api::UpdateProductDto& body, bool clearCompareAt);

struct EditorBanner {
  // partlySaved: a creation stored before a later step failed; saving again goes on from there.
  enum class Kind { notVisible, partlySaved, warnings };
  Kind kind = Kind::notVisible;
  QString text;
  bool publish = false;  // the "Publish" button
};

struct EditorMenuEntry {
  QString label;
  QString status;  // the status it sets; empty for the delete entry
  bool danger = false;
  bool dividerBefore = false;
};

struct EditorAccess {
  bool known = false;
  bool canCreate = false;
  bool canUpdate = false;
  bool canDelete = false;
  std::optional<QString> storefrontUrl;
};

// What the page shows, computed at every redraw from the state and the member's rights.
struct ProductEditorView {
  QString title;
  QString subtitle;  // "Unsaved changes" while unsaved
  QString badge;
  Tone badgeTone = Tone::neutral;
  bool canEdit = false;
  bool canDelete = false;
  std::optional<QUrl> shopLink;
  std::vector<EditorMenuEntry> menu;  // empty: no menu
  bool saveShown = false;
  QString saveLabel;
  bool saveEnabled = false;
  std::vector<EditorBanner> banners;
  bool optionsNote = false;  // a new product's options section
  QString optionsText;
  bool variantsPanel = false;
  bool stockSection = false;
  bool openingStockShown = false;
  std::optional<int> available;
  QString currency;
};

class ProductEditor : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<api::AppClient> client;
    Invalidator& invalidator;
    Feedback& feedback;
    // Goes to a route ("/products", "/products/<id>").
    std::function<void(const QString&)> go;
    // The shop's currency, for a new product.
    QString shopCurrency = QStringLiteral("BDT");
  };

  // A stored product.
  ProductEditor(Deps deps, api::ProductDto product, QObject* parent);
  // A new product from the studio's draft, or the empty one.
  ProductEditor(Deps deps, ProductDraft draft, QObject* parent);
  ~ProductEditor() override;

  bool creating() const { return !product_.has_value(); }
  // The product as last read; none for a new product until it is created.
  const std::optional<api::ProductDto>& product() const { return product_; }
  // A re-read: the title, badge, banners, menu and variants follow it; the typed values stay.
  void setProduct(api::ProductDto product);
  const ProductDraft& draft() const { return draft_; }

  Draft<ProductProblem>& form() { return form_; }
  const Draft<ProductProblem>& form() const { return form_; }
  const PhotoList& photos() const { return photos_; }
  // The grid's new list (a change or the end of an upload): unsaved.
  void setPhotos(PhotoList photos);
  bool simple() const { return simple_; }

  bool dirty() const;
  bool variantsDirty() const;
  void setVariantsDirty(bool dirty);
  bool unsaved() const { return dirty() || variantsDirty(); }
  bool saving() const { return submitter_.busy(); }
  bool anyUploading() const;
  // The id of the product created by a save whose later step failed; the next save goes on
  // from that step and never creates it again.
  const std::optional<QString>& createdId() const { return created_ ? createdId_ : noId_; }

  const QString& createKey() const { return createKey_.value(); }
  const QString& stockKey() const { return stockKey_.value(); }
  // A write of the save went out and its outcome is not known: the page shows what it sent and
  // the next save sends those bytes again.
  bool frozen() const { return createKey_.pending() || stockKey_.pending(); }

  ProductEditorView view(const PosStrings& strings, const EditorAccess& access) const;
  // The text under a field; empty for none.
  QString problemText(const PosStrings& strings, const QString& key) const;

  // The save button and Ctrl+S: nothing while a save runs or an upload is under way.
  QCoro::Task<> save();
  QCoro::Task<> setStatus(QString status);
  QCoro::Task<> remove();
  // True when nothing is unsaved or the member chose "Discard".
  QCoro::Task<bool> confirmLeave();
  // The back button: asks once, then goes to the list without a second question.
  QCoro::Task<> leave();

 signals:
  void changed();

 private:
  void init();
  void watchEdits();
  void markDirty();
  void clearUnsaved();
  std::vector<SubmitStep> createSteps();
  std::vector<SubmitStep> updateSteps();
  std::vector<SubmitStep> variantSteps(std::function<const api::ProductDto*()> target, bool isNew);
  api::CreateProductDto createBody() const;
  // The update of `stored`, judged against its description and first category as given.
  api::UpdateProductDto updateBody(const api::ProductDto& stored, const QString& storedPlain,
                                   const std::optional<QString>& storedHtml, const std::optional<QString>& chosenAtOpen,
                                   bool& clearCompareAt) const;
  void afterUpdate(const std::optional<api::ProductDto>& answer);
  void invalidateLists();

  Deps deps_;
  std::optional<api::ProductDto> product_;
  ProductDraft draft_;
  Draft<ProductProblem> form_;
  PhotoList photos_;
  bool simple_ = false;
  std::optional<QString> originalHtml_;
  QString initialPlain_;
  std::optional<QString> initialCategoryId_;
  OpeningKey createKey_;
  OpeningKey stockKey_;
  Submitter submitter_;
  Json lastValues_;
  // A creation stored before a later step failed: the product and the first step still to run.
  std::optional<api::ProductDto> created_;
  std::optional<QString> createdId_;
  std::optional<QString> noId_;
  int resumeFrom_ = 0;
};

}  // namespace ivrelt
