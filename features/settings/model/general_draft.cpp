/*
 * Turns the stored shop details into an editable draft, finds its problems and builds the JSON of
 * what changed, then derives how the shop's status and sales channel are presented. Optional
 * values become empty texts on loading, and cleared texts become null again on saving. Checks and
 * comparisons use the trimmed text, and phone numbers their normalized form, which is also the
 * form sent. The address is the exception to field-by-field saving: one edited line sends all its
 * filled lines.
 */
#include "features/settings/model/general_draft.h"

#include <QRegularExpression>

#include "core/api/generated/models/store.h"
#include "core/format/contact.h"
#include "core/settings/settings_values.h"

namespace ivrelt::settings {

namespace {

Json textOrNull(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return nullptr;
  return t.toStdString();
}

// The blank test follows normalizing, so a text that normalizes to nothing is sent as null too.
Json phoneOrNull(const QString& text) {
  const QString n = normalizePhone(text.trimmed());
  if (n.isEmpty()) return nullptr;
  return n.toStdString();
}

QString addressText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

}  // namespace

// This list drives loading, comparing and writing the address; a key not listed here is neither
// read into the draft nor sent back.
const QStringList& addressKeys() {
  static const QStringList keys{QStringLiteral("line1"),      QStringLiteral("line2"),    QStringLiteral("area"),
                                QStringLiteral("city"),       QStringLiteral("district"), QStringLiteral("division"),
                                QStringLiteral("postalCode"), QStringLiteral("country")};
  return keys;
}

QString toString(GeneralProblem problem) {
  switch (problem) {
    case GeneralProblem::name:
      return QStringLiteral("GeneralProblem.name");
    case GeneralProblem::email:
      return QStringLiteral("GeneralProblem.email");
    case GeneralProblem::phone:
      return QStringLiteral("GeneralProblem.phone");
    case GeneralProblem::whatsapp:
      return QStringLiteral("GeneralProblem.whatsapp");
    case GeneralProblem::country:
      return QStringLiteral("GeneralProblem.country");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

GeneralDraft GeneralDraft::fromStore(const api::StoreDto& store) {
  GeneralDraft d;
  d.name = store.name;
  d.tagline = store.tagline.value_or(QString());
  d.description = store.description.value_or(QString());
  d.email = store.contactEmail.value_or(QString());
  d.phone = store.contactPhone.value_or(QString());
  d.whatsapp = store.whatsapp.value_or(QString());
  d.closedMessage = store.closedMessage.value_or(QString());
  const Json stored = asJsonMap(store.address ? store.address->json() : Json());
  for (const QString& key : addressKeys()) {
    const auto it = stored.find(key.toStdString());
    // Inserts every key, even without a stored line, so a loaded draft has all eight entries.
    d.address.insert(key, it == stored.end() ? QString() : addressText(*it));
  }
  return d;
}

bool isValidEmail(const QString& text) {
  // Asks for a single @ with text before it and a dot inside the part after it, without spaces. It
  // checks the shape only, and blank passes because the email is optional.
  static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  const QString t = text.trimmed();
  return t.isEmpty() || pattern.match(t).hasMatch();
}

bool isValidPhone(const QString& text) {
  const QString t = text.trimmed();
  // Tests the normalized number, so spacing that normalizePhone removes does not matter; blank is
  // allowed.
  return t.isEmpty() || e164().match(normalizePhone(t)).hasMatch();
}

std::set<GeneralProblem> generalProblems(const GeneralDraft& d) {
  static const QRegularExpression country(QStringLiteral("^[A-Za-z]{2}$"));
  std::set<GeneralProblem> out;
  const qsizetype name = d.name.trimmed().size();
  // The name is required: blank has size 0 and fails the lower bound, while kNameMax itself is
  // still allowed.
  if (name < 2 || name > kNameMax) out.insert(GeneralProblem::name);
  if (!isValidEmail(d.email)) out.insert(GeneralProblem::email);
  if (!isValidPhone(d.phone)) out.insert(GeneralProblem::phone);
  if (!isValidPhone(d.whatsapp)) out.insert(GeneralProblem::whatsapp);
  const QString c = d.line(QStringLiteral("country")).trimmed();
  // Either case passes, since generalChanges writes the country in capitals: "bd" is accepted and
  // sent as "BD".
  if (!c.isEmpty() && !country.match(c).hasMatch()) out.insert(GeneralProblem::country);
  return out;
}

// The loaded draft goes first and the edited one second: differences count in either direction,
// but the values sent are those of b.
Json generalChanges(const GeneralDraft& a, const GeneralDraft& b) {
  Json out = Json::object();
  if (a.name.trimmed() != b.name.trimmed()) out["name"] = b.name.trimmed().toStdString();
  if (a.tagline.trimmed() != b.tagline.trimmed()) out["tagline"] = textOrNull(b.tagline);
  if (a.description.trimmed() != b.description.trimmed()) out["description"] = textOrNull(b.description);
  if (a.email.trimmed() != b.email.trimmed()) out["contactEmail"] = textOrNull(b.email);
  // Comparing normalized numbers keeps a mere change of spacing from counting as an edit.
  if (normalizePhone(a.phone.trimmed()) != normalizePhone(b.phone.trimmed()))
    out["contactPhone"] = phoneOrNull(b.phone);
  if (normalizePhone(a.whatsapp.trimmed()) != normalizePhone(b.whatsapp.trimmed()))
    out["whatsapp"] = phoneOrNull(b.whatsapp);
  if (a.closedMessage.trimmed() != b.closedMessage.trimmed()) out["closedMessage"] = textOrNull(b.closedMessage);
  bool addressChanged = false;
  for (const QString& key : addressKeys())
    if (a.line(key).trimmed() != b.line(key).trimmed()) addressChanged = true;
  if (addressChanged) {
    Json address = Json::object();
    for (const QString& key : addressKeys()) {
      QString t = b.line(key).trimmed();
      // Blank lines are left out instead of sent as null; clearing the whole address therefore
      // sends an empty object.
      if (t.isEmpty()) continue;
      if (key == u"country") t = t.toUpper();
      address[key.toStdString()] = t.toStdString();
    }
    out["address"] = std::move(address);
  }
  return out;
}

StatusView statusView(const QString& status, bool canEdit) {
  static const QStringList known{QStringLiteral("ACTIVE"), QStringLiteral("CLOSED"), QStringLiteral("SUSPENDED"),
                                 QStringLiteral("PENDING_REVIEW"), QStringLiteral("DRAFT")};
  StatusView v;
  v.knownStatus = known.contains(status);
  // An unknown status is shown as its raw text, as there is no message key for it.
  v.badgeKey = v.knownStatus ? QStringLiteral("desk.settings.status.") + status : status;
  if (status == u"ACTIVE")
    v.tone = Tone::good;
  else if (status == u"CLOSED")
    v.tone = Tone::bad;
  else if (status == u"SUSPENDED")
    v.tone = Tone::warn;
  else if (status == u"PENDING_REVIEW")
    v.tone = Tone::info;
  v.active = status == u"ACTIVE";
  // A suspended shop cannot be switched here, even by someone with the right to edit.
  v.canChange = canEdit && status != u"SUSPENDED";
  // Only ACTIVE leads to CLOSED; any other status, DRAFT or an unknown one included, leads to
  // ACTIVE.
  v.target = v.active ? QStringLiteral("CLOSED") : QStringLiteral("ACTIVE");
  return v;
}

const QStringList& salesChannels() {
  static const QStringList channels{QStringLiteral("ONLINE"), QStringLiteral("SHOP"), QStringLiteral("BOTH")};
  return channels;
}

// Only ONLINE has its own message; SHOP, BOTH and any unknown channel share the other.
QString channelSavedKey(const QString& channel) {
  return channel == u"ONLINE" ? QStringLiteral("desk.settings.channel.saved")
                              : QStringLiteral("desk.settings.channel.savedShop");
}

}  // namespace ivrelt::settings
