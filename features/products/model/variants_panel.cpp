/*
 * Holds the editable state of a product's variants and sends the changes to them and to the
 * options. setProduct merges a fresh product into the rows, and the setters change a row and
 * signal it. Row edits go out one by one through saveRows; bulk, rename and remove calls go
 * through run, which shows a refusal or refreshes; adding an option or a value is prepared here as
 * a keyed request. order_ and rows_ run in parallel by index, and a coroutine must check that the
 * panel still lives after a wait.
 */
#include "features/products/model/variants_panel.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/format/money_input.h"
#include "core/net/http_client.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/products/model/product_rules.h"
#include "features/products/model/products_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The two-argument arg() fills both places in one pass, so a "%2" inside the first id would not be
// taken for a placeholder.
net::RequestOptions panelRowRequest(const QString& productId, const QString& variantId, Json patch) {
  net::RequestOptions options =
      api::detail::requestOptions("POST",
                                  QStringLiteral("/api/v1/app/products/%1/variants/%2")
                                      .arg(api::detail::pathSegment(productId), api::detail::pathSegment(variantId)),
                                  {});
  options.body = std::move(patch);
  return options;
}

// Both arguments come by value, so the coroutine owns them even if the panel goes away while the
// row is on its way. The reply is not used.
QCoro::Task<> panelSendRow(std::shared_ptr<net::HttpClient> http, net::RequestOptions options) {
  co_await http->fetch(std::move(options));
}

// Nothing typed and text that is no amount both give no value, and the bulk body then has that
// field unset.
std::optional<api::DecimalNumber> panelAmount(const std::optional<QString>& typed) {
  if (!typed) return std::nullopt;
  // Digits typed in Bengali count as the same amount.
  const std::optional<Decimal> value = parseMoneyInput(asciiDigits(*typed));
  if (!value) return std::nullopt;
  return api::DecimalNumber(value->toString());
}

api::BulkUpdateVariantsDto panelBulkBody(const std::vector<QString>& ids, const BulkVariantValues& values) {
  api::BulkUpdateVariantsDto body;
  body.variantIds = ids;
  body.price = panelAmount(values.price);
  body.compareAtPrice = panelAmount(values.compareAt);
  body.costPrice = panelAmount(values.cost);
  body.isActive = values.active;
  return body;
}

api::AddProductOptionDto panelOptionBody(const QString& name, const QStringList& values) {
  api::AddProductOptionDto body;
  body.name = name;
  body.values.assign(values.begin(), values.end());
  return body;
}

api::UpdateProductOptionDto panelOptionNameBody(const QString& name) {
  api::UpdateProductOptionDto body;
  body.name = name;
  return body;
}

api::AddOptionValueDto panelValueBody(const QString& value) {
  api::AddOptionValueDto body;
  body.value = value;
  return body;
}

api::UpdateOptionValueDto panelValueNameBody(const QString& value) {
  api::UpdateOptionValueDto body;
  body.value = value;
  return body;
}

ConfirmRequest panelRemoveQuestion(QString title, QString body, QString label) {
  ConfirmRequest question;
  question.confirmLabel = std::move(label);
  question.title = std::move(title);
  question.body = std::move(body);
  question.danger = true;
  return question;
}

// Drops the product in the reply: the panel gets its new state from the re-read that run asks for.
QCoro::Task<> panelIgnoreProduct(QCoro::Task<api::ProductDto> call) { co_await apiCall(std::move(call)); }

QCoro::Task<Json> panelProductRecord(std::shared_ptr<api::AppClient> client, QString id) {
  const api::ProductDto product = co_await apiCall(client->appProductsFindOne(id));
  co_return product.toJson();
}

}  // namespace

// The whole variant is kept next to the typed texts as the base for patch and for discardRows.
// Amounts that are not set become empty text.
VariantRowEdit VariantRowEdit::of(const api::VariantDto& variant) {
  VariantRowEdit row;
  row.variant = variant;
  row.sku = variant.sku;
  row.price = variant.price;
  row.compareAt = variant.compareAtPrice.value_or(QString());
  row.cost = variant.costPrice.value_or(QString());
  row.active = variant.isActive;
  return row;
}

const QString& VariantRowEdit::text(VariantColumn column) const {
  switch (column) {
    case VariantColumn::sku:
      return sku;
    case VariantColumn::price:
      return price;
    case VariantColumn::compareAt:
      return compareAt;
    case VariantColumn::cost:
      return cost;
  }
  // Only reached with a value outside the enum; a reference must be returned on every path.
  return sku;
}

// Sets the typed values against the variant the row was made from, which may be older than the one
// in product_. saveRows sends this result and builds it again after the reply to see whether the
// row has changed since.
Json VariantRowEdit::patch() const {
  StoredVariant stored;
  stored.isActive = variant.isActive;
  stored.compareAtPrice = variant.compareAtPrice;
  stored.costPrice = variant.costPrice;
  stored.price = variant.price;
  stored.sku = variant.sku;
  TypedVariant typed;
  typed.isActive = active;
  typed.compareAtPrice = compareAt;
  typed.costPrice = cost;
  typed.price = price;
  typed.sku = sku;
  return variantPatch(stored, typed);
}

// Splits at commas, trims, and drops empty pieces and repeats, keeping the first place of each:
// "S, M,,S" gives S and M. The comparison minds case, so "s" and "S" are two values.
QStringList optionValuesOf(const QString& typed) {
  QStringList values;
  for (const QString& piece : typed.split(u',')) {
    const QString value = piece.trimmed();
    if (!value.isEmpty() && !values.contains(value)) values << value;
  }
  return values;
}

// The option values come first, such as "Red / M", then a name that is not empty, and last the
// SKU.
QString variantLabel(const api::VariantDto& variant) {
  if (!variant.optionValues.empty()) {
    const QStringList values(variant.optionValues.begin(), variant.optionValues.end());
    return values.join(QStringLiteral(" / "));
  }
  if (variant.name && !variant.name->isEmpty()) return *variant.name;
  return variant.sku;
}

VariantsPanelModel::VariantsPanelModel(Deps deps, api::ProductDto product, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
  setProduct(std::move(product));
}

// Merges by variant id in two passes: first the known rows that still exist, in their old order,
// then the variants of the new product. With rows a, b, c and a product holding c, a, d the result
// is a, c, d. Both vectors are built side by side, so index i means the same variant in each.
void VariantsPanelModel::setProduct(api::ProductDto product) {
  product_ = std::move(product);
  QSet<QString> ids;
  for (const api::VariantDto& v : product_.variants) ids.insert(v.id);
  std::vector<QString> order;
  std::vector<VariantRowEdit> rows;
  // Rows keep their first place; a new variant goes to the end.
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (!ids.contains(order_[i])) continue;
    order.push_back(order_[i]);
    rows.push_back(std::move(rows_[i]));
  }
  for (const api::VariantDto& v : product_.variants) {
    auto at = std::find(order.begin(), order.end(), v.id);
    if (at == order.end()) {
      order.push_back(v.id);
      rows.push_back(VariantRowEdit::of(v));
      continue;
    }
    VariantRowEdit& row = rows[std::size_t(at - order.begin())];
    // Typed values survive the re-read and stay compared with what they were typed against.
    if (!row.dirty()) row = VariantRowEdit::of(v);
  }
  order_ = std::move(order);
  rows_ = std::move(rows);
  // The selection must stay a part of order_, since selection() compares the two sizes and bulkSet
  // sends these ids.
  std::erase_if(selected_, [&](const QString& id) { return !ids.contains(id); });
  emit changed();
  reportDirty();
}

void VariantsPanelModel::setCanEdit(bool canEdit) {
  if (canEdit_ == canEdit) return;
  canEdit_ = canEdit;
  emit changed();
}

// Hidden only for a product with no options and exactly one variant; a product with no variants at
// all still counts as shown.
bool VariantsPanelModel::variantsShown() const { return !(product_.options.empty() && product_.variants.size() == 1); }

// Null for an unknown id. The pointer leads into rows_, so it must not be kept across setProduct,
// which replaces that vector, nor across a wait during which setProduct may run.
const VariantRowEdit* VariantsPanelModel::row(const QString& id) const {
  auto at = std::find(order_.begin(), order_.end(), id);
  return at == order_.end() ? nullptr : &rows_[std::size_t(at - order_.begin())];
}

VariantRowEdit* VariantsPanelModel::rowRef(const QString& id) { return const_cast<VariantRowEdit*>(row(id)); }

int VariantsPanelModel::dirtyCount() const {
  return int(std::count_if(rows_.begin(), rows_.end(), [](const VariantRowEdit& r) { return r.dirty(); }));
}

// Unchanged text returns early and sends no signal, so a field that writes back what it was just
// given cannot start a loop. A real change clears the error and the saved mark, as both spoke of
// the earlier text.
void VariantsPanelModel::setText(const QString& id, VariantColumn column, const QString& text) {
  VariantRowEdit* r = rowRef(id);
  if (!r || r->text(column) == text) return;
  // text() returns a reference to the row's own field, so this writes the field itself. The cast
  // is allowed because r points to a row that is not const.
  const_cast<QString&>(r->text(column)) = text;
  r->error.reset();
  r->saved = false;
  emit rowChanged(id);
  emit changed();
  reportDirty();
}

void VariantsPanelModel::setActive(const QString& id, bool active) {
  VariantRowEdit* r = rowRef(id);
  if (!r || r->active == active) return;
  r->active = active;
  r->error.reset();
  r->saved = false;
  emit rowChanged(id);
  emit changed();
  reportDirty();
}

bool VariantsPanelModel::isSelected(const QString& id) const {
  return std::find(selected_.begin(), selected_.end(), id) != selected_.end();
}

void VariantsPanelModel::setSelected(const QString& id, bool on) {
  // Turning on what is already on stops here, so an id is never added twice by this path, and an
  // id without a row is refused.
  if (isSelected(id) == on || !row(id)) return;
  if (on) {
    selected_.push_back(id);
  } else {
    std::erase(selected_, id);
  }
  emit rowChanged(id);
  emit changed();
}

// Comparing sizes is enough because selected_ holds ids of order_ without repeats. The empty check
// comes first, so a panel without variants says none and not all.
SelectionState VariantsPanelModel::selection() const {
  if (selected_.empty()) return SelectionState::none;
  return selected_.size() == order_.size() ? SelectionState::all : SelectionState::some;
}

// A partial selection is completed first; only a full one is cleared.
void VariantsPanelModel::toggleAll() {
  if (selection() == SelectionState::all) {
    selected_.clear();
  } else {
    selected_ = order_;
  }
  for (const QString& id : order_) emit rowChanged(id);
  emit changed();
}

// Tells onDirty only when the answer flips between no typed rows and some: the second dirty row
// reports nothing new. The value is fixed here, but the handler is looked up when the timer fires.
void VariantsPanelModel::reportDirty() {
  const bool any = anyDirty();
  if (any == lastDirty_) return;
  lastDirty_ = any;
  // Told after this turn of the event loop: the editor redraws in its answer.
  QPointer<VariantsPanelModel> self(this);
  QTimer::singleShot(0, this, [self, any] {
    if (self && self->onDirty) self->onDirty(any);
  });
}

// Marks this product and, as the family has no key here, the cached pages of all queries as
// outdated.
void VariantsPanelModel::refresh() {
  deps_.invalidator.invalidate(productDetailProvider(product_.id));
  deps_.invalidator.invalidate(productsPageProvider);
}

// Works in two passes: the first checks all dirty rows and sends nothing if one has an error, the
// second sends them one at a time. The ids are collected at the start, so a row that is first
// edited during the save waits for the next one.
QCoro::Task<> VariantsPanelModel::saveRows() {
  if (savingRows_) co_return;
  std::vector<QString> ids;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].dirty()) ids.push_back(order_[i]);
  if (ids.empty()) co_return;
  bool stop = false;
  for (const QString& id : ids) {
    VariantRowEdit& r = *rowRef(id);
    const std::optional<Decimal> price = parseMoneyInput(r.price);
    const std::optional<Decimal> compareAt = parseMoneyInput(r.compareAt);
    if (!price) {
      r.error = QStringLiteral("m.amountInvalid");
    } else if (compareAt && *compareAt <= *price) {
      r.error = QStringLiteral("m.compareAtTooLow");
    } else {
      r.error.reset();
    }
    stop = stop || r.error.has_value();
    emit rowChanged(id);
  }
  if (stop) co_return;

  // What is needed after a wait is taken out of the panel now, since the panel may be gone by the
  // time a reply arrives.
  QPointer<VariantsPanelModel> self(this);
  std::shared_ptr<net::HttpClient> http = deps_.client->httpClient();
  Invalidator& invalidator = deps_.invalidator;
  const QString productId = product_.id;
  // Set before the first wait, so a second call returns at once while this one is running.
  savingRows_ = true;
  emit changed();
  int done = 0;
  std::exception_ptr failure;
  bool refused = false;
  for (const QString& id : ids) {
    if (!self) break;
    // Looked up by id each time round, because setProduct may have replaced the rows during the
    // last wait.
    const VariantRowEdit* r = self->row(id);
    if (!r) break;
    // Kept for the check after the reply: if the price went out as 120 and reads 125 by then, the
    // two patches differ and the row is not marked as saved.
    const Json sent = r->patch();
    net::RequestOptions request = panelRowRequest(productId, id, sent);
    try {
      co_await apiCall(panelSendRow(http, std::move(request)));
    } catch (const ApiProblem&) {
      failure = std::current_exception();
      // An ApiProblem is shown to the user at the end; any other exception is passed on to the
      // caller.
      refused = true;
    } catch (...) {
      failure = std::current_exception();
    }
    // The first failure ends the loop. Rows sent before it stay stored and are counted in done;
    // the ones after it are not sent.
    if (failure) break;
    ++done;
    if (!self) break;
    // Text typed while the row was on its way is kept: the row is stored only as it was sent.
    if (VariantRowEdit* now = self->rowRef(id); now && now->patch() == sent) {
      now->saved = true;
      emit self->rowChanged(id);
    }
  }
  // Runs before the check on self, so the caches are marked outdated for rows already stored even
  // when the panel has gone or a later row failed.
  if (done > 0) {
    invalidator.invalidate(productDetailProvider(productId));
    invalidator.invalidate(productsPageProvider);
  }
  if (!self) co_return;
  self->savingRows_ = false;
  self->reportDirty();
  emit self->changed();
  // Thrown only now that savingRows_ is cleared and the change is signalled. Thrown from inside
  // the loop, it would leave the flag set and block later saves.
  if (failure && !refused) std::rethrow_exception(failure);
  if (refused) {
    self->deps_.feedback.problem(failure);
    co_return;
  }
  // English says "1 variant", the other counts "variants"; each table words its own.
  self->deps_.feedback.toast(t(self)(done == 1 ? "desk.products.variantSaved" : "desk.products.variantsSaved",
                                     {{QStringLiteral("count"), QString::number(done)}}),
                             ToastTone::good);
}

void VariantsPanelModel::discardRows() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].dirty()) continue;
    // Goes back to the variant the row was made from, which also drops its error and saved mark.
    // No request is made.
    rows_[i] = VariantRowEdit::of(rows_[i].variant);
    emit rowChanged(order_[i]);
  }
  emit changed();
  reportDirty();
}

// The shared end of the bulk, rename and remove calls. An ApiProblem is shown and ends here
// without a refresh; any other exception goes on to the caller. The panel is reached only through
// self, as it may go away during the call.
QCoro::Task<> VariantsPanelModel::run(QCoro::Task<> call) {
  QPointer<VariantsPanelModel> self(this);
  try {
    co_await std::move(call);
  } catch (const ApiProblem&) {
    if (self) self->deps_.feedback.problem(std::current_exception());
    co_return;
  }
  if (self) self->refresh();
}

// Does nothing without a value to set or without a selection.
QCoro::Task<> VariantsPanelModel::bulkSet(BulkVariantValues values) {
  if (!values.any() || selected_.empty()) co_return;
  QPointer<VariantsPanelModel> self(this);
  // Built before the wait, so the request carries the selection as it was at the call, whatever is
  // ticked afterwards.
  const api::BulkUpdateVariantsDto body = panelBulkBody(selected_, values);
  co_await run(panelIgnoreProduct(deps_.client->appProductsBulkUpdateVariants(product_.id, body)));
  if (!self) co_return;
  self->selected_.clear();
  for (const QString& id : self->order_) emit self->rowChanged(id);
  emit self->changed();
}

// Only builds the request; nothing is sent here. A blank name, or a list with no value left after
// trimming such as " , ", gives none.
std::optional<KeyedRequest> VariantsPanelModel::optionRequest(const QString& name, const QString& valuesText) const {
  const QString trimmed = name.trimmed();
  const QStringList values = optionValuesOf(valuesText);
  if (trimmed.isEmpty() || values.isEmpty()) return std::nullopt;
  return KeyedRequest{
      "POST",
      QStringLiteral("/api/v1/app/products/") + api::detail::pathSegment(product_.id) + QStringLiteral("/options"),
      writeBody(panelOptionBody(trimmed, values).toJson())};
}

// Gives none for an option the current product does not hold or for a blank value; the value goes
// out trimmed.
std::optional<KeyedRequest> VariantsPanelModel::valueRequest(const QString& optionId, const QString& value) const {
  if (!option(optionId) || value.trimmed().isEmpty()) return std::nullopt;
  return KeyedRequest{"POST",
                      QStringLiteral("/api/v1/app/products/") + api::detail::pathSegment(product_.id) +
                          QStringLiteral("/options/") + api::detail::pathSegment(optionId) + QStringLiteral("/values"),
                      writeBody(panelValueBody(value.trimmed()).toJson())};
}

// Bundles how a keyed request for this product is sent, how its reply is judged and how the
// product is read again. The parts hold copies of the client and the id and do not refer to the
// panel.
KeyedWrite VariantsPanelModel::productWrite() const {
  KeyedWrite write;
  write.send = keyedSender(deps_.client->httpClient());
  // A reply counts as readable only if it parses as a whole product; whatever the parser throws
  // becomes false.
  write.readable = [](const Json& answer) {
    try {
      (void)api::ProductDto::fromJson(answer);
      return true;
    } catch (...) {
      return false;
    }
  };
  // The lambda is no coroutine itself: it passes its captures by value to panelProductRecord,
  // whose frame then owns them, so the read can outlive this lambda. The argument is not used, as
  // the id is already known.
  write.fetch = [client = deps_.client, id = product_.id](std::optional<QString>) -> QCoro::Task<Json> {
    return panelProductRecord(client, id);
  };
  return write;
}

// Points into product_, so the result is good only until the next setProduct; the callers take
// what they need from it before they wait.
const api::ProductOptionDto* VariantsPanelModel::option(const QString& optionId) const {
  for (const api::ProductOptionDto& o : product_.options)
    if (o.id == optionId) return &o;
  return nullptr;
}

// No answer, a blank one, or one equal to the present name after trimming sends nothing.
QCoro::Task<> VariantsPanelModel::renameOption(QString optionId, std::optional<QString> answer) {
  const api::ProductOptionDto* o = option(optionId);
  if (!o || !answer || answer->trimmed().isEmpty() || answer->trimmed() == o->name) co_return;
  const api::UpdateProductOptionDto body = panelOptionNameBody(answer->trimmed());
  co_await run(panelIgnoreProduct(deps_.client->appCatalogAdminUpdateOption(product_.id, optionId, body)));
}

// The option id is taken by value because it is used again after the question, when the caller's
// own string may be gone.
QCoro::Task<> VariantsPanelModel::removeOption(QString optionId) {
  const api::ProductOptionDto* o = option(optionId);
  if (!o) co_return;
  QPointer<VariantsPanelModel> self(this);
  const PosStrings strings = t(this);
  const ConfirmRequest question = panelRemoveQuestion(strings("m.removeOption", {{QStringLiteral("name"), o->name}}),
                                                      strings("m.removeOptionBody"), strings("m.a11yRemove"));
  // The question can stay open for long, so the panel is checked again before its client and
  // product id are read.
  const bool sure = co_await deps_.feedback.confirm(question);
  if (!sure || !self) co_return;
  co_await self->run(panelIgnoreProduct(self->deps_.client->appProductsRemoveOption(self->product_.id, optionId)));
}

QCoro::Task<> VariantsPanelModel::renameValue(QString optionId, QString valueId, std::optional<QString> answer) {
  const api::ProductOptionDto* o = option(optionId);
  if (!o || !answer || answer->trimmed().isEmpty()) co_return;
  // A name that is the same after trimming needs no request.
  for (const api::OptionValueDto& v : o->values)
    if (v.id == valueId && v.value == answer->trimmed()) co_return;
  const api::UpdateOptionValueDto body = panelValueNameBody(answer->trimmed());
  co_await run(
      panelIgnoreProduct(deps_.client->appCatalogAdminUpdateOptionValue(product_.id, optionId, valueId, body)));
}

// Same order as removeOption: the question is worded from the current product first, and the
// request is made only after a yes and with the panel still there.
QCoro::Task<> VariantsPanelModel::removeValue(QString optionId, QString valueId) {
  const api::ProductOptionDto* o = option(optionId);
  if (!o) co_return;
  QString value;
  for (const api::OptionValueDto& v : o->values)
    if (v.id == valueId) value = v.value;
  QPointer<VariantsPanelModel> self(this);
  const PosStrings strings = t(this);
  const ConfirmRequest question =
      panelRemoveQuestion(strings("desk.products.removeValue", {{QStringLiteral("value"), value}}),
                          strings("desk.products.removeValueBody"), strings("m.a11yRemove"));
  const bool sure = co_await deps_.feedback.confirm(question);
  if (!sure || !self) co_return;
  co_await self->run(
      panelIgnoreProduct(self->deps_.client->appProductsRemoveOptionValue(self->product_.id, optionId, valueId)));
}

}  // namespace ivrelt

#include "features/products/model/moc_variants_panel.cpp"
