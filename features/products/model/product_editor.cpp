/*
 * Keeps the state of one product page and turns it into writes to the service, for a stored
 * product or for a new one that may start from a studio draft. init() fills the form, the photos
 * and the baselines that later edits are compared with; from then on form signals raise the
 * unsaved mark, and view() derives what the page shows. save() checks the form, builds a list of
 * steps and hands it to the submitter; a new product comes to the later steps through created_.
 * The page can close during an await, so the steps reach the editor through a QPointer.
 */
#include "features/products/model/product_editor.h"

#include <QPointer>
#include <QRegularExpression>

#include <exception>
#include <utility>

#include "app/router/routes.h"
#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/inventory.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/format/money_input.h"
#include "core/net/http_client.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/products/model/products_list.h"
#include "features/products/model/products_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

namespace f = editor_field;

// Two marks beside the typed fields: any edit made (kept when the text is typed back, as a
// careful editor counts it) and unsaved variant rows. Both make the draft dirty, which is what
// the route's exit guard asks.
constexpr char kEdited[] = "edited";
constexpr char kVariantsEdited[] = "variantsEdited";
// The fields whose change counts as an edit. The two marks are left out, as raising one would
// otherwise look like an edit itself. A field added in init() needs an entry here too, or typing
// in it will not raise the mark.
const char* const kWatched[] = {f::name, f::price,        f::compareAt, f::shortText,  f::description, f::sku,
                                f::cost, f::openingStock, f::lowStock,  f::categoryId, f::featured};

Json editorText(const QString& value) { return Json(value.toStdString()); }
// No category is stored as JSON null, which keeps it distinct from an id that is empty text;
// editorIdOf() turns the null back into no id.
Json editorOptionalId(const std::optional<QString>& id) { return id ? editorText(*id) : Json(nullptr); }

std::optional<QString> editorIdOf(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return QString::fromStdString(value.get<std::string>());
}

QString editorNumberText(const std::optional<api::DecimalNumber>& number) {
  return number ? number->text() : QString();
}

// For the price, which the body has to carry: text that does not parse becomes "0". save()
// therefore checks the form before any step builds a body from it.
api::DecimalNumber editorAmountOf(const QString& typed) {
  const std::optional<Decimal> value = parseMoneyInput(typed);
  return api::DecimalNumber(value ? value->toString() : QStringLiteral("0"));
}

// Keeps "no amount" apart from zero: text that does not parse gives nothing, so the caller can
// leave the field out or clear it.
std::optional<api::DecimalNumber> editorOptionalAmount(const QString& typed) {
  const std::optional<Decimal> value = parseMoneyInput(typed);
  if (!value) return std::nullopt;
  return api::DecimalNumber(value->toString());
}

// Compares the parsed values and not the texts. A number that does not parse equals nothing, not
// even the same text.
bool editorSameNumber(const api::DecimalNumber& a, const api::DecimalNumber& b) {
  const std::optional<Decimal> x = Decimal::parse(a.text());
  const std::optional<Decimal> y = Decimal::parse(b.text());
  return x && y && *x == *y;
}

// Blanks count as content here, so callers trim first.
std::optional<QString> editorNonEmpty(const QString& value) {
  if (value.isEmpty()) return std::nullopt;
  return value;
}

api::UpdateProductStatusDto editorStatusBody(const QString& status) {
  api::UpdateProductStatusDto body;
  body.status = api::UpdateProductStatusDtoStatus::fromJson(status);
  return body;
}

api::UpdateVariantDto editorVariantBody(std::optional<QString> sku, std::optional<api::DecimalNumber> cost) {
  api::UpdateVariantDto body;
  body.sku = std::move(sku);
  body.costPrice = std::move(cost);
  return body;
}

// Opening stock is booked as a purchase, with the reason worded by the caller.
api::AdjustStockDto editorOpeningStockBody(const QString& variantId, int quantity, const QString& reason) {
  api::AdjustStockDto body;
  body.variantId = variantId;
  body.quantity = quantity;
  body.type = api::AdjustStockDtoType::purchase;
  body.reason = reason;
  return body;
}

api::UpdateStockSettingsDto editorLowStockBody(int threshold) {
  api::UpdateStockSettingsDto body;
  body.lowStockThreshold = threshold;
  return body;
}

// Takes finished JSON and not a DTO, which lets the explicit null from productUpdateBody() reach
// the service. The id goes through pathSegment() before it joins the path.
net::RequestOptions editorUpdateRequest(const QString& id, Json body) {
  net::RequestOptions options =
      api::detail::requestOptions("POST", QStringLiteral("/api/v1/app/products/") + api::detail::pathSegment(id), {});
  options.body = std::move(body);
  return options;
}

// The answer of the plain update, read as a product when it carries one.
QCoro::Task<std::optional<api::ProductDto>> editorSendUpdate(std::shared_ptr<net::HttpClient> http,
                                                             net::RequestOptions options) {
  const net::HttpResponse response = co_await http->fetch(std::move(options));
  const Json* body = std::get_if<Json>(&response.data);
  // A reply with no JSON object is still a success; the caller then keeps what it already knows of
  // the product.
  if (!body || !body->is_object()) co_return std::nullopt;
  co_return api::ProductDto::fromJson(*body);
}

// The flag tells an empty list from a real first id: {"a", "b"} gives "a" and true, while an empty
// list gives the fallback, or empty text, and false.
QString editorFirstOr(const std::vector<QString>& ids, const std::optional<QString>& fallback, bool& found) {
  found = !ids.empty();
  return found ? ids.front() : fallback.value_or(QString());
}

// A keyed write of the editor sent as its key holds it; a refusal or an outcome not known ends
// the step with its problem.
QCoro::Task<Json> editorKeyedRecord(KeyedWrite write, KeyedRequest request, QString key, WriteOutcome* outcome) {
  // The outcome is written before the throw below, so the caller can settle its key on failure
  // too. The pointer must stay valid across this await; callers keep it in a shared_ptr.
  const KeyedAttempt attempt = co_await sendAttempt(std::move(write), std::move(request), std::move(key));
  *outcome = attempt.outcome;
  if (!attempt.record) throw attempt.outcome.problem.value_or(ApiProblem(ApiProblemKind::unknown, ApiProblemFields{}));
  co_return *attempt.record;
}

// Turns any failure to read into an empty result, so it serves both as a test of an answer and as
// the reader itself.
template <class Dto>
std::optional<Dto> editorRead(const Json& record) {
  try {
    return Dto::fromJson(record);
  } catch (...) {
    return std::nullopt;
  }
}

// Gives the product back as JSON, so a fetched record can be read in the same way as the reply to
// a create.
QCoro::Task<Json> editorProductRecord(std::shared_ptr<api::AppClient> client, QString id) {
  const api::ProductDto product = co_await apiCall(client->appProductsFindOne(id));
  co_return product.toJson();
}

KeyedWrite editorCreateWrite(std::shared_ptr<api::AppClient> client) {
  KeyedWrite write;
  write.send = keyedSender(client->httpClient());
  write.readable = [](const Json& answer) { return editorRead<api::ProductDto>(answer).has_value(); };
  // A reused key names the product it made.
  write.fetch = [client](std::optional<QString> id) -> QCoro::Task<Json> {
    // Without an id there is nothing to look up, so the outcome is reported as an unknown problem.
    if (!id) throw ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
    // This lambda is a plain function that returns a task, not a coroutine. The client and the id
    // are copied into the frame of editorProductRecord(), so the task does not lean on the
    // lambda's captures.
    return editorProductRecord(client, *id);
  };
  return write;
}

}  // namespace

// Reads a whole number of one to nine digits, so the largest, 999999999, fits an int. "007" gives
// 7; empty text, "-5" and "1.5" give nothing. The pattern's \d matches ASCII digits only, which is
// why the text is converted first.
std::optional<int> stockNumber(const QString& typed) {
  const QString digits = asciiDigits(typed.trimmed());
  static const QRegularExpression whole(QStringLiteral("^\\d{1,9}$"));
  if (!whole.match(digits).hasMatch()) return std::nullopt;
  return digits.toInt();
}

// Builds the public address of a product, or nothing when the shop address is absent, is not http
// or https, or has no host, or when the slug is empty.
std::optional<QUrl> shopLink(const std::optional<QString>& storefrontUrl, const QString& slug) {
  if (!storefrontUrl || slug.isEmpty()) return std::nullopt;
  // Trailing slashes go, so that exactly one slash stands between the base and the path added
  // below.
  QString base = storefrontUrl->trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  const QUrl shop(base, QUrl::StrictMode);
  const QString scheme = shop.scheme().toLower();
  if (!shop.isValid() || (scheme != u"http" && scheme != u"https") || shop.host().isEmpty()) return std::nullopt;
  // Encodes the slug as a single path segment: "a b/c" becomes "a%20b%2Fc", so a slash in it
  // cannot start a new segment.
  const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(slug));
  QUrl link(base + QStringLiteral("/products/") + segment, QUrl::StrictMode);
  if (!link.isValid()) return std::nullopt;
  return link;
}

// An unset compare-at price can mean that nothing changed or that the user emptied the field. The
// flag marks the second case, which goes out as an explicit null.
Json productUpdateBody(const api::UpdateProductDto& body, bool clearCompareAt) {
  Json json = body.toJson();
  if (clearCompareAt) {
    json.erase("compareAtPrice");
    json["compareAtPrice"] = nullptr;
  }
  return json;
}

ProductEditor::ProductEditor(Deps deps, api::ProductDto product, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), product_(std::move(product)) {
  init();
}

// Leaves product_ empty, so init() reads the draft; a default draft gives a blank form.
ProductEditor::ProductEditor(Deps deps, ProductDraft draft, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), draft_(std::move(draft)) {
  init();
}

ProductEditor::~ProductEditor() = default;

// The order matters: the fields get their starting values first, then the checks, then a studio
// draft's mark, and watchEdits() comes last so that its first snapshot holds the starting values.
void ProductEditor::init() {
  QString name, price, compareAt, shortText, sku, cost;
  bool featured = false;
  if (product_) {
    const api::ProductDto& p = *product_;
    name = p.name;
    price = p.basePrice;
    compareAt = p.compareAtPrice.value_or(QString());
    shortText = p.shortDescription.value_or(QString());
    // The form edits plain text, so the stored HTML is kept beside it; descriptionToSend() is
    // given both when a body is built.
    originalHtml_ = p.description;
    // The form holds one category, so the first id stands for the product's list. updateBody()
    // passes the whole stored list along as well.
    initialCategoryId_ = p.categoryIds.empty() ? std::nullopt : std::optional<QString>(p.categoryIds.front());
    // Simple means no options and exactly one variant. Only then do the SKU, cost and stock fields
    // apply, and variantSteps() does nothing for other products.
    simple_ = p.options.empty() && p.variants.size() == 1;
    if (simple_) {
      sku = p.variants.front().sku;
      cost = p.variants.front().costPrice.value_or(QString());
    }
    featured = p.isFeatured;
    for (const api::ProductMediaDto& m : p.media) photos_.push_back(storedPhoto(m));
  } else {
    name = draft_.name;
    price = editorNumberText(draft_.basePrice);
    compareAt = editorNumberText(draft_.compareAtPrice);
    shortText = draft_.shortDescription;
    originalHtml_ = draft_.description;
    initialCategoryId_ = draft_.categoryId;
    // A draft is judged by its options alone; its variants are not looked at here.
    simple_ = draft_.options.empty();
    photos_ = draft_.photos;
  }
  initialPlain_ = plainFromHtml(originalHtml_).value_or(QString());

  form_.addField(f::name, editorText(name));
  form_.addField(f::price, editorText(price));
  form_.addField(f::compareAt, editorText(compareAt));
  form_.addField(f::shortText, editorText(shortText));
  form_.addField(f::description, editorText(initialPlain_));
  form_.addField(f::sku, editorText(sku));
  form_.addField(f::cost, editorText(cost));
  // Both stock fields start empty, for a stored product too. Empty means that nothing is sent, so
  // the form does not show the current low-stock threshold.
  form_.addField(f::openingStock, editorText(QString()));
  form_.addField(f::lowStock, editorText(QString()));
  form_.addField(f::categoryId, editorOptionalId(initialCategoryId_));
  form_.addField(f::featured, Json(featured));
  form_.addField(kEdited, Json(false));
  form_.addField(kVariantsEdited, Json(false));
  form_.addCheck(f::name, [](const FormDraft& d) { return validateName(d.text(f::name)); });
  form_.addCheck(f::price, [](const FormDraft& d) { return validatePrice(d.text(f::price)); });
  // Needs both fields, since the compare-at price is checked against the price.
  form_.addCheck(f::compareAt,
                 [](const FormDraft& d) { return validateCompareAt(d.text(f::compareAt), d.text(f::price)); });
  // A studio draft is unsaved from the start: leaving it would drop the service's work.
  if (creating() && !draft_.name.isEmpty()) form_.setFlag(kEdited, true);
  watchEdits();
}

void ProductEditor::watchEdits() {
  const auto snapshot = [this] {
    Json values = Json::object();
    for (const char* key : kWatched) values[key] = form_.value(key);
    return values;
  };
  lastValues_ = snapshot();
  connect(&form_, &FormDraft::changed, this, [this, snapshot] {
    // The handler is not told which field changed, so it compares snapshots. Only a changed value
    // can raise the mark, while the page hears of every signal.
    Json now = snapshot();
    const bool edited = now != lastValues_;
    // Moved on before markDirty() runs: should raising the mark bring the signal back, the nested
    // call finds no difference and stops.
    lastValues_ = std::move(now);
    // A discard (the exit guard's "Discard") puts every field back: nothing is unsaved then.
    if (edited && form_.dirty()) markDirty();
    emit changed();
  });
}

void ProductEditor::markDirty() {
  if (form_.flag(kEdited)) return;
  form_.setFlag(kEdited, true);
}

// Covers the fields and the photos; variant rows have their own mark.
bool ProductEditor::dirty() const { return form_.flag(kEdited); }
bool ProductEditor::variantsDirty() const { return form_.flag(kVariantsEdited); }

void ProductEditor::setVariantsDirty(bool dirty) { form_.setFlag(kVariantsEdited, dirty); }

// The marks are fields of the form too, so they are lowered before markSaved() is called.
void ProductEditor::clearUnsaved() {
  form_.setFlag(kEdited, false);
  form_.setFlag(kVariantsEdited, false);
  form_.markSaved();
}

// Photos live outside the form, where watchEdits() cannot see them, so the mark and the signal are
// raised by hand. Each call counts as an edit, even with an equal list.
void ProductEditor::setPhotos(PhotoList photos) {
  photos_ = std::move(photos);
  markDirty();
  emit changed();
}

// The namespace is spelled out because the member's own name hides the free function.
bool ProductEditor::anyUploading() const { return ivrelt::anyUploading(photos_); }

// Accepts only a newer copy of the same product. The form and its baselines are left alone, so
// text being typed survives the refresh.
void ProductEditor::setProduct(api::ProductDto product) {
  if (!product_ || product_->id != product.id) return;
  product_ = std::move(product);
  emit changed();
}

void ProductEditor::invalidateLists() {
  deps_.invalidator.invalidate(productsPageProvider);
  deps_.invalidator.invalidate(productStatsProvider);
}

// Derives everything from the current state and changes nothing, so it can be called again after
// each changed() signal.
ProductEditorView ProductEditor::view(const PosStrings& strings, const EditorAccess& access) const {
  ProductEditorView v;
  // Until the access is known nothing is allowed, whatever the other flags say.
  const bool allowed = access.known && (creating() ? access.canCreate : access.canUpdate);
  // A write whose outcome is unknown goes again as it went: the page shows it, read-only.
  v.canEdit = allowed && !frozen();
  v.canDelete = access.known && access.canDelete;
  v.currency = product_ ? product_->currency : deps_.shopCurrency;
  v.title = creating() ? strings("m.addProduct") : product_->name;
  if (unsaved()) v.subtitle = strings("desk.products.unsaved");
  if (creating()) {
    v.badge = strings("m.prodDraft");
    v.badgeTone = Tone::warn;
  } else {
    const ProductStatusLabel label = productStatusLabel(strings, product_->status);
    v.badge = label.label;
    v.badgeTone = label.tone;
  }
  // Only an active product gets a link to its shop page.
  if (product_ && product_->status == u"ACTIVE") v.shopLink = shopLink(access.storefrontUrl, product_->slug);
  if (product_ && (v.canEdit || v.canDelete)) {
    const QString& status = product_->status;
    if (v.canEdit) {
      // Offers each of the three statuses except the current one: a draft gets activate and
      // archive. The delete entry carries no status.
      if (status != u"ACTIVE") v.menu.push_back({strings("m.activate"), QStringLiteral("ACTIVE")});
      if (status != u"DRAFT") v.menu.push_back({strings("desk.products.toDraft"), QStringLiteral("DRAFT")});
      if (status != u"ARCHIVED") v.menu.push_back({strings("m.archive"), QStringLiteral("ARCHIVED")});
    }
    if (v.canDelete) v.menu.push_back({strings("m.deleteProduct"), QString(), true, true});
  }
  // Uses the permission and not canEdit: a frozen page is read-only, yet it needs the button to
  // send the held write again.
  v.saveShown = allowed;
  v.saveLabel = strings(frozen() ? "form.tryAgain" : creating() ? "m.createProduct" : "m.save");
  v.saveEnabled = allowed && !anyUploading() && !saving();
  if (product_ && product_->status != u"ACTIVE") {
    v.banners.push_back({EditorBanner::Kind::notVisible,
                         strings(product_->status == u"DRAFT" ? "m.draftNotVisible" : "m.archivedNotVisible"),
                         v.canEdit});
  }
  // A product already made while the page is still creating means that a later step failed after
  // the creation.
  if (creating() && created_) {
    v.banners.push_back({EditorBanner::Kind::partlySaved, strings("desk.products.createdPartly"), false});
  }
  if (creating() && !draft_.warnings.empty()) {
    QString body = strings("m.checkBeforeSaving");
    for (const QString& w : draft_.warnings) body += QStringLiteral("\n• ") + w;
    v.banners.push_back({EditorBanner::Kind::warnings, body, false});
  }
  if (creating()) {
    v.optionsNote = true;
    if (draft_.options.empty()) {
      v.optionsText = strings("m.saveFirst");
    } else {
      QStringList lines;
      // One line per option, such as "Size: S, M", to read only; the variants panel is shown just
      // for a stored product.
      for (const api::ProductOptionInputDto& o : draft_.options) {
        QStringList values(o.values.begin(), o.values.end());
        lines << o.name + QStringLiteral(": ") + values.join(QStringLiteral(", "));
      }
      v.optionsText = lines.join(u'\n');
    }
  } else {
    v.variantsPanel = true;
  }
  v.stockSection = simple_;
  v.openingStockShown = creating();
  if (product_ && simple_ && !product_->variants.empty() && product_->variants.front().availableQuantity) {
    v.available = product_->variants.front().availableQuantity->toInt();
  }
  return v;
}

QString ProductEditor::problemText(const PosStrings& strings, const QString& key) const {
  const std::optional<ProductProblem> problem = form_.shownProblem(key);
  return problem ? strings(productProblemKey(*problem)) : QString();
}

// Reads the form, the photos and the draft afresh on each call. Text left empty is omitted here,
// while updateBody() sends an emptied short description so that it gets cleared.
api::CreateProductDto ProductEditor::createBody() const {
  api::CreateProductDto body;
  body.name = form_.text(f::name).trimmed();
  body.basePrice = editorAmountOf(form_.text(f::price));
  body.requiresShipping = true;
  body.isFeatured = form_.flag(f::featured);
  body.shortDescription = editorNonEmpty(form_.text(f::shortText).trimmed());
  body.description = descriptionToSend(true, initialPlain_, originalHtml_, form_.text(f::description));
  body.compareAtPrice = editorOptionalAmount(form_.text(f::compareAt));
  const std::optional<QStringList> categories =
      categoriesToSend(true, {}, initialCategoryId_, editorIdOf(form_.value(f::categoryId)));
  if (categories) body.categoryIds.assign(categories->begin(), categories->end());
  body.mediaIds = photoMediaIds(photos_);
  if (!draft_.options.empty()) body.options = draft_.options;
  if (!draft_.variants.empty()) {
    // A copy, so the draft keeps its own prices and a retry compares with the same base again.
    // With a draft base of 100, variants at 100 and 120 and a typed price of 90, the variants go
    // out at 90 and 120.
    std::vector<api::ProductVariantInputDto> variants = draft_.variants;
    // The draft priced its variants from its own base price: a typed price replaces it there.
    if (draft_.basePrice) {
      for (api::ProductVariantInputDto& v : variants)
        if (editorSameNumber(v.price, *draft_.basePrice)) v.price = body.basePrice;
    }
    body.variants = std::move(variants);
  }
  body.tags = draft_.tags;
  body.seoTitle = draft_.seoTitle;
  body.seoDescription = draft_.seoDescription;
  return body;
}

api::UpdateProductDto ProductEditor::updateBody(const api::ProductDto& p, const QString& storedPlain,
                                                const std::optional<QString>& storedHtml,
                                                const std::optional<QString>& chosenAtOpen,
                                                bool& clearCompareAt) const {
  // The baselines come in as arguments because there are two kinds of target: the product opened
  // in the page, with the values from init(), and a product made by an earlier save, with its own.
  api::UpdateProductDto body;
  body.requiresShipping = p.requiresShipping;
  body.isFeatured = form_.flag(f::featured);
  body.name = form_.text(f::name).trimmed();
  body.shortDescription = form_.text(f::shortText).trimmed();
  body.description = descriptionToSend(false, storedPlain, storedHtml, form_.text(f::description));
  body.basePrice = editorAmountOf(form_.text(f::price));
  const std::optional<api::DecimalNumber> compareAt = editorOptionalAmount(form_.text(f::compareAt));
  if (compareAt) body.compareAtPrice = *compareAt;
  // With 50 stored and the field emptied this is true and the price gets cleared; with nothing
  // stored it is false and the field is just left out.
  clearCompareAt = !compareAt && p.compareAtPrice.has_value();
  const QStringList stored(p.categoryIds.begin(), p.categoryIds.end());
  const std::optional<QStringList> categories =
      categoriesToSend(false, stored, chosenAtOpen, editorIdOf(form_.value(f::categoryId)));
  if (categories) body.categoryIds = std::vector<QString>(categories->begin(), categories->end());
  body.mediaIds = photoMediaIds(photos_);
  return body;
}

// The single variant's steps: its SKU and cost, a new product's opening stock, the low-stock
// alert. Each reads the form when it starts.
std::vector<SubmitStep> ProductEditor::variantSteps(std::function<const api::ProductDto*()> target, bool isNew) {
  // The target is a function, as a new product does not exist yet when the list is built; each
  // step asks for it when it runs.
  QPointer<ProductEditor> self(this);
  std::shared_ptr<api::AppClient> client = deps_.client;
  // The steps are coroutine lambdas, whose captures live in the step object and not in the
  // coroutine frame. The list must therefore stay alive while a step runs.
  std::vector<SubmitStep> steps;
  steps.push_back({QStringLiteral("variant"), [self, client, target]() -> QCoro::Task<> {
                     if (!self || !self->simple_) co_return;
                     const api::ProductDto* product = target();
                     if (!product || product->variants.empty()) co_return;
                     // The variant and the id are copied because the pointer leads into the
                     // editor, which may be gone or hold another product after the await.
                     const api::VariantDto variant = product->variants.front();
                     const QString productId = product->id;
                     const QString sku = self->form_.text(f::sku).trimmed();
                     const QString costText = self->form_.text(f::cost);
                     const std::optional<api::DecimalNumber> cost = editorOptionalAmount(costText);
                     // An emptied SKU or cost is not a change: the stored value stays and no
                     // request goes out for it.
                     const bool skuChanged = !sku.isEmpty() && sku != variant.sku;
                     const bool costChanged = cost && !sameAmount(costText, variant.costPrice);
                     if (!skuChanged && !costChanged) co_return;
                     const api::UpdateVariantDto body =
                         editorVariantBody(skuChanged ? editorNonEmpty(sku) : std::nullopt, cost);
                     co_await apiCall(client->appProductsUpdateVariant(productId, variant.id, body));
                   }});
  steps.push_back({QStringLiteral("stock"), [self, client, target, isNew]() -> QCoro::Task<> {
                     if (!self || !self->simple_ || !isNew) co_return;
                     const api::ProductDto* product = target();
                     if (!product || product->variants.empty()) co_return;
                     // Empty, unreadable and zero all mean that there is no opening stock to book.
                     const int quantity = stockNumber(self->form_.text(f::openingStock)).value_or(0);
                     if (quantity <= 0) co_return;
                     const api::AdjustStockDto body =
                         editorOpeningStockBody(product->variants.front().id, quantity, t(self)("m.openingStock"));
                     // The stock held while its outcome is unknown goes again as it went.
                     const KeyedRequest made{"POST", QStringLiteral("/api/v1/app/inventory/adjust"),
                                             writeBody(body.toJson())};
                     const KeyedRequest request = self->stockKey_.take(made);
                     const QString key = self->stockKey_.value();
                     // Only the sender is set, as the record of an adjustment is not used
                     // afterwards.
                     KeyedWrite write;
                     write.send = keyedSender(client->httpClient());
                     auto outcome = std::make_shared<WriteOutcome>();
                     // The problem is kept and thrown again later, so that the key is settled
                     // after a failure as well as after a success.
                     std::exception_ptr failure;
                     try {
                       co_await editorKeyedRecord(write, request, key, outcome.get());
                     } catch (const ApiProblem&) {
                       failure = std::current_exception();
                     }
                     if (self) self->stockKey_.settle(*outcome);
                     if (failure) std::rethrow_exception(failure);
                   }});
  steps.push_back({QStringLiteral("lowStock"), [self, client, target]() -> QCoro::Task<> {
                     if (!self || !self->simple_) co_return;
                     const api::ProductDto* product = target();
                     if (!product || product->variants.empty()) co_return;
                     const std::optional<int> threshold = stockNumber(self->form_.text(f::lowStock));
                     // Empty leaves the alert as it is, while 0 is a real threshold and is sent,
                     // unlike a zero opening stock.
                     if (!threshold) co_return;
                     const api::UpdateStockSettingsDto body = editorLowStockBody(*threshold);
                     co_await apiCall(client->appInventorySettings(product->variants.front().id, body));
                   }});
  return steps;
}

std::vector<SubmitStep> ProductEditor::createSteps() {
  QPointer<ProductEditor> self(this);
  std::shared_ptr<api::AppClient> client = deps_.client;
  std::vector<SubmitStep> steps;
  // Stays first in the list, because the steps after it need created_. On a resumed save it
  // updates that product instead of making one.
  steps.push_back({QStringLiteral("create"), [self, client]() -> QCoro::Task<> {
                     if (!self) co_return;
                     if (self->created_) {
                       // Going on after a later step failed: what was typed since goes to the
                       // product made then, never a second creation.
                       const api::ProductDto made = *self->created_;
                       bool clearCompareAt = false;
                       const api::UpdateProductDto change = self->updateBody(
                           made, plainFromHtml(made.description).value_or(QString()), made.description,
                           made.categoryIds.empty() ? std::nullopt : std::optional<QString>(made.categoryIds.front()),
                           clearCompareAt);
                       net::RequestOptions request =
                           editorUpdateRequest(made.id, productUpdateBody(change, clearCompareAt));
                       std::optional<api::ProductDto> answer =
                           co_await apiCall(editorSendUpdate(client->httpClient(), std::move(request)));
                       // A reply without a product leaves the earlier copy in place for the steps
                       // that follow.
                       if (self && answer) self->created_ = std::move(*answer);
                       co_return;
                     }
                     // While an earlier create's outcome is unknown the retry sends what went
                     // out, whatever the form shows now; the page is frozen meanwhile.
                     const KeyedRequest made{"POST", QStringLiteral("/api/v1/app/products"),
                                             writeBody(self->createBody().toJson())};
                     const KeyedRequest request = self->createKey_.take(made);
                     const QString key = self->createKey_.value();
                     const KeyedWrite write = editorCreateWrite(client);
                     auto outcome = std::make_shared<WriteOutcome>();
                     std::optional<Json> record;
                     std::exception_ptr failure;
                     try {
                       record = co_await editorKeyedRecord(write, request, key, outcome.get());
                     } catch (const ApiProblem&) {
                       failure = std::current_exception();
                     }
                     if (!self) co_return;
                     // The record is read before the key is settled, since an unreadable one must
                     // keep its key.
                     std::optional<api::ProductDto> product =
                         record ? editorRead<api::ProductDto>(*record) : std::nullopt;
                     // Stored under its key but not read back: the key stays, and the next save
                     // asks for it again.
                     if (failure || product) self->createKey_.settle(*outcome);
                     if (failure) std::rethrow_exception(failure);
                     if (!product) throw ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
                     // The id is taken before the next line moves the product away.
                     self->createdId_ = product->id;
                     self->created_ = std::move(product);
                   }});
  for (SubmitStep& s : variantSteps(
           [self]() -> const api::ProductDto* { return self && self->created_ ? &*self->created_ : nullptr; }, true))
    steps.push_back(std::move(s));
  return steps;
}

std::vector<SubmitStep> ProductEditor::updateSteps() {
  QPointer<ProductEditor> self(this);
  std::shared_ptr<api::AppClient> client = deps_.client;
  // Shared by the first and the last step: the update fills it in, the refresh reads it.
  auto answer = std::make_shared<std::optional<api::ProductDto>>();
  std::vector<SubmitStep> steps;
  steps.push_back({QStringLiteral("update"), [self, client, answer]() -> QCoro::Task<> {
                     if (!self) co_return;
                     bool clearCompareAt = false;
                     const api::UpdateProductDto body =
                         self->updateBody(*self->product_, self->initialPlain_, self->originalHtml_,
                                          self->initialCategoryId_, clearCompareAt);
                     net::RequestOptions request =
                         editorUpdateRequest(self->product_->id, productUpdateBody(body, clearCompareAt));
                     *answer = co_await apiCall(editorSendUpdate(client->httpClient(), std::move(request)));
                   }});
  for (SubmitStep& s : variantSteps(
           [self]() -> const api::ProductDto* { return self && self->product_ ? &*self->product_ : nullptr; }, false))
    steps.push_back(std::move(s));
  // Placed last so that the baselines move on only after the writes before it; a failed save still
  // compares with the values the page opened with.
  steps.push_back({QStringLiteral("refresh"), [self, answer]() -> QCoro::Task<> {
                     if (self) self->afterUpdate(*answer);
                     co_return;
                   }});
  return steps;
}

// Makes the stored values the new baselines, so a second save on the same page compares with what
// the first one sent. A reply without a description keeps the earlier HTML.
void ProductEditor::afterUpdate(const std::optional<api::ProductDto>& answer) {
  if (answer && answer->description) originalHtml_ = answer->description;
  initialPlain_ = plainFromHtml(originalHtml_).value_or(QString());
  bool found = false;
  const QString first = editorFirstOr(answer ? answer->categoryIds : std::vector<QString>{}, std::nullopt, found);
  // When the reply names no category, the one chosen in the form becomes the baseline.
  initialCategoryId_ = found ? std::optional<QString>(first) : editorIdOf(form_.value(f::categoryId));
}

QCoro::Task<> ProductEditor::save() {
  if (saving() || anyUploading()) co_return;
  // Problems are revealed before the test, so that a refused save shows the user which fields to
  // correct.
  form_.revealProblems();
  if (!form_.valid()) {
    emit changed();
    co_return;
  }
  QPointer<ProductEditor> self(this);
  // Taken before the await because it is used even when the editor is gone by then; it must
  // outlive the page.
  Invalidator& invalidator = deps_.invalidator;
  const bool isNew = creating();
  std::vector<SubmitStep> steps = isNew ? createSteps() : updateSteps();
  // Going on after a failed step: the first step updates the product made, then the steps from
  // the failed one; those between were stored.
  const bool resuming = isNew && created_;
  // The full list is create, variant, stock, lowStock, numbered 0 to 3. If lowStock failed,
  // resumeFrom_ is 3 and the shift 2, so variant and stock are dropped and create and lowStock
  // remain. A second failure at position 1 maps back to 1 + 2 = 3.
  const int shift = resuming ? std::max(0, resumeFrom_ - 1) : 0;
  if (resuming) steps.erase(steps.begin() + 1, steps.begin() + 1 + std::min<int>(shift, int(steps.size()) - 1));
  emit changed();
  const SubmitOutcome outcome = co_await submitter_.run(std::move(steps));
  if (outcome.refused()) co_return;
  if (!self) {
    // The page went meanwhile: what was stored still shows in the lists.
    if (outcome.done() || isNew) {
      // For a new product this happens after a failure too: it may have been made before a later
      // step failed, and created_ can no longer be asked.
      invalidator.invalidate(productsPageProvider);
      invalidator.invalidate(productStatsProvider);
    }
    co_return;
  }
  if (!outcome.done()) {
    // When a resumed save fails in its first step, resumeFrom_ keeps its value. With a shift of 2,
    // storing 0 + 2 would point at stock, which was already booked, instead of lowStock.
    if (isNew && self->created_) {
      // The product exists: the lists show it, and the next save goes on from the failed step.
      if (!(resuming && outcome.failedStep == 0)) self->resumeFrom_ = outcome.failedStep + shift;
      self->invalidateLists();
    }
    self->deps_.feedback.problem(std::make_exception_ptr(*outcome.problem));
    emit self->changed();
    co_return;
  }
  self->invalidateLists();
  if (isNew) {
    const QString id = self->created_->id;
    // The marks go down before the navigation, or the exit guard would ask about work that has
    // just been saved.
    self->clearUnsaved();
    self->deps_.feedback.toast(t(self)("m.productCreated"), ToastTone::good);
    emit self->changed();
    if (self->deps_.go) self->deps_.go(Routes::product(id));
    co_return;
  }
  invalidator.invalidate(productDetailProvider(self->product_->id));
  // Emptied so that the next save does not send the threshold again. This change can itself raise
  // the edited mark, so the mark is lowered afterwards. Unsaved variant rows keep theirs, as this
  // save did not write them.
  self->form_.setText(f::lowStock, QString());
  self->form_.setFlag(kEdited, false);
  self->form_.markSaved();
  self->deps_.feedback.toast(t(self)("m.productSaved"), ToastTone::good);
  emit self->changed();
}

// Writes the status at once, apart from the form and its unsaved edits. product_ is not changed
// here; a fresh copy comes in through setProduct().
QCoro::Task<> ProductEditor::setStatus(QString status) {
  if (!product_) co_return;
  QPointer<ProductEditor> self(this);
  std::shared_ptr<api::AppClient> client = deps_.client;
  Invalidator& invalidator = deps_.invalidator;
  // Copied because the detail is invalidated after the await, when the editor may be gone.
  const QString id = product_->id;
  const api::UpdateProductStatusDto body = editorStatusBody(status);
  try {
    co_await apiCall(client->appProductsSetStatus(id, body));
  } catch (const ApiProblem&) {
    if (self) self->deps_.feedback.problem(std::current_exception());
    co_return;
  }
  invalidator.invalidate(productDetailProvider(id));
  invalidator.invalidate(productsPageProvider);
  invalidator.invalidate(productStatsProvider);
}

QCoro::Task<> ProductEditor::remove() {
  if (!product_) co_return;
  QPointer<ProductEditor> self(this);
  const PosStrings strings = t(this);
  ConfirmRequest question;
  question.confirmLabel = strings("m.deleteProduct");
  question.title = strings("m.deleteProduct");
  question.body = strings("m.deleteProductBody");
  question.danger = true;
  const bool sure = co_await deps_.feedback.confirm(question);
  // The page can close while the question is open, so the editor is checked before its members are
  // used again.
  if (!sure || !self) co_return;
  std::shared_ptr<api::AppClient> client = self->deps_.client;
  Invalidator& invalidator = self->deps_.invalidator;
  const QString id = self->product_->id;
  try {
    co_await apiCall(client->appProductsRemove(id));
  } catch (const ApiProblem&) {
    if (self) self->deps_.feedback.problem(std::current_exception());
    co_return;
  }
  // Only the list and the figures are refreshed; the detail is left alone, since its product no
  // longer exists.
  invalidator.invalidate(productsPageProvider);
  invalidator.invalidate(productStatsProvider);
  if (!self) co_return;
  self->clearUnsaved();
  if (self->deps_.go) self->deps_.go(QStringLiteral("/products"));
}

// Only asks: true means the caller may go on, and dropping the edits is left to the caller. No
// member is used after the await, so no guard pointer is needed.
QCoro::Task<bool> ProductEditor::confirmLeave() {
  if (!unsaved()) co_return true;
  const PosStrings strings = t(this);
  ConfirmRequest question;
  question.confirmLabel = strings("m.discard");
  question.title = strings("m.unsavedChanges");
  question.danger = true;
  const bool discard = co_await deps_.feedback.confirm(question);
  co_return discard;
}

QCoro::Task<> ProductEditor::leave() {
  QPointer<ProductEditor> self(this);
  const bool ok = co_await confirmLeave();
  if (!ok || !self) co_return;
  // The fields are put back first and the marks lowered after, so that nothing counts as unsaved
  // when the navigation starts.
  self->form_.discard();
  self->form_.setFlag(kEdited, false);
  self->form_.setFlag(kVariantsEdited, false);
  if (self->deps_.go) self->deps_.go(QStringLiteral("/products"));
}

}  // namespace ivrelt

#include "moc_product_editor.cpp"
