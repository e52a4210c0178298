/*
 * Keeps, for each form field, the loaded value beside the edited one and works out from the pair
 * what has changed and what to send. Fields are declared first, since an edit to an unknown key
 * throws. Dirtiness and changes() both rest on differs, which compares the two values after the
 * field's Send, while load, discard and markSaved bring the pair together again. Edits and resets
 * end in the changed signal, from which a screen can refresh.
 */
#include "core/form/form_draft.h"

#include <stdexcept>

namespace ivrelt {

namespace {

Json jsonText(const QString& text) { return Json(text.toStdString()); }

}  // namespace

Json FormDraft::trimmedOrNull(const Json& value) {
  if (!value.is_string()) return value;
  const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  return text.isEmpty() ? Json(nullptr) : jsonText(text);
}

Json FormDraft::trimmed(const Json& value) {
  if (!value.is_string()) return value;
  return jsonText(QString::fromStdString(value.get<std::string>()).trimmed());
}

FormDraft::FormDraft(QObject* parent) : QObject(parent) {}

void FormDraft::addField(const QString& key, Json loaded, Send send) {
  if (hasField(key)) throw std::logic_error("form field declared twice: " + key.toStdString());
  Field f;
  f.key = key;
  f.current = loaded;
  f.loaded = std::move(loaded);
  f.send = std::move(send);
  fields_.push_back(std::move(f));
}

bool FormDraft::hasField(const QString& key) const {
  for (const Field& f : fields_)
    if (f.key == key) return true;
  return false;
}

QStringList FormDraft::keys() const {
  QStringList keys;
  for (const Field& f : fields_) keys.append(f.key);
  return keys;
}

const FormDraft::Field& FormDraft::field(const QString& key) const {
  for (const Field& f : fields_)
    if (f.key == key) return f;
  throw std::out_of_range("no form field " + key.toStdString());
}

FormDraft::Field& FormDraft::field(const QString& key) {
  return const_cast<Field&>(static_cast<const FormDraft*>(this)->field(key));
}

const Json& FormDraft::value(const QString& key) const { return field(key).current; }

const Json& FormDraft::loaded(const QString& key) const { return field(key).loaded; }

QString FormDraft::text(const QString& key) const {
  const Json& v = value(key);
  // A number or JSON null reads as an empty text here, so use value() where the difference
  // matters.
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

bool FormDraft::flag(const QString& key) const {
  const Json& v = value(key);
  return v.is_boolean() && v.get<bool>();
}

void FormDraft::set(const QString& key, Json value) {
  Field& f = field(key);
  // Stopping here also ends the loop in which an input answers changed() by writing the same value
  // back.
  if (f.current == value) return;
  f.current = std::move(value);
  f.touched = true;
  emit changed();
}

void FormDraft::setText(const QString& key, const QString& text) { set(key, jsonText(text)); }

void FormDraft::setFlag(const QString& key, bool on) { set(key, Json(on)); }

bool FormDraft::dirty(const QString& key) const { return differs(field(key)); }

// By what would be sent: a blank typed into an empty field, or a trailing space, changes nothing.
bool FormDraft::differs(const Field& f) { return f.current != f.loaded && sent(f) != sentLoaded(f); }

// Gives the loaded value the same treatment as the edited one: with trimmedOrNull, a loaded null
// and a typed blank both become null, so differs finds no change.
Json FormDraft::sentLoaded(const Field& f) { return f.send ? f.send(f.loaded) : f.loaded; }

bool FormDraft::dirty() const { return dirtyCount() > 0; }

int FormDraft::dirtyCount() const {
  int count = 0;
  for (const Field& f : fields_)
    if (differs(f)) ++count;
  return count;
}

bool FormDraft::touched(const QString& key) const { return revealed_ || field(key).touched; }

void FormDraft::revealProblems() {
  if (revealed_) return;
  revealed_ = true;
  emit changed();
}

bool FormDraft::load(const Json& record, Load mode) {
  if (mode == Load::unlessDirty && dirty()) return false;
  for (Field& f : fields_) {
    const std::string key = f.key.toStdString();
    // A key the record lacks keeps its edit and its touched mark, so the draft can still be dirty
    // afterwards. A record that is no object changes no field, yet the steps after the loop still
    // run and true is returned.
    if (!record.is_object() || !record.contains(key)) continue;
    f.loaded = record.at(key);
    f.current = f.loaded;
    f.touched = false;
  }
  revealed_ = false;
  // Sent once after the loop, so a listener does not read a half-loaded draft.
  emit changed();
  return true;
}

void FormDraft::discard() {
  for (Field& f : fields_) {
    f.current = f.loaded;
    f.touched = false;
  }
  revealed_ = false;
  emit changed();
}

void FormDraft::markSaved() {
  // The touched marks and revealed_ stay as they were, unlike in load and discard.
  for (Field& f : fields_) f.loaded = f.current;
  emit changed();
}

Json FormDraft::sent(const Field& f) { return f.send ? f.send(f.current) : f.current; }

Json FormDraft::changes() const {
  Json body = Json::object();
  for (const Field& f : fields_)
    if (differs(f)) body[f.key.toStdString()] = sent(f);
  return body;
}

Json FormDraft::body() const {
  Json body = Json::object();
  for (const Field& f : fields_) body[f.key.toStdString()] = sent(f);
  return body;
}

void FormDraft::setEditable(bool editable) {
  if (editable_ == editable) return;
  editable_ = editable;
  emit changed();
}

// The plain draft holds no checks; Draft overrides this to run its own, and showsProblem relies on
// the answer.
bool FormDraft::hasProblem(const QString&) const { return false; }

}  // namespace ivrelt

#include "moc_form_draft.cpp"
