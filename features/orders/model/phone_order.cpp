/*
 * Holds the state of one order while it is typed in, quoted and placed. Edits of the form or the
 * lines run through syncLeave, which mirrors what leaving would lose, and followQuote, which
 * starts a delayed quote when its inputs differ from the last ones. Answers arrive in coroutines
 * that hold the model by QPointer and check it after each wait, because the screen may close
 * meanwhile. place() turns the form into a request body, sends it under key_, and on success sets
 * placed_, which ends both the exit question and further placements. The free functions above the
 * class hold the rules that need no model.
 */
#include "features/orders/model/phone_order.h"

#include <QRegularExpression>
#include <QStringList>

#include <exception>
#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/money/money.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/home/public/home_data.h"
#include "features/orders/model/orders_list.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

const QRegularExpression& emailPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
  return pattern;
}

std::optional<QString> phoneTrimmedOrNone(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

std::vector<api::ManualOrderLineDto> orderLinesOf(const std::vector<OrderLine>& lines) {
  std::vector<api::ManualOrderLineDto> out;
  for (const OrderLine& line : lines) {
    api::ManualOrderLineDto dto;
    dto.variantId = line.pick.variantId;
    dto.quantity = static_cast<int>(line.quantity);
    out.push_back(std::move(dto));
  }
  return out;
}

api::FraudCheckDto phoneCheckBody(const QString& phone) {
  api::FraudCheckDto body;
  body.phone = phone;
  return body;
}

ConfirmRequest leaveQuestion(const PosStrings& s) {
  ConfirmRequest request;
  request.confirmLabel = s("m.discard");
  request.title = s("m.unsavedChanges");
  request.body = s("desk.orders.leaveBody");
  request.danger = true;
  return request;
}

// The body is turned into bytes here, once, so a repeated attempt can send the same bytes. The
// thread id goes through pathSegment because it becomes part of the path.
KeyedRequest placementRequest(const std::optional<QString>& threadId, const Json& body) {
  const QString path =
      threadId ? QStringLiteral("/api/v1/app/threads/") + api::detail::pathSegment(*threadId) + QStringLiteral("/order")
               : QStringLiteral("/api/v1/app/orders");
  return KeyedRequest{"POST", path, writeBody(body)};
}

// Any failure to read the record becomes none, so the same function serves as the readability test
// in placementWrite and as the decoder in place().
std::optional<api::ManualOrderResultDto> placedOf(const Json& record) {
  try {
    return api::ManualOrderResultDto::fromJson(record);
  } catch (...) {
    return std::nullopt;
  }
}

// A placement found already recorded: the order its key made, read as a placement's answer.
QCoro::Task<Json> placedOrder(std::shared_ptr<api::AppClient> client, QString orderId) {
  const api::AppOrderDetailDto order = co_await apiCall(client->appOrdersDetail(orderId));
  // Only these two members are written, the ones place() uses afterwards: the number for the toast
  // and the id for the address to open.
  co_return Json{{"orderId", order.id.toStdString()}, {"orderNumber", order.orderNumber.toStdString()}};
}

KeyedWrite placementWrite(std::shared_ptr<api::AppClient> client) {
  KeyedWrite write;
  write.send = keyedSender(client->httpClient());
  write.readable = [](const Json& answer) { return placedOf(answer).has_value(); };
  // This lambda is no coroutine itself: it throws directly when there is no id, and otherwise
  // hands back the task of placedOrder. That task has its own copies of the client and the id, so
  // it does not depend on the lambda's captures staying alive.
  write.fetch = [client](std::optional<QString> id) -> QCoro::Task<Json> {
    if (!id) throw ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
    return placedOrder(client, *id);
  };
  return write;
}

}  // namespace

void addPhoneOrderFields(Draft<PhoneOrderProblem>& draft, const QString& initialName) {
  using P = PhoneOrderProblem;
  draft.addField(phone_field::phone, "");
  draft.addField(phone_field::name, initialName.toStdString());
  draft.addField(phone_field::address, "");
  draft.addField(phone_field::area, "");
  draft.addField(phone_field::city, "");
  draft.addField(phone_field::email, "");
  draft.addField(phone_field::coupon, "");
  draft.addField(phone_field::note, "");
  // The phone has no separate check for being filled in; isBdMobile alone decides, on the text as
  // typed. The city, area, coupon and note have no check at all.
  draft.addCheck(phone_field::phone, [](const FormDraft& d) -> std::optional<P> {
    if (isBdMobile(d.text(phone_field::phone))) return std::nullopt;
    return P::phoneInvalid;
  });
  for (const char* required : {phone_field::name, phone_field::address}) {
    // The field name is captured by value, since the loop variable is gone by the time the check
    // runs. Trimming first makes a name of spaces count as missing.
    draft.addCheck(required, [required](const FormDraft& d) -> std::optional<P> {
      if (d.text(required).trimmed().isEmpty()) return P::required;
      return std::nullopt;
    });
  }
  draft.addCheck(phone_field::email, [](const FormDraft& d) -> std::optional<P> {
    const QString email = d.text(phone_field::email).trimmed();
    // A blank e-mail passes, because the field is optional; manualOrderBody then leaves it out by
    // the same trimming.
    if (email.isEmpty() || emailPattern().match(email).hasMatch()) return std::nullopt;
    return P::emailInvalid;
  });
}

// Only the first letter of a word is changed, so capitals typed inside a word stay. Each character
// is replaced by one character, so the length holds and a cursor position stays valid. In "rupa
// akter" the changes fall at index 0 and at index 5, after the space.
QString capitalisedWords(const QString& text) {
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (i == 0 || out[i - 1].isSpace()) out[i] = out[i].toUpper();
  }
  return out;
}

api::ShippingAddressDto shippingAddressOf(const FormDraft& draft, const std::optional<DeliveryZone>& zone) {
  api::ShippingAddressDto address;
  address.contactName = draft.text(phone_field::name).trimmed();
  address.phone = normalizePhone(draft.text(phone_field::phone));
  address.line1 = draft.text(phone_field::address).trimmed();
  address.area = phoneTrimmedOrNone(draft.text(phone_field::area));
  address.city = phoneTrimmedOrNone(draft.text(phone_field::city));
  address.deliveryArea = zone;
  return address;
}

api::CreateManualOrderDto manualOrderBody(const FormDraft& draft, const std::vector<OrderLine>& lines,
                                          const std::optional<DeliveryZone>& zone) {
  api::CreateManualOrderDto body;
  body.lines = orderLinesOf(lines);
  body.shippingAddress = shippingAddressOf(draft, zone);
  body.email = phoneTrimmedOrNone(draft.text(phone_field::email));
  body.customerNote = phoneTrimmedOrNone(draft.text(phone_field::note));
  // Coupon codes go out in capitals: " eid10 " is sent as "EID10", and a field of spaces sends no
  // code.
  if (std::optional<QString> coupon = phoneTrimmedOrNone(draft.text(phone_field::coupon)))
    body.couponCode = coupon->toUpper();
  return body;
}

api::ChatOrderDto chatOrderBody(const FormDraft& draft, const std::vector<OrderLine>& lines,
                                const std::optional<DeliveryZone>& zone) {
  // Built from the manual order's body so that trimming, blanks and the coupon follow one set of
  // rules for both kinds of order. A field added there must also be copied here to reach chat
  // orders.
  const api::CreateManualOrderDto manual = manualOrderBody(draft, lines, zone);
  api::ChatOrderDto body;
  body.lines = manual.lines;
  body.shippingAddress = manual.shippingAddress;
  body.email = manual.email;
  body.customerNote = manual.customerNote;
  body.couponCode = manual.couponCode;
  return body;
}

QString statedAmountText(const PosStrings& strings, const api::JsonNumber& amount, const QString& currency) {
  // An amount that cannot be parsed is shown as zero rather than stopping the text; others are
  // rounded to two decimals before formatting.
  const Decimal value = Decimal::parse(amount.toString()).value_or(Decimal()).round(2);
  const QString shown = formatMoney(value, currency, {.locale = QStringLiteral("en"), .wholeWhenRound = true});
  return strings("m.aiFillStated", {{QStringLiteral("amount"), shown}});
}

QString unresolvedItemText(const api::ExtractedOrderItemDto& item) {
  QString text = QStringLiteral("\u201C") + item.text + QStringLiteral("\u201D");
  const qint64 quantity = item.quantity.toInt64();
  // A quantity of 1 is not written, so one item without options is just its quoted text.
  if (quantity > 1) text += QStringLiteral(" \u00D7 ") + QString::number(quantity);
  if (!item.options.empty()) {
    QStringList options(item.options.begin(), item.options.end());
    text += QStringLiteral(" \u00B7 ") + options.join(QStringLiteral(", "));
  }
  return text;
}

QString candidateLabel(const api::OrderVariantPickDto& candidate) {
  // An empty variant name counts like a missing one, so the label falls back to the product's
  // name.
  if (candidate.variantName && !candidate.variantName->isEmpty()) return *candidate.variantName;
  return candidate.productName;
}

PhoneOrderModel::PhoneOrderModel(PhoneOrderDeps deps, std::optional<QString> threadId,
                                 std::optional<QString> initialName, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), threadId_(std::move(threadId)) {
  addPhoneOrderFields(draft_, initialName.value_or(QString()));
  // Held as typed: a blank phone or address still counts as work that leaving loses.
  leave_.addField(phone_field::phone, "");
  leave_.addField(phone_field::address, "");
  leave_.addField(QStringLiteral("lines"), 0);
  connect(&draft_, &FormDraft::changed, this, [this] { draftChanged(); });
  followQuote();
}

PhoneOrderModel::~PhoneOrderModel() {
  // The timer's callback captures the bare this, so a pause still running must not outlive the
  // model.
  if (quoteTimer_ != 0 && deps_.scheduler) deps_.scheduler->stop(quoteTimer_);
}

bool PhoneOrderModel::zoneMissing() const {
  // Needs a quote that asks for a zone; before the first answer, or with no lines, nothing is
  // reported as missing.
  return quote_ && quote_->deliveryAreaRequired && !zone_ && !lines_.empty();
}

void PhoneOrderModel::chooseZone(DeliveryZone zone) {
  if (zone_ == zone)
    zone_.reset();
  else
    zone_ = zone;
  followQuote();
  emit changed();
}

void PhoneOrderModel::searchSettled(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed == searchText_) return;
  searchText_ = trimmed;
  emit changed();
}

void PhoneOrderModel::searchSubmitted(const std::vector<api::AppVariantPickDto>* loaded) {
  if (loaded == nullptr) return;
  if (const std::optional<api::AppVariantPickDto> first = firstSellable(*loaded)) add(*first);
}

void PhoneOrderModel::add(const api::AppVariantPickDto& pick) {
  // When the lines refuse the pick, the search text stays as it is and no new quote is started.
  if (!lines_.add(pick)) return;
  searchText_.clear();
  emit searchReset();
  linesChanged();
}

void PhoneOrderModel::setQuantity(const api::AppVariantPickDto& pick, qint64 n) {
  lines_.setQuantity(pick, n);
  linesChanged();
}

void PhoneOrderModel::linesChanged() {
  syncLeave();
  followQuote();
  emit changed();
}

void PhoneOrderModel::draftChanged() {
  // apply() sets many fields in a row and does this follow-up once at its end; without the flag,
  // half-filled forms would start quotes and phone checks.
  if (applying_) return;
  const QString phone = draft_.text(phone_field::phone);
  // Compared with the last text seen, so typing in the address does not ask for the courier record
  // again. The old record is dropped before the new check, so it never stands beside another
  // number.
  if (phone != lastPhone_) {
    lastPhone_ = phone;
    phoneRecord_.reset();
    if (isBdMobile(phone)) runDetached(checkPhone(phone));
  }
  syncLeave();
  followQuote();
  emit changed();
}

void PhoneOrderModel::syncLeave() {
  // After placing, leave_ has been discarded; writing to it again would make a finished order look
  // like unsaved work.
  if (placed_) return;
  leave_.setText(phone_field::phone, draft_.text(phone_field::phone));
  leave_.setText(phone_field::address, draft_.text(phone_field::address));
  // The number of lines counts, not their quantities: going from 2 to 3 of one item leaves this
  // value unchanged.
  leave_.set(QStringLiteral("lines"), static_cast<int>(lines_.lines().size()));
}

void PhoneOrderModel::followQuote() {
  // The lines, zone, city and area are the quote's only inputs, so typing a name, note or coupon
  // does not ask again. The key is stored before the answer comes, so a failed quote is not
  // repeated until one of these inputs changes. It starts as none, so the constructor's call
  // always passes the comparison.
  const QString key = quoteKey(lines_.lines(), zone_, draft_.text(phone_field::city), draft_.text(phone_field::area));
  if (quoteKey_ == key) return;
  quoteKey_ = key;
  requote();
}

void PhoneOrderModel::requote() {
  // Each change restarts the pause: with changes at 0 and 300 ms, the first timer is stopped and
  // one request goes out at 700 ms.
  if (quoteTimer_ != 0) deps_.scheduler->stop(quoteTimer_);
  quoteTimer_ = 0;
  if (lines_.empty()) {
    // An answer still on its way belongs to lines that are gone.
    quotes_.drop();
    quote_.reset();
    // With no figures on show, none can be out of date.
    quoteCurrent_ = true;
    return;
  }
  quoteTimer_ = deps_.scheduler->start(kQuotePause, [this] {
    // Cleared first, so that a later requote or the destructor does not stop a timer that has
    // already fired. The body is built now, from the state at the end of the pause.
    quoteTimer_ = 0;
    const api::AppPhoneQuoteDto body =
        quoteBody(lines_.lines(), zone_, draft_.text(phone_field::city), draft_.text(phone_field::area));
    const QPointer<PhoneOrderModel> self(this);
    const LatestOnly::Ticket ticket = quotes_.next();
    runDetached(sendQuote(self, deps_.client(), body, ticket));
  });
}

// Static, with the model passed as a QPointer, so nothing reaches the model through this once it
// may have been destroyed during the wait.
QCoro::Task<> PhoneOrderModel::sendQuote(QPointer<PhoneOrderModel> self, std::shared_ptr<api::AppClient> client,
                                         api::AppPhoneQuoteDto body, LatestOnly::Ticket ticket) {
  std::optional<api::AppPhoneQuoteResultDto> answer;
  try {
    api::AppPhoneQuoteResultDto got = co_await apiCall(client->appOrdersPhoneQuote(body));
    answer = std::move(got);
  } catch (const ApiProblem&) {
    answer.reset();
  }
  // An older quote answering last would show the total of lines no longer on screen.
  if (!self || !ticket.current() || self->lines_.empty()) co_return;
  if (answer) {
    self->quote_ = std::move(answer);
    self->quoteCurrent_ = true;
  } else {
    // The last good figures stay, marked as not those of what is on screen.
    self->quoteCurrent_ = !self->quote_.has_value();
  }
  emit self->changed();
}

QCoro::Task<> PhoneOrderModel::checkPhone(QString text) {
  const QString phone = normalizePhone(text);
  // Checked again after normalizing, since callers pass the text as typed. A member without the
  // shipments permission sends no request and simply sees no record.
  if (!isBdMobile(phone)) co_return;
  const std::optional<ShopAccess> access = deps_.access ? deps_.access() : std::nullopt;
  if (!access || !access->can(QStringLiteral("shipments.read"))) co_return;
  QPointer<PhoneOrderModel> self(this);
  const std::shared_ptr<api::AppClient> client = deps_.client();
  std::optional<api::AppPhoneHistoryDto> record;
  try {
    api::AppPhoneHistoryDto got = co_await apiCall(client->appCouriersPhoneHistory(phoneCheckBody(phone)));
    record = std::move(got);
  } catch (const ApiProblem&) {
    // A failed lookup stays silent: the record is extra information and does not hold up the
    // order.
    co_return;
  }
  // The field may hold another number by now: that one's record is not this.
  if (!self || normalizePhone(self->draft_.text(phone_field::phone)) != phone) co_return;
  self->phoneRecord_ = std::move(record);
  emit self->changed();
}

// A missing or blank value leaves the field alone, so an extraction without an address does not
// wipe a typed one.
void PhoneOrderModel::put(const char* field, const std::optional<QString>& value) {
  if (!value) return;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return;
  draft_.setText(field, trimmed);
}

void PhoneOrderModel::apply(const api::ExtractedOrderDto& x) {
  applying_ = true;
  put(phone_field::name, x.contactName);
  // A number that could not be read properly is still put in the field, where the phone check can
  // mark it for correction. The fallback is used only when phone is absent, not when it is present
  // but blank; the city and district work the same way.
  put(phone_field::phone, x.phone ? x.phone : x.phoneUnreadable);
  put(phone_field::address, x.line1);
  put(phone_field::area, x.area);
  put(phone_field::city, x.city ? x.city : x.district);

  QStringList noteParts;
  if (std::optional<QString> note = phoneTrimmedOrNone(x.note.value_or(QString()))) noteParts.push_back(*note);
  if (x.altPhone && !x.altPhone->trimmed().isEmpty()) {
    noteParts.push_back(t(this)("m.aiFillOtherNumber", {{QStringLiteral("phone"), x.altPhone->trimmed()}}));
  }
  const QString added = noteParts.join(u'\n');
  if (!added.isEmpty()) {
    // Added below what is already typed: a typed "Call first" and an extracted "Gift wrap" give
    // two lines in that order.
    const QString typed = draft_.text(phone_field::note).trimmed();
    draft_.setText(phone_field::note, typed.isEmpty() ? added : typed + u'\n' + added);
  }

  // Any other value, or none, keeps the zone already chosen.
  if (x.deliveryArea == api::ExtractedDeliveryArea::insideDhaka) zone_ = DeliveryZone::insideDhaka;
  if (x.deliveryArea == api::ExtractedDeliveryArea::outsideDhaka) zone_ = DeliveryZone::outsideDhaka;

  std::vector<api::ExtractedOrderItemDto> unresolved;
  for (const api::ExtractedOrderItemDto& item : x.items) {
    const api::OrderVariantPickDto* match = nullptr;
    // An item becomes a line only when its variant is found among its own candidates, because the
    // pick is built from that candidate. A matched item whose id is not there goes to the
    // unresolved list with the rest. lines_ is not emptied first, so items already picked stay.
    if (item.status == api::ExtractedItemStatus::matched && item.variantId) {
      for (const api::OrderVariantPickDto& c : item.candidates)
        if (c.variantId == *item.variantId) match = &c;
    }
    if (match != nullptr)
      lines_.addQuantity(toPick(*match), item.quantity.toInt64());
    else
      unresolved.push_back(item);
  }
  unresolved_ = std::move(unresolved);
  statedAmount_ = x.statedAmount;
  filled_ = true;
  applying_ = false;

  // Shows at once which required fields the extraction left empty or wrong.
  draft_.revealProblems();
  const QString phone = draft_.text(phone_field::phone);
  if (phone != lastPhone_) {
    lastPhone_ = phone;
    phoneRecord_.reset();
  }
  // Runs even when the number is unchanged, unlike the check in draftChanged.
  if (isBdMobile(phone)) runDetached(checkPhone(phone));
  syncLeave();
  followQuote();
  emit changed();
}

void PhoneOrderModel::dropUnresolved(int index) {
  if (index < 0 || index >= static_cast<int>(unresolved_.size())) return;
  unresolved_.erase(unresolved_.begin() + index);
  emit changed();
}

void PhoneOrderModel::chooseCandidate(int index, api::OrderVariantPickDto candidate) {
  if (index < 0 || index >= static_cast<int>(unresolved_.size())) return;
  // Read before the erase, which removes the item holding the quantity.
  const qint64 quantity = unresolved_[static_cast<std::size_t>(index)].quantity.toInt64();
  unresolved_.erase(unresolved_.begin() + index);
  lines_.addQuantity(toPick(candidate), quantity);
  linesChanged();
}

bool PhoneOrderModel::mayCreate() const {
  const std::optional<ShopAccess> access = deps_.access ? deps_.access() : std::nullopt;
  return access && access->can(QStringLiteral("orders.create"));
}

QCoro::Task<> PhoneOrderModel::place() {
  // A second press, or Ctrl+Enter, while one placement is on its way sends nothing more.
  if (placing_ || placed_ || !mayCreate()) co_return;
  // Fetched before the wait, because t(this) needs the model and the model may be gone afterwards.
  const PosStrings strings = t(this);
  if (lines_.empty()) {
    deps_.feedback->toast(strings("m.noItemsYet"), ToastTone::bad);
    emit searchFocus();
    co_return;
  }
  draft_.revealProblems();
  if (!draft_.valid()) {
    emit changed();
    co_return;
  }
  // Without a quote nothing is known about a required zone, so the order is sent without this
  // check.
  if (quote_ && quote_->deliveryAreaRequired && !zone_) {
    deps_.feedback->toast(strings("m.pickDeliveryZone"), ToastTone::bad);
    co_return;
  }
  // While an earlier attempt's outcome is unknown the held bytes go again, whatever the form
  // shows now; the screen keeps it frozen meanwhile.
  const std::optional<QString> threadId = threadId_;
  const Json body = threadId ? chatOrderBody(draft_, lines_.lines(), zone_).toJson()
                             : manualOrderBody(draft_, lines_.lines(), zone_).toJson();
  const KeyedRequest request = key_.take(placementRequest(threadId, body));
  const QString key = key_.value();
  const KeyedWrite write = placementWrite(deps_.client());
  // Taken as local copies so that they can still be used after the wait, even if the model has
  // been destroyed.
  const std::shared_ptr<Invalidator> invalidator = deps_.invalidator;
  const std::shared_ptr<Feedback> feedback = deps_.feedback;
  QPointer<PhoneOrderModel> self(this);
  placing_ = true;
  emit changed();
  const KeyedAttempt attempt = co_await sendAttempt(write, request, key);
  // Done before the check of self: the order exists even if the screen was closed, and the lists
  // and the home page must show it.
  if (attempt.record) {
    invalidator->invalidate(ordersListProvider);
    invalidator->invalidate(orderCountsProvider);
    invalidator->invalidate(homeProvider);
  }
  if (!self) co_return;
  self->placing_ = false;
  // Settled before changed() is emitted, since frozen() reads key_ and the screen asks it when it
  // redraws.
  self->key_.settle(attempt.outcome);
  if (!attempt.record) {
    if (attempt.outcome.problem) feedback->problem(std::make_exception_ptr(*attempt.outcome.problem));
    emit self->changed();
    co_return;
  }
  // placed_ comes before the discard, so a sync set off by it returns early and does not fill
  // leave_ again.
  self->placed_ = true;
  self->leave_.discard();
  const std::optional<api::ManualOrderResultDto> result = placedOf(*attempt.record);
  if (result) {
    feedback->toast(strings("m.orderPlaced", {{QStringLiteral("number"), result->orderNumber}}), ToastTone::good);
  }
  emit self->changed();
  // A record without readable details still means the order was placed, so the orders list opens
  // instead of the order, without the toast. Nothing of the model is read after this call, which
  // moves away from the screen.
  self->deps_.open(result ? Routes::order(result->orderId) : QStringLiteral("/orders"));
}

QString PhoneOrderModel::leaveTarget() const {
  return threadId_ ? Routes::thread(*threadId_) : QStringLiteral("/orders");
}

bool PhoneOrderModel::leaveAsks() const { return !placed_ && leave_.dirty(); }

QCoro::Task<bool> PhoneOrderModel::askLeave() {
  // The local copy keeps the feedback object alive while its question is open, even if the model
  // goes first.
  const std::shared_ptr<Feedback> feedback = deps_.feedback;
  const bool yes = co_await feedback->confirm(leaveQuestion(t(this)));
  co_return yes;
}

QCoro::Task<> PhoneOrderModel::leave() {
  if (leaveAsks()) {
    QPointer<PhoneOrderModel> self(this);
    const bool yes = co_await askLeave();
    // If the model was destroyed while the question stood open, there is no screen left to leave.
    if (!yes || !self) co_return;
    // Asked once: the route's own guard finds nothing left to lose.
    self->leave_.discard();
  }
  deps_.open(leaveTarget());
}

}  // namespace ivrelt

#include "moc_phone_order.cpp"
