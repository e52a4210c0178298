/*
 * Writes the result of a payment to JSON, reads it back, and makes changed copies of the till's
 * state. Reading is strict: a required text that is missing or of another type, or a kind outside
 * the four listed, ends in api::ModelReadError, while an optional text may be missing or null.
 * Writing and reading share toString(DoneKind), so the two spellings of a kind cannot drift apart.
 * copyWith works on a copy and passes each change through one of two small helpers, depending on
 * whether the field can be cleared.
 */
#include "features/till/model/till_state.h"

namespace ivrelt {

namespace {

// A change that is neither null nor a value takes neither branch, so the field keeps what it had.
template <class T>
void applyTristate(std::optional<T>& field, const api::Tristate<T>& change) {
  if (change.isNull()) {
    field.reset();
  } else if (change.hasValue()) {
    field = change.value();
  }
}

template <class T>
void applyPlain(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

// An absent text is written as null, which doneOptionalAt reads back as absent.
Json doneText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

[[noreturn]] void unreadable(const char* key, const char* cause, const Json& json) {
  throw api::ModelReadError(QStringLiteral("DoneInfo"), QString::fromLatin1(key), QString::fromLatin1(cause), json);
}

QString doneTextAt(const Json& json, const char* key) {
  const auto it = json.find(key);
  // The end test must come first, because the iterator may not be dereferenced when the key is
  // missing.
  if (it == json.end() || !it->is_string()) unreadable(key, "missing or not text", json);
  return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> doneOptionalAt(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) unreadable(key, "not text", json);
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QString toString(TillPanel panel) {
  switch (panel) {
    case TillPanel::bill:
      return QStringLiteral("TillPanel.bill");
    case TillPanel::pay:
      return QStringLiteral("TillPanel.pay");
    case TillPanel::done:
      return QStringLiteral("TillPanel.done");
  }
  return {};
}

QString toString(DoneKind kind) {
  switch (kind) {
    case DoneKind::sale:
      return QStringLiteral("sale");
    case DoneKind::added:
      return QStringLiteral("added");
    case DoneKind::exchange:
      return QStringLiteral("exchange");
    case DoneKind::queued:
      return QStringLiteral("queued");
  }
  return {};
}

Json DoneInfo::toJson() const {
  Json j = Json::object();
  j["kind"] = toString(kind).toStdString();
  j["orderId"] = doneText(orderId);
  j["orderNumber"] = doneText(orderNumber);
  j["total"] = total.toStdString();
  j["change"] = change.toStdString();
  j["due"] = due.toStdString();
  j["dueBalance"] = doneText(dueBalance);
  j["refund"] = refund.toStdString();
  j["localNumber"] = doneText(localNumber);
  return j;
}

DoneInfo DoneInfo::fromJson(const Json& json) {
  if (!json.is_object()) unreadable("", "not an object", json);
  DoneInfo out;
  const QString kind = doneTextAt(json, "kind");
  bool known = false;
  // Matches against the written names, so a new DoneKind must be added to this list too or its
  // saved results are refused.
  for (DoneKind k : {DoneKind::sale, DoneKind::added, DoneKind::exchange, DoneKind::queued}) {
    if (toString(k) == kind) {
      out.kind = k;
      known = true;
    }
  }
  if (!known) unreadable("kind", "unknown kind", json);
  out.orderId = doneOptionalAt(json, "orderId");
  out.orderNumber = doneOptionalAt(json, "orderNumber");
  out.total = doneTextAt(json, "total");
  out.change = doneTextAt(json, "change");
  out.due = doneTextAt(json, "due");
  out.dueBalance = doneOptionalAt(json, "dueBalance");
  // Unlike the other three amounts, a missing or null refund is accepted and becomes "0", the same
  // as the field's default.
  out.refund = doneOptionalAt(json, "refund").value_or(QStringLiteral("0"));
  out.localNumber = doneOptionalAt(json, "localNumber");
  return out;
}

// With only c.panel set to pay, the copy differs in its panel alone. Changes has no entry for
// tenantId, so that always carries over.
TillState TillState::copyWith(const Changes& c) const {
  TillState next = *this;
  applyTristate(next.registerId, c.registerId);
  applyPlain(next.cart, c.cart);
  applyPlain(next.parked, c.parked);
  applyPlain(next.favourites, c.favourites);
  applyPlain(next.panel, c.panel);
  applyTristate(next.exchange, c.exchange);
  applyTristate(next.addTo, c.addTo);
  applyTristate(next.done, c.done);
  applyPlain(next.online, c.online);
  applyTristate(next.catalogue, c.catalogue);
  applyPlain(next.restored, c.restored);
  applyPlain(next.listView, c.listView);
  applyTristate(next.payKey, c.payKey);
  return next;
}

}  // namespace ivrelt
