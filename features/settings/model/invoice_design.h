#pragma once
// The invoice design as one form: the texts its inputs start from, the rules of its accent
// colour, margins, brand logos and policy, which record the preview draws for each side, and
// the request body of a save with all its keys.
#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "core/api/generated/models/invoice_settings.h"
#include "core/api/json.h"

namespace ivrelt::settings {

// The form's text inputs, each bound to one field of the record.
enum class InvoiceField {
  tagline,
  email,
  website,
  fax,
  accent,
  footer,
  receiver,
  signatory,
  policyTitle,
  policy,
  thermal,
  top,
  bottom,
  left,
  right,
};
inline constexpr int kInvoiceFieldCount = 15;
using InvoiceTexts = std::array<QString, kInvoiceFieldCount>;

inline constexpr int kMaxBrandLogos = 12;
inline constexpr int kFooterPolicyLimit = 2500;
inline constexpr char kDefaultAccent[] = "#1f4e9c";
inline constexpr char kBlank[] = "[__]";
inline constexpr char kInvoiceSettingsPath[] = "/api/v1/app/invoice-settings";

// What a load puts into each input: the values, the policy as the editor's markup and the
// margins without their fraction.
InvoiceTexts invoiceFieldTexts(const api::InvoiceSettingsDto& record);

// The text without surrounding white space; none when nothing is left.
std::optional<QString> orNull(const QString& text);

// The save's body: all 27 keys in their order, a missing value as JSON null. A layout or
// placement this client does not list goes back as the service sent it.
Json invoiceBody(const api::InvoiceSettingsDto& form);
// The update model's reader takes the body: every value has its type.
bool invoiceBodyReads(const Json& body);

// "#" and six hexadecimal digits, either case, as an opaque colour; none for anything else.
std::optional<QColor> invoiceHex(const std::optional<QString>& text);
// The swatch: the record's colour, or the default dark blue.
QColor accentSwatch(const api::InvoiceSettingsDto& form);
// A typed accent that is not empty and not a colour.
bool accentInvalid(const QString& typed);
// The record after typing an accent: none stored for an empty text, the colour in lower case
// for a valid one; none (the record unchanged) for an invalid one.
std::optional<api::InvoiceSettingsDto> withAccent(const api::InvoiceSettingsDto& form, const QString& typed);

// Margins of a pre-printed pad: top and bottom up to 120 mm, left and right up to 60.
enum class MarginSide { top, bottom, left, right };
int marginMax(MarginSide side);
InvoiceField marginField(MarginSide side);
// The typed digits (Bengali ones folded) as a whole number clamped into the side's range; any
// other text, an empty one included, is 0.
int marginValue(const QString& typed, MarginSide side);
api::InvoiceSettingsDto withMargin(const api::InvoiceSettingsDto& form, MarginSide side, int mm);
// A margin as its input shows it: the whole millimetres.
QString marginText(const api::JsonNumber& mm);

// Brand logos: moved one place left, removed, or uploads added after the list as it is now
// (ids already there, or repeated among the uploads, count once; at most 12 kept).
std::vector<api::InvoiceImageDto> logosMovedLeft(const std::vector<api::InvoiceImageDto>& logos, int at);
std::vector<api::InvoiceImageDto> logosRemoved(const std::vector<api::InvoiceImageDto>& logos, int at);
std::vector<api::InvoiceImageDto> logosAdded(const std::vector<api::InvoiceImageDto>& logos,
                                             const std::vector<api::InvoiceImageDto>& uploaded);
// How many files one press of "add" may upload.
int logoUploadLimit(const std::vector<api::InvoiceImageDto>& logos);

// The store's logo as the watermark image; none when the store has no logo.
std::optional<api::InvoiceImageDto> logoWatermark(const api::InvoiceSettingsDto& form);
// A watermark image is set and it is not the store's logo.
bool watermarkIsOwnImage(const api::InvoiceSettingsDto& form);

// The policy is there to show on the back: its HTML is not blank.
bool hasPolicy(const api::InvoiceSettingsDto& form);
// The record the preview draws for a side: as edited when the policy sits at the foot of the
// front; else the back as one policy page after the sheets, the front without a policy.
api::InvoiceSettingsDto previewSettings(const api::InvoiceSettingsDto& form, bool back);
// The image URLs of the record, joined by "|": the store's logo, the watermark, the signature,
// then the brand logos.
QString invoiceImageKey(const api::InvoiceSettingsDto& form);

// The visible characters of a policy: tags dropped, each entity one blank, trimmed.
int policyTextLength(const QString& html);
bool policyHasBlanks(const api::InvoiceSettingsDto& form);
// The print switch: with may-edit, and only while there is a policy or it is already on.
bool policySwitchEnabled(const api::InvoiceSettingsDto& form, bool mayEdit);
// The policy after the body input changed: its HTML, none when the markup gives nothing.
api::InvoiceSettingsDto withPolicyMarkup(const api::InvoiceSettingsDto& form, const QString& markup);

struct StarterPolicy {
  QString title;
  QString html;
};
// "bn" the Bengali starter, anything else the English one.
StarterPolicy starterPolicy(const QString& language);
// The record with a starter's title and body; whether and where it prints are left alone.
api::InvoiceSettingsDto withStarter(const api::InvoiceSettingsDto& form, const StarterPolicy& starter);

}  // namespace ivrelt::settings
