/*
 * Converts the storefront's branding between the service's JSON and the rows and texts being
 * edited, and works out what a save has to send. Stored links become rows through socialRowsFrom;
 * on the way back socialLink expands each typed text, and both the check and the payload use that
 * expanded form. Images and texts are compared with their loaded values, so unchanged ones stay
 * out of the change sets. The order, labels and link prefixes of the known networks all come from
 * the one table kNetworks.
 */
#include "features/settings/model/branding_model.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/format/contact.h"
#include "core/settings/settings_values.h"

namespace ivrelt::settings {

namespace {

struct Network {
  const char* key;
  const char* label;
  const char* prefix;
};

// The networks' public web hosts; WhatsApp's is its click-to-chat address.
constexpr Network kNetworks[] = {
    {"facebook", "Facebook", "https://www.facebook.com/"},
    {"x", "X", "https://x.com/"},
    {"instagram", "Instagram", "https://www.instagram.com/"},
    {"youtube", "YouTube", "https://www.youtube.com/@"},
    {"tiktok", "TikTok", "https://www.tiktok.com/@"},
    {"linkedin", "LinkedIn", "https://www.linkedin.com/company/"},
    {"whatsapp", "WhatsApp", "https://wa.me/"},
    {"telegram", "Telegram", "https://t.me/"},
};

// The match is exact, case included, and the pointer refers to the static table, so it stays
// valid. Null means a network the table lacks.
const Network* networkOf(const QString& key) {
  for (const Network& n : kNetworks)
    if (key == QLatin1String(n.key)) return &n;
  return nullptr;
}

QString socialText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // A value of another type is kept as its JSON text, so the number 5 shows as "5".
  return QString::fromStdString(value.dump());
}

}  // namespace

QString slotName(ImageSlot slot) {
  switch (slot) {
    case ImageSlot::logo:
      return QStringLiteral("logo");
    case ImageSlot::favicon:
      return QStringLiteral("favicon");
    case ImageSlot::cover:
      return QStringLiteral("cover");
    case ImageSlot::share:
      return QStringLiteral("share");
  }
  return {};
}

bool slotKeepsPng(ImageSlot slot) { return slot == ImageSlot::logo || slot == ImageSlot::favicon; }
bool slotRemovable(ImageSlot slot) { return slot != ImageSlot::share; }

const QStringList& socialNetworks() {
  static const QStringList keys = [] {
    QStringList out;
    for (const Network& n : kNetworks) out << QString::fromLatin1(n.key);
    return out;
  }();
  return keys;
}

QString socialNetworkLabel(const QString& network) {
  const Network* n = networkOf(network);
  return n ? QString::fromLatin1(n->label) : network;
}

// Two passes: the table's order first, then the keys that networkOf does not know, so no key gives
// two rows. Anything but an object gives no rows.
std::vector<SocialRow> socialRowsFrom(const Json& value) {
  std::vector<SocialRow> rows;
  if (!value.is_object()) return rows;
  const Json links = asJsonMap(value);
  const auto add = [&](const std::string& key, const Json& link) {
    const QString text = socialText(link);
    if (text.trimmed().isEmpty()) return;
    rows.push_back({QString::fromStdString(key), text});
  };
  for (const Network& n : kNetworks) {
    const auto it = links.find(n.key);
    if (it != links.end()) add(n.key, *it);
  }
  for (const auto& [key, link] : links.items())
    if (!networkOf(QString::fromStdString(key))) add(key, link);
  return rows;
}

// The order of the tests matters: a full address is kept before the network is looked at, so it is
// never put behind a prefix.
QString socialLink(const QString& network, const QString& text) {
  static const QRegularExpression web(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  if (web.match(t).hasMatch()) return t;
  if (t.startsWith(u"www.")) return QStringLiteral("https://") + t;
  const Network* n = networkOf(network);
  if (!n) return t;
  if (network == u"whatsapp") {
    const QString phone = normalizePhone(t);
    // A text that is no valid phone number comes back as typed; lacking a web scheme, it is then
    // reported by socialProblems.
    if (!e164().match(phone).hasMatch()) return t;
    // mid(1) drops the leading plus: +8801700000000 is appended as 8801700000000.
    return QString::fromLatin1(n->prefix) + phone.mid(1);
  }
  return normalizeSocial(t, QString::fromLatin1(n->prefix));
}

bool isHttpUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  // The host needs a dot, so a bare name such as localhost is refused although it parses as a URL.
  return (scheme == u"https" || scheme == u"http") && url.host().contains(QLatin1Char('.'));
}

std::set<SocialProblem> socialProblems(const SocialRow& row) {
  std::set<SocialProblem> out;
  // A blank link is no problem even without a network, since socialLinksPayload leaves such a row
  // out.
  if (row.link.trimmed().isEmpty()) return out;
  if (row.network.trimmed().isEmpty()) out.insert(SocialProblem::network);
  if (!isHttpUrl(socialLink(row.network, row.link))) out.insert(SocialProblem::url);
  return out;
}

Json socialLinksPayload(const std::vector<SocialRow>& rows) {
  Json out = Json::object();
  for (const SocialRow& row : rows) {
    const QString network = row.network.trimmed().toLower();
    if (network.isEmpty() || row.link.trimmed().isEmpty()) continue;
    out[network.toStdString()] = socialLink(network, row.link).toStdString();
  }
  return out;
}

bool sameSocialLinks(const Json& a, const Json& b) {
  // With equal sizes, finding each key of one side in the other is enough. Two nulls count as
  // different, so brandingChanges needs an object as the loaded payload, or it sends the links
  // every time.
  if (!a.is_object() || !b.is_object() || a.size() != b.size()) return false;
  for (const auto& [key, link] : a.items()) {
    const auto it = b.find(key);
    if (it == b.end() || *it != link) return false;
  }
  return true;
}

Json brandingChanges(const BrandingImages& images, const std::vector<SocialRow>& rows, const Json& loadedPayload) {
  Json out = Json::object();
  // The sharing image is not here because it travels with the search-engine write, in seoChanges.
  const std::pair<ImageSlot, const char*> keys[] = {
      {ImageSlot::logo, "logoMediaId"}, {ImageSlot::favicon, "faviconMediaId"}, {ImageSlot::cover, "coverMediaId"}};
  for (const auto& [slot, key] : keys) {
    if (!images.changed(slot)) continue;
    const std::optional<QString>& id = images.currentId(slot);
    // An explicit null removes the image; a missing key means it did not change.
    out[key] = id ? Json(id->toStdString()) : Json(nullptr);
  }
  const Json payload = socialLinksPayload(rows);
  if (!sameSocialLinks(payload, loadedPayload)) out["socialLinks"] = payload;
  return out;
}

// An unset field is left out, while a cleared text is set and goes out as "".
Json SeoChange::toJson() const {
  Json out = Json::object();
  if (title) out["title"] = title->toStdString();
  if (description) out["description"] = description->toStdString();
  if (ogImageMediaId) out["ogImageMediaId"] = ogImageMediaId->toStdString();
  return out;
}

SeoChange seoChanges(const QString& loadedTitle, const QString& loadedDescription, const QString& title,
                     const QString& description, const BrandingImages& images) {
  SeoChange change;
  if (title.trimmed() != loadedTitle.trimmed()) change.title = title.trimmed();
  if (description.trimmed() != loadedDescription.trimmed()) change.description = description.trimmed();
  const std::optional<QString>& share = images.currentId(ImageSlot::share);
  // Without a current sharing image nothing is sent, so a removal cannot be expressed here.
  if (share && images.changed(ImageSlot::share)) change.ogImageMediaId = *share;
  return change;
}

// Counts top-level keys: a new logo, edited links and a new title make 2 + 1 = 3.
int brandingChangeCount(const Json& branding, const SeoChange& seo) { return int(branding.size()) + seo.count(); }

bool brandingSavable(const QString& title, const QString& description, const std::vector<SocialRow>& rows,
                     bool uploading) {
  if (uploading) return false;
  // Lengths are taken after trimming, as seoChanges sends the texts, and in UTF-16 units: a title
  // of 60 passes, 61 does not, and an emoji outside the basic plane takes two.
  if (title.trimmed().size() > kSeoTitleMax || description.trimmed().size() > kSeoDescriptionMax) return false;
  for (const SocialRow& row : rows)
    if (!socialProblems(row).empty()) return false;
  return true;
}

}  // namespace ivrelt::settings
