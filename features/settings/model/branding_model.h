#pragma once
// The storefront's branding as edited: the four image slots, the social profile rows and the
// search-engine title and description, with the two change sets a save sends in order (the
// branding write, then the search-engine write).
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>
#include <vector>

#include "core/api/json.h"

namespace ivrelt::settings {

inline constexpr int kSeoTitleMax = 60;
inline constexpr int kSeoDescriptionMax = 155;

// In the order they are shown.
enum class ImageSlot { logo, favicon, cover, share };
inline constexpr std::array<ImageSlot, 4> kImageSlots{ImageSlot::logo, ImageSlot::favicon, ImageSlot::cover,
                                                      ImageSlot::share};
// "logo", "favicon", "cover", "share": the label key is "desk.settings.branding." and the name,
// the hint key that and "Hint".
QString slotName(ImageSlot slot);
// A PNG logo or favicon keeps its transparency; the wide images go as JPEG.
bool slotKeepsPng(ImageSlot slot);
// The sharing image can be replaced, never removed.
bool slotRemovable(ImageSlot slot);

// One social profile: a network key (one of the eight, another kept as the service sent it, or
// empty) and the link as typed (a handle, a number or an address).
struct SocialRow {
  QString network;
  QString link;
  friend bool operator==(const SocialRow&, const SocialRow&) = default;
};
enum class SocialProblem { network, url };

// "facebook", "x", "instagram", "youtube", "tiktok", "linkedin", "whatsapp", "telegram"
const QStringList& socialNetworks();
// "Facebook", "X", ... (names, not translated).
QString socialNetworkLabel(const QString& network);

// The eight networks present first, in their order, then the other keys as they came; blank
// values give no row.
std::vector<SocialRow> socialRowsFrom(const Json& links);
// The full link a row stands for: addresses kept, "www." made https, a handle after the
// network's profile prefix, a phone number on WhatsApp as its chat link; else the text trimmed.
QString socialLink(const QString& network, const QString& text);
bool isHttpUrl(const QString& text);
// A row with a blank link has none.
std::set<SocialProblem> socialProblems(const SocialRow& row);
// Network (trimmed, lower case) to link, rows without network or link left out; a later row of
// the same network replaces an earlier one in its place.
Json socialLinksPayload(const std::vector<SocialRow>& rows);
// Same keys and links, in any order.
bool sameSocialLinks(const Json& a, const Json& b);

// The media ids of the four slots: as last loaded from the service, and as edited.
struct BrandingImages {
  std::array<std::optional<QString>, 4> saved;
  std::array<std::optional<QString>, 4> current;
  const std::optional<QString>& savedId(ImageSlot slot) const { return saved[std::size_t(slot)]; }
  const std::optional<QString>& currentId(ImageSlot slot) const { return current[std::size_t(slot)]; }
  void setBoth(ImageSlot slot, const std::optional<QString>& id) {
    saved[std::size_t(slot)] = id;
    current[std::size_t(slot)] = id;
  }
  void setCurrent(ImageSlot slot, const std::optional<QString>& id) { current[std::size_t(slot)] = id; }
  bool changed(ImageSlot slot) const { return savedId(slot) != currentId(slot); }
};

// The branding write: each changed image of the logo, favicon and cover (null when removed), then
// the whole social payload when it is not the same as the loaded one.
Json brandingChanges(const BrandingImages& images, const std::vector<SocialRow>& rows, const Json& loadedPayload);

// The search-engine write: only what differs, trimmed ("" for a cleared text). A sharing image
// counts only while one is chosen.
struct SeoChange {
  std::optional<QString> title;
  std::optional<QString> description;
  std::optional<QString> ogImageMediaId;
  int count() const { return int(title.has_value()) + int(description.has_value()) + int(ogImageMediaId.has_value()); }
  bool empty() const { return count() == 0; }
  Json toJson() const;
};
SeoChange seoChanges(const QString& loadedTitle, const QString& loadedDescription, const QString& title,
                     const QString& description, const BrandingImages& images);

// Keys of the branding write plus the fields of the search-engine write; any number of social
// edits counts once.
int brandingChangeCount(const Json& branding, const SeoChange& seo);
// Save is held back while a text is too long, a row has a problem or an upload runs.
bool brandingSavable(const QString& title, const QString& description, const std::vector<SocialRow>& rows,
                     bool uploading);

}  // namespace ivrelt::settings
