/*
 * Holds the form behind a new purchase order or a draft's changes, and turns it into the requests
 * that save it. A draft is copied in by loadDraft, then applyDefaults fills what is unset; setters
 * and choose change the form, refresh the snapshot the exit guard compares, and emit changed().
 * Searches run beside this, with tickets so that only the latest answer is shown. save() sends the
 * form, and for a new order keeps the sent body in held_ while the outcome is unknown, which
 * freezes the form until a retry settles it.
 */
#include "features/purchases/model/purchase_editor_model.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "app/router/routes.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/form/opening_key.h"
#include "core/format/dates.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/purchases/model/purchase_inputs.h"
#include "features/purchases/public/purchase_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

const QString kEditorFormField = QStringLiteral("form");

QCoro::Task<std::vector<api::SupplierDto>> loadEditorSuppliers(Ref& ref) {
  // The shared pointer is a local of the coroutine, so the client stays alive until the page has
  // arrived.
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  const api::SupplierPageDto page = co_await apiCall(client->appShopSuppliers(kEditorSuppliersOffered));
  co_return page.data;
}

// Null and empty parts are skipped before joining, so no separator is left dangling: "Red",
// nothing and "880" give "Red · 880".
QString editorJoined(const std::vector<std::optional<QString>>& parts) {
  QStringList present;
  for (const std::optional<QString>& part : parts)
    if (part && !part->isEmpty()) present << *part;
  return present.join(QStringLiteral(" \u00b7 "));
}

// What the exit guard compares: everything that would be sent.
Json editorSnapshot(const EditorForm& form) {
  Json lines = Json::array();
  for (const EditorLine& l : form.lines)
    lines.push_back(Json{{"key", l.key.toStdString()}, {"q", l.quantity.toStdString()}, {"c", l.cost.toStdString()}});
  return Json{{"supplier", form.supplierId.value_or(QString()).toStdString()},
              {"location", form.locationId.value_or(QString()).toStdString()},
              {"expected", form.expected ? form.expected->toString(Qt::ISODate).toStdString() : std::string()},
              {"note", form.note.trimmed().toStdString()},
              {"lines", lines}};
}

// An unreadable cost would go out as 0 and an unreadable quantity as 0. save() does not get that
// far with them, because savable() demands editorValid before a new body is built; another caller
// must check first.
std::vector<api::PurchaseLineInputDto> editorItems(const EditorForm& form) {
  std::vector<api::PurchaseLineInputDto> items;
  for (const EditorLine& l : form.lines) {
    api::PurchaseLineInputDto item;
    item.variantId = l.variantId;
    item.quantity = lineQuantity(l.quantity);
    const std::optional<Decimal> cost = readAmount(l.cost);
    item.unitCost = cost ? cost->toString() : QStringLiteral("0");
    items.push_back(item);
  }
  return items;
}

}  // namespace

const FutureProvider<std::vector<api::SupplierDto>> activeSuppliersProvider{"activeSuppliersProvider",
                                                                            loadEditorSuppliers, Lifetime::autoDispose};

std::vector<EditorLine> draftLines(const std::vector<api::PurchaseItemDto>& items) {
  std::vector<EditorLine> lines;
  // Runs parallel to lines: costs[i] is the parsed cost of lines[i], so both must be pushed
  // together.
  std::vector<Decimal> costs;
  for (const api::PurchaseItemDto& item : items) {
    const Decimal cost = parseMoney(item.unitCost);
    const qint64 quantity = item.qtyOrdered.toInt64();
    bool merged = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Costs are compared as Decimal values rather than as text. Items of 3 and 2 of one variant
      // at cost 10 become one line of 5, while a third item at cost 12 keeps its own line. The
      // merged line keeps the first item's id as its key.
      if (lines[i].variantId == item.variantId && costs[i] == cost) {
        lines[i].quantity = QString::number(lineQuantity(lines[i].quantity) + quantity);
        merged = true;
        break;
      }
    }
    if (merged) continue;
    lines.push_back({.key = item.id,
                     .variantId = item.variantId,
                     .name = item.name,
                     .subtitle = editorJoined({item.variantLabel, item.sku}),
                     .quantity = QString::number(quantity),
                     .cost = item.unitCost});
    costs.push_back(cost);
  }
  return lines;
}

QString resultSubtitle(const api::BarcodeRowDto& row) { return editorJoined({row.label, row.sku, row.barcode}); }

// The variant id serves as the key, which stays unique among searched lines because choose() adds
// no variant that already has a line. The cost starts empty for the person to type.
EditorLine searchedLine(const api::BarcodeRowDto& row) {
  return {.key = row.variantId,
          .variantId = row.variantId,
          .name = row.productName,
          .subtitle = editorJoined({row.label, row.sku}),
          .quantity = QStringLiteral("1"),
          .cost = QString()};
}

qint64 lineQuantity(const QString& typed) { return readWholeNumber(typed).value_or(0); }

Decimal lineTotal(const EditorLine& line) {
  return Decimal(lineQuantity(line.quantity)) * readAmount(line.cost).value_or(Decimal());
}

Decimal orderTotal(const std::vector<EditorLine>& lines) {
  Decimal total;
  for (const EditorLine& l : lines) total += lineTotal(l);
  return total;
}

bool editorValid(const EditorForm& form) {
  // The check for no lines has to be explicit, since all_of is true on an empty list.
  if (!form.supplierId || !form.locationId || form.lines.empty()) return false;
  return std::all_of(form.lines.begin(), form.lines.end(), [](const EditorLine& l) {
    // A cost of 0 passes, but one that cannot be read does not, although lineTotal counts it as 0.
    // A quantity of 2.5 reads as 0 and refuses the form.
    const std::optional<Decimal> cost = readAmount(l.cost);
    return lineQuantity(l.quantity) > 0 && cost && !cost->isNegative();
  });
}

std::optional<QString> defaultLocationId(const std::vector<api::LocationDto>& locations,
                                         const std::optional<QString>& counterDefault) {
  const api::LocationDto* firstActive = nullptr;
  const api::LocationDto* firstDefault = nullptr;
  for (const api::LocationDto& l : locations) {
    // Inactive locations are skipped before anything else, so an inactive counter default falls
    // through to the other choices.
    if (!l.isActive) continue;
    // Returns at once, even when a default was met earlier in the list. With A, B (default) and C
    // active, a counter default of C gives C; without one the answer is B, and if B were no
    // default, A.
    if (counterDefault && l.id == *counterDefault) return l.id;
    if (firstActive == nullptr) firstActive = &l;
    if (firstDefault == nullptr && l.isDefault) firstDefault = &l;
  }
  if (firstDefault != nullptr) return firstDefault->id;
  if (firstActive != nullptr) return firstActive->id;
  return std::nullopt;
}

std::optional<QString> defaultSupplierId(const std::vector<api::SupplierDto>& suppliers) {
  for (const api::SupplierDto& s : suppliers)
    if (s.isActive) return s.id;
  return std::nullopt;
}

// Dhaka is six hours ahead of UTC, so the text names 18:00 UTC on the day before the chosen one.
// Reading the date straight off the text would be a day early, which is why expectedDayOf converts
// back to Dhaka time first.
QString expectedAtText(const QDate& day) { return dhakaDayStart(day).toIso8601(); }

std::optional<QDate> expectedDayOf(const std::optional<QString>& text) {
  const std::optional<Instant> at = parseInstant(text);
  if (!at) return std::nullopt;
  return inDhaka(*at).date;
}

api::CreatePurchaseOrderDto createPurchaseBody(const EditorForm& form, bool place) {
  api::CreatePurchaseOrderDto body;
  body.supplierId = form.supplierId.value_or(QString());
  body.locationId = form.locationId.value_or(QString());
  body.items = editorItems(form);
  const QString note = form.note.trimmed();
  // A blank note is left out of a creation; updatePurchaseBody sends it, because there an empty
  // note has to replace an earlier one.
  if (!note.isEmpty()) body.note = note;
  if (form.expected) body.expectedAt = expectedAtText(*form.expected);
  body.placeNow = place;
  return body;
}

api::UpdatePurchaseOrderDto updatePurchaseBody(const EditorForm& form) {
  api::UpdatePurchaseOrderDto body;
  body.supplierId = form.supplierId;
  body.locationId = form.locationId;
  body.items = editorItems(form);
  body.note = form.note.trimmed();
  // There are three cases: a chosen day is sent, a day the draft had and the person cleared is
  // sent as an explicit null, and a draft that never had one leaves the field unset.
  if (form.expected) {
    body.expectedAt = expectedAtText(*form.expected);
  } else if (form.hadExpected) {
    body.expectedAt = api::null;
  }
  return body;
}

// A new order counts as loaded from the start, whereas a draft waits for loadDraft. loaded_ reads
// draftId_, so draftId_ must stay declared before it. The creation key is made once here, so all
// attempts of this model share it.
PurchaseEditorModel::PurchaseEditorModel(Deps deps, std::optional<QString> draftId, std::optional<QString> preselected,
                                         QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      draftId_(std::move(draftId)),
      loaded_(!draftId_.has_value()),
      createKey_(QStringLiteral("po-create-") + openingStamp()) {
  if (!draftId_ && preselected && !preselected->isEmpty()) form_.supplierId = preselected;
  // Taken after the preselected supplier is in the form, so that supplier is part of the starting
  // point and not an edit.
  leave_.addField(kEditorFormField, editorSnapshot(form_));
}

PurchaseEditorModel::~PurchaseEditorModel() = default;

void PurchaseEditorModel::loadDraft(const api::PurchaseOrderDetailDto& order) {
  // Protects typed changes: when the order is fetched again, a second call must not overwrite the
  // form.
  if (loaded_) return;
  form_.supplierId = order.supplier.id;
  draftSupplier_ = order.supplier;
  form_.locationId = order.locationId;
  form_.expected = expectedDayOf(order.expectedAt);
  // Records what the service held at loading; setExpected leaves it alone, so updatePurchaseBody
  // can still tell that a day was cleared.
  form_.hadExpected = form_.expected.has_value();
  form_.note = order.note.value_or(QString());
  form_.lines = draftLines(order.items);
  loaded_ = true;
  leave_.load(Json{{kEditorFormField.toStdString(), editorSnapshot(form_)}}, FormDraft::Load::always);
  emit changed();
}

void PurchaseEditorModel::applyDefaults(const std::vector<api::SupplierDto>& suppliers,
                                        const std::vector<api::LocationDto>& locations,
                                        const std::optional<QString>& counterDefault) {
  // Before the draft is in, defaults would fill fields it is about to set; while frozen, the form
  // must keep matching what was sent. It may be called each time a list arrives, since only unset
  // fields are filled and nothing is emitted when none was.
  if (!loaded_ || frozen()) return;
  bool moved = false;
  if (!form_.locationId) {
    form_.locationId = defaultLocationId(locations, counterDefault);
    moved = moved || form_.locationId.has_value();
  }
  if (!form_.supplierId) {
    form_.supplierId = defaultSupplierId(suppliers);
    moved = moved || form_.supplierId.has_value();
  }
  if (!moved) return;
  settleDefaults();
  emit changed();
}

void PurchaseEditorModel::settleDefaults() {
  // A default is no edit of the person's: leaving an untouched form asks nothing.
  const bool untouched = !leave_.dirty();
  // dirty() has to be read before this line, as the default itself would otherwise count as a
  // change. If the person had already edited something, markSaved is skipped and the exit guard
  // still asks.
  leave_.set(kEditorFormField, editorSnapshot(form_));
  if (untouched) leave_.markSaved();
}

void PurchaseEditorModel::edited() {
  leave_.set(kEditorFormField, editorSnapshot(form_));
  emit changed();
}

// The pointer leads into form_.lines, so it holds only until a line is added or removed. An
// unknown key gives nullptr, which the setters treat as nothing to do.
EditorLine* PurchaseEditorModel::line(const QString& key) {
  for (EditorLine& l : form_.lines)
    if (l.key == key) return &l;
  return nullptr;
}

void PurchaseEditorModel::chooseSupplier(const QString& id) {
  if (frozen() || form_.supplierId == id) return;
  form_.supplierId = id;
  edited();
}

void PurchaseEditorModel::chooseLocation(const QString& id) {
  if (frozen() || form_.locationId == id) return;
  form_.locationId = id;
  edited();
}

void PurchaseEditorModel::setExpected(std::optional<QDate> day) {
  if (frozen() || form_.expected == day) return;
  form_.expected = day;
  edited();
}

void PurchaseEditorModel::setNote(const QString& note) {
  if (frozen() || form_.note == note) return;
  form_.note = note;
  edited();
}

void PurchaseEditorModel::setQuantity(const QString& key, const QString& typed) {
  EditorLine* l = line(key);
  // Compared after trimming, so typing a space around the same number is no edit and emits
  // nothing. The text is kept as typed even if it is no number; editorValid judges it later.
  if (frozen() || l == nullptr || l->quantity == typed.trimmed()) return;
  l->quantity = typed.trimmed();
  edited();
}

void PurchaseEditorModel::setCost(const QString& key, const QString& typed) {
  EditorLine* l = line(key);
  if (frozen() || l == nullptr || l->cost == typed.trimmed()) return;
  l->cost = typed.trimmed();
  edited();
}

void PurchaseEditorModel::removeLine(const QString& key) {
  if (frozen()) return;
  const auto gone =
      std::remove_if(form_.lines.begin(), form_.lines.end(), [&](const EditorLine& l) { return l.key == key; });
  if (gone == form_.lines.end()) return;
  form_.lines.erase(gone, form_.lines.end());
  edited();
}

void PurchaseEditorModel::choose(api::BarcodeRowDto row) {
  // Outdates a search still under way, so its late answer cannot fill the list again after a
  // choice.
  searches_.drop();
  results_.clear();
  emit searchCleared();
  // Compares variant ids rather than keys, because a line loaded from a draft has its item's id as
  // key.
  const bool present = std::any_of(form_.lines.begin(), form_.lines.end(),
                                   [&](const EditorLine& l) { return l.variantId == row.variantId; });
  if (!present && !frozen()) {
    form_.lines.push_back(searchedLine(row));
    edited();
    return;
  }
  // Nothing was added, but the results were cleared, so the view still has to be told.
  emit changed();
}

QCoro::Task<> PurchaseEditorModel::find(QString text) {
  // The model may be destroyed while a request is out. The guarded pointer then turns null, and it
  // is checked after each wait before a member is touched.
  QPointer<PurchaseEditorModel> self(this);
  const QString trimmed = text.trimmed();
  // Taken before the length check, so shortening the text to one character also outdates the
  // request already out; otherwise its answer would bring results back into an emptied list.
  const LatestOnly::Ticket ticket = searches_.next();
  if (trimmed.size() < 2) {
    results_.clear();
    emit changed();
    co_return;
  }
  api::AppShopBarcodesQuery query;
  query.q = trimmed;
  const std::shared_ptr<api::AppPosClient> client = deps_.client;
  std::optional<api::BarcodePageDto> page;
  try {
    page = co_await apiCall(client->appShopBarcodes(kEditorSearchPageSize, query));
  } catch (const ApiProblem&) {
    // A failed search leaves the results as they were and says nothing.
    if (self) ++searchesAnswered_;
    co_return;
  }
  if (!self) co_return;
  // Counted before the ticket is looked at, so an outdated answer counts too, as does a failed
  // search.
  ++searchesAnswered_;
  if (!ticket.current()) co_return;
  results_ = page->data;
  emit changed();
}

QCoro::Task<> PurchaseEditorModel::save(bool place) {
  QPointer<PurchaseEditorModel> self(this);
  // Refuses a second press while a save is running, because saving_ is set before the first wait.
  // A held creation may be sent again without checking the form.
  if (!savable()) co_return;
  saving_ = place ? EditorSaving::place : EditorSaving::draft;
  emit changed();
  const std::shared_ptr<api::AppPosClient> client = deps_.client;
  QString orderId;
  try {
    if (!draftId_) {
      // A retry after an unknown outcome sends what went out, under the same key.
      if (!held_) held_ = createPurchaseBody(form_, place);
      // Body and key are copied into the coroutine, so the request does not depend on members of a
      // model that may go away meanwhile.
      const api::CreatePurchaseOrderDto body = *held_;
      const QString key = createKey_;
      const api::PurchaseOrderDetailDto created = co_await apiCall(client->appShopCreatePurchase(body, key));
      if (!self) co_return;
      orderId = created.id;
      // On a retry the held body decides, not the button just pressed. If the first press placed
      // and its outcome was unknown, pressing save as draft sends the placing body again, and the
      // toast says placed.
      place = body.placeNow;
    } else {
      const QString id = *draftId_;
      const api::UpdatePurchaseOrderDto body = updatePurchaseBody(form_);
      (void)co_await apiCall(client->appShopUpdatePurchase(id, body));
      if (!self) co_return;
      // Placing a draft takes two calls, the changes first so that what is placed is what the form
      // shows. If the second fails, the changes are already stored and the next press sends both
      // again.
      if (place) {
        (void)co_await apiCall(client->appShopPlacePurchase(id));
        if (!self) co_return;
      }
      orderId = id;
    }
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    const WriteOutcome::Result result = writeResultOf(problem);
    if (!draftId_ && result == WriteOutcome::Result::recorded) {
      // The service holds the order of this key already: it was made by an earlier press.
      WriteOutcome outcome;
      outcome.result = result;
      outcome.problem = problem;
      // The id is taken from the problem and may be missing; the empty text then leads to the list
      // of purchases instead of the order.
      orderId = outcome.recordId().value_or(QString());
      place = held_ && held_->placeNow;
    } else {
      // Only a creation with an unknown outcome stays held, which keeps the form frozen and the
      // next press identical. After a definite refusal the form opens again and the next attempt
      // builds a fresh body under the same key.
      if (draftId_ || result != WriteOutcome::Result::unknown) held_.reset();
      saving_ = EditorSaving::none;
      deps_.feedback.problem(std::make_exception_ptr(problem));
      emit changed();
      co_return;
    }
  }
  // Reached by both ways of success, a fresh answer and an order recorded earlier. The held body
  // may be dropped only now, since the branch above still reads placeNow from it.
  held_.reset();
  saving_ = EditorSaving::none;
  // Has to come before the route opens, or the exit guard would still see unsaved changes when the
  // page is left.
  leave_.markSaved();
  const PosStrings strings = t(this);
  if (!orderId.isEmpty()) deps_.invalidator.invalidate(purchaseProvider(orderId));
  deps_.feedback.toast(strings(place ? "sf.po.placedToast" : "sf.po.draftToast"), ToastTone::good);
  emit changed();
  // Comes last, because opening the route may take this page and its model away. The function is
  // optional and is skipped when none was given.
  if (deps_.open) deps_.open(orderId.isEmpty() ? QStringLiteral("/shop/purchases") : Routes::purchase(orderId));
}

}  // namespace ivrelt

#include "moc_purchase_editor_model.cpp"
