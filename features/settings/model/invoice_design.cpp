/*
 * Rules for editing the invoice settings record: edits return a changed copy and leave their
 * argument as it was, so no state is kept here beyond compiled patterns and constant texts. A
 * loaded record goes through invoiceFieldTexts to fill the inputs; typed text comes back through
 * orNull, withAccent, withMargin or withPolicyMarkup. invoiceBody then turns the edited record
 * into the body of a save, and invoiceBodyReads tells whether that body parses. previewSettings
 * makes a record for drawing only. The policy has two forms, HTML in the record and markup in the
 * input, and is converted in each direction.
 */
#include "features/settings/model/invoice_design.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <set>

#include "features/printing/public/invoice/policy_markup.h"

namespace ivrelt::settings {

namespace {

using api::InvoiceImageDto;
using api::InvoiceSettingsDto;

// A text that is present but empty goes out as "", not null. A blank input has to pass through
// orNull first to be sent as cleared.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

// An enumeration as it goes back: its JSON text, also the one of a value this client does not
// list; null only for a catch-all made here, which has no text.
template <typename Enum>
Json enumOrNull(const Enum& value) {
  if (value.isUnknown() && !value.unknownValue()) return nullptr;
  return value.toJson();
}

// The reference points into form, so form must outlive its use; withMargin passes its own copy.
// The right side is returned after the switch so that every path yields a margin.
api::JsonNumber& marginOf(InvoiceSettingsDto& form, MarginSide side) {
  switch (side) {
    case MarginSide::top:
      return form.marginTopMm;
    case MarginSide::bottom:
      return form.marginBottomMm;
    case MarginSide::left:
      return form.marginLeftMm;
    case MarginSide::right:
      break;
  }
  return form.marginRightMm;
}

struct StarterText {
  const char* title;
  const char* html;
};

// Put in as they are: staff fill the blanks and change the rest before switching it on.
constexpr StarterText kEnglish{"Warranty, return and service policy",
                               "<h2>Warranty</h2><ul><li>Products carry the warranty shown on this invoice, from"
                               " the date of sale. The warranty is the brand’s; we handle the claim for you.</li"
                               "><li>Bring this invoice and the product (with its box and accessories where poss"
                               "ible) for any warranty claim.</li><li>A claim usually takes [__] to [__] working"
                               " days, depending on the brand’s service centre.</li><li>A repaired or replaced p"
                               "roduct keeps the original warranty period; it does not start again.</li></ul><h2"
                               ">What the warranty does not cover</h2><ul><li>Physical damage, cracks, bent pins"
                               ", liquid damage or burn marks.</li><li>A removed, torn or altered serial number,"
                               " seal or warranty sticker.</li><li>Damage from power surges, wrong installation,"
                               " or repair by anyone other than an authorised service centre.</li><li>Software, "
                               "viruses, and data on any drive or device.</li></ul><h2>Returns and exchanges</h2"
                               "><ul><li>An unopened product in its original packing may be returned or exchange"
                               "d within [__] days of purchase, with this invoice.</li><li>A product found fault"
                               "y on arrival is exchanged within [__] days once tested by us.</li><li>Opened sof"
                               "tware and licences, consumables (ink, toner, ribbons) and cable cut to length ca"
                               "nnot be returned.</li></ul><h2>Service</h2><ul><li>Repairs outside warranty are "
                               "charged; we give you the cost before we start.</li><li>Please back up your data "
                               "before handing over any device. We are not responsible for data loss.</li><li>Pr"
                               "oducts not collected within [__] days of our call may be disposed of.</li></ul><"
                               "p><strong>Thank you for shopping with us.</strong></p>"};
// Carries the same four sections and the same five [__] blanks as the English text;
// policyHasBlanks searches for that exact mark. Adjacent literals join into one string, so a row
// may end inside a word or a tag, and an edit must keep the tags whole across rows.
constexpr StarterText kBengali{"ওয়ারেন্টি, ফেরত ও সার্ভিস নীতিমালা",
                               "<h2>ওয়ারেন্টি</h2><ul><li>এই ইনভয়েসে লেখা ওয়ারেন্টি বিক্রয়ের তারিখ থেকে কার্"
                               "যকর। ওয়ারেন্টি ব্র্যান্ডের; দাবি আমরা আপনার হয়ে প্রক্রিয়া করি।</li><li>ওয়ারে"
                               "ন্টি দাবির জন্য এই ইনভয়েস ও পণ্য (সম্ভব হলে বক্স ও আনুষঙ্গিকসহ) নিয়ে আসুন।</li"
                               "><li>ব্র্যান্ডের সার্ভিস সেন্টারভেদে সাধারণত [__] থেকে [__] কার্যদিবস লাগে।</li>"
                               "<li>মেরামত বা বদলানো পণ্যে আগের ওয়ারেন্টির বাকি সময়ই থাকবে; নতুন করে শুরু হবে "
                               "না।</li></ul><h2>যে ক্ষেত্রে ওয়ারেন্টি প্রযোজ্য নয়</h2><ul><li>ভাঙা, ফাটা, পিন"
                               " বাঁকা, পানিতে ভেজা বা পোড়া দাগ।</li><li>সিরিয়াল নম্বর, সিল বা ওয়ারেন্টি স্টি"
                               "কার তোলা, ছেঁড়া বা পরিবর্তিত।</li><li>বিদ্যুৎ ওঠানামা, ভুল ইনস্টলেশন বা অনুমোদি"
                               "ত সার্ভিস সেন্টার ছাড়া অন্য কোথাও মেরামতের কারণে ক্ষতি।</li><li>সফটওয়্যার, ভাই"
                               "রাস এবং যেকোনো ড্রাইভ বা ডিভাইসের ডেটা।</li></ul><h2>ফেরত ও বদল</h2><ul><li>না খ"
                               "োলা, আসল প্যাকেটে থাকা পণ্য ক্রয়ের [__] দিনের মধ্যে এই ইনভয়েসসহ ফেরত বা বদল কর"
                               "া যাবে।</li><li>শুরুতেই ত্রুটিপূর্ণ পাওয়া পণ্য আমাদের পরীক্ষার পর [__] দিনের মধ"
                               "্যে বদলে দেওয়া হবে।</li><li>খোলা সফটওয়্যার ও লাইসেন্স, কালি-টোনার-রিবনের মতো ব"
                               "্যবহার্য পণ্য এবং মাপমতো কাটা ক্যাবল ফেরতযোগ্য নয়।</li></ul><h2>সার্ভিস</h2><ul"
                               "><li>ওয়ারেন্টির বাইরে মেরামতে চার্জ প্রযোজ্য; কাজ শুরুর আগে খরচ জানানো হবে।</li"
                               "><li>যেকোনো ডিভাইস জমা দেওয়ার আগে আপনার ডেটার ব্যাকআপ নিন। ডেটা হারানোর দায় আম"
                               "াদের নয়।</li><li>আমাদের ফোনের [__] দিনের মধ্যে না নিলে পণ্যের দায় আমরা নেব না।"
                               "</li></ul><p><strong>আমাদের সাথে কেনাকাটার জন্য ধন্যবাদ।</strong></p>"};

}  // namespace

InvoiceTexts invoiceFieldTexts(const InvoiceSettingsDto& record) {
  InvoiceTexts texts;
  // The enumerator's number is the array index: tagline is 0 and right is 14. A new InvoiceField
  // therefore needs kInvoiceFieldCount raised with it, or the write lands past the end of the
  // array.
  const auto put = [&](InvoiceField field, const QString& text) { texts[std::size_t(field)] = text; };
  put(InvoiceField::tagline, record.tagline.value_or(QString()));
  put(InvoiceField::email, record.email.value_or(QString()));
  put(InvoiceField::website, record.website.value_or(QString()));
  put(InvoiceField::fax, record.fax.value_or(QString()));
  put(InvoiceField::accent, record.accentColor.value_or(QString()));
  put(InvoiceField::footer, record.footerText.value_or(QString()));
  put(InvoiceField::receiver, record.receiverLabel.value_or(QString()));
  put(InvoiceField::signatory, record.signatoryLabel.value_or(QString()));
  put(InvoiceField::policyTitle, record.policyTitle.value_or(QString()));
  // The input edits markup, not HTML; withPolicyMarkup is the way back.
  put(InvoiceField::policy, invoice::policyToMarkup(record.policyHtml.value_or(QString())));
  put(InvoiceField::thermal, record.thermalPolicy.value_or(QString()));
  // Only the shown text loses a fraction. The record keeps its margin, and invoiceBody sends that,
  // until withMargin replaces it.
  put(InvoiceField::top, marginText(record.marginTopMm));
  put(InvoiceField::bottom, marginText(record.marginBottomMm));
  put(InvoiceField::left, marginText(record.marginLeftMm));
  put(InvoiceField::right, marginText(record.marginRightMm));
  return texts;
}

// Only the ends are trimmed: "  a b " gives "a b", and a text of nothing but blanks gives none.
std::optional<QString> orNull(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Values are copied as they stand, without trimming, clamping or checking, so the record must
// already have been through the edit functions that apply those rules.
Json invoiceBody(const InvoiceSettingsDto& form) {
  // The store's logo used as a watermark goes out as a null id, since logoWatermark gives it the
  // fixed id "logo" rather than that of a medium. It is recognised by its URL, the same test as in
  // watermarkIsOwnImage; the two must stay alike.
  std::optional<QString> watermarkId;
  if (form.watermarkImage && !(form.store.logoUrl && form.watermarkImage->url == *form.store.logoUrl))
    watermarkId = form.watermarkImage->id;
  Json logos = Json::array();
  // Only ids are sent, in list order, which is how a move made by logosMovedLeft reaches the
  // service.
  for (const InvoiceImageDto& logo : form.brandLogos) logos.push_back(logo.id.toStdString());
  Json body = Json::object();
  body["layout"] = enumOrNull(form.layout);
  body["tagline"] = textOrNull(form.tagline);
  body["email"] = textOrNull(form.email);
  body["website"] = textOrNull(form.website);
  body["fax"] = textOrNull(form.fax);
  body["accentColor"] = textOrNull(form.accentColor);
  body["watermark"] = form.watermark;
  body["watermarkMediaId"] = textOrNull(watermarkId);
  body["brandLogoMediaIds"] = std::move(logos);
  body["footerText"] = textOrNull(form.footerText);
  body["marginTopMm"] = form.marginTopMm.toJson();
  body["marginBottomMm"] = form.marginBottomMm.toJson();
  body["marginLeftMm"] = form.marginLeftMm.toJson();
  body["marginRightMm"] = form.marginRightMm.toJson();
  body["showAmountInWords"] = form.showAmountInWords;
  body["showDueSummary"] = form.showDueSummary;
  body["showSignatures"] = form.showSignatures;
  body["signatureMediaId"] = form.signature ? Json(form.signature->id.toStdString()) : Json(nullptr);
  body["signatoryLabel"] = textOrNull(form.signatoryLabel);
  body["receiverLabel"] = textOrNull(form.receiverLabel);
  body["policyEnabled"] = form.policyEnabled;
  body["policyTitle"] = textOrNull(form.policyTitle);
  body["policyHtml"] = textOrNull(form.policyHtml);
  body["policyPlacement"] = enumOrNull(form.policyPlacement);
  body["thermalPolicy"] = textOrNull(form.thermalPolicy);
  body["applyToPos"] = form.applyToPos;
  body["applyToOnline"] = form.applyToOnline;
  return body;
}

// The parsed model is thrown away; only whether the reader threw matters. Any exception counts as
// a body that does not read, so none reaches the caller.
bool invoiceBodyReads(const Json& body) {
  try {
    (void)api::UpdateInvoiceSettingsDto::fromJson(body);
    return true;
  } catch (...) {
    return false;
  }
}

std::optional<QColor> invoiceHex(const std::optional<QString>& text) {
  static const QRegularExpression colour(QStringLiteral("^#[0-9a-fA-F]{6}$"));
  if (!text || !colour.match(*text).hasMatch()) return std::nullopt;
  // The pattern has already fixed the length and the digits, so the conversion needs no error
  // check. For "#1f4e9c" the pairs at 1, 3 and 5 are 1f, 4e and 9c, giving 31, 78 and 156.
  const auto pair = [&](int at) { return text->mid(at, 2).toInt(nullptr, 16); };
  return QColor(pair(1), pair(3), pair(5));
}

QColor accentSwatch(const InvoiceSettingsDto& form) {
  return invoiceHex(form.accentColor).value_or(QColor(QString::fromLatin1(kDefaultAccent)));
}

// An empty text is not an error because withAccent takes it as clearing the colour.
bool accentInvalid(const QString& typed) {
  const QString trimmed = typed.trimmed();
  return !trimmed.isEmpty() && !invoiceHex(trimmed);
}

// An empty result means the text was refused, not that the colour was cleared; a cleared colour is
// a record whose accentColor is none. So " #1F4E9C " stores "#1f4e9c", "" stores none, and "#1f4"
// returns no record at all.
std::optional<InvoiceSettingsDto> withAccent(const InvoiceSettingsDto& form, const QString& typed) {
  const QString trimmed = typed.trimmed();
  InvoiceSettingsDto next = form;
  if (trimmed.isEmpty()) {
    next.accentColor = std::nullopt;
  } else if (invoiceHex(trimmed)) {
    next.accentColor = trimmed.toLower();
  } else {
    return std::nullopt;
  }
  return next;
}

int marginMax(MarginSide side) { return side == MarginSide::top || side == MarginSide::bottom ? 120 : 60; }

// The mapping is spelled out because the two enumerations number their sides differently: top is 0
// in MarginSide but 11 in InvoiceField.
InvoiceField marginField(MarginSide side) {
  switch (side) {
    case MarginSide::top:
      return InvoiceField::top;
    case MarginSide::bottom:
      return InvoiceField::bottom;
    case MarginSide::left:
      return InvoiceField::left;
    case MarginSide::right:
      break;
  }
  return InvoiceField::right;
}

// One character that is not a digit makes the whole text 0, so "12.5", "-5" and "12mm" all give 0
// rather than their leading digits.
int marginValue(const QString& typed, MarginSide side) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) return 0;
  qint64 value = 0;
  for (const QChar c : trimmed) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c.unicode() - u'0';
    // Bengali digits, as a Bengali keyboard types them.
    else if (c.unicode() >= 0x09E6 && c.unicode() <= 0x09EF)
      digit = c.unicode() - 0x09E6;
    if (digit < 0) return 0;
    // The cap at each step keeps a long run of digits from overflowing. It lies far above both
    // limits, so it never changes the final result: "1234567" stops at 100000 and is then clamped
    // to 120 for the top.
    value = std::min<qint64>(value * 10 + digit, 100000);
  }
  return int(std::clamp<qint64>(value, 0, marginMax(side)));
}

// Clamps again, because mm need not come from marginValue: -3 becomes 0, and 70 on the left
// becomes 60.
InvoiceSettingsDto withMargin(const InvoiceSettingsDto& form, MarginSide side, int mm) {
  InvoiceSettingsDto next = form;
  marginOf(next, side) = api::JsonNumber(std::clamp(mm, 0, marginMax(side)));
  return next;
}

QString marginText(const api::JsonNumber& mm) { return QString::number(mm.toInt64()); }

std::vector<InvoiceImageDto> logosMovedLeft(const std::vector<InvoiceImageDto>& logos, int at) {
  std::vector<InvoiceImageDto> next = logos;
  // The first logo has no left neighbour, and an index outside the list may be stale; both return
  // the list unchanged. With A, B, C and at 2, the result is A, C, B.
  if (at <= 0 || at >= int(next.size())) return next;
  std::swap(next[std::size_t(at) - 1], next[std::size_t(at)]);
  return next;
}

std::vector<InvoiceImageDto> logosRemoved(const std::vector<InvoiceImageDto>& logos, int at) {
  std::vector<InvoiceImageDto> next = logos;
  if (at < 0 || at >= int(next.size())) return next;
  next.erase(next.begin() + at);
  return next;
}

std::vector<InvoiceImageDto> logosAdded(const std::vector<InvoiceImageDto>& logos,
                                        const std::vector<InvoiceImageDto>& uploaded) {
  std::vector<InvoiceImageDto> next = logos;
  std::set<QString> ids;
  for (const InvoiceImageDto& logo : logos) ids.insert(logo.id);
  for (const InvoiceImageDto& image : uploaded) {
    // The insert succeeds only for an id not seen yet, which drops both uploads already in the
    // list and repeats among the uploads, keeping the first of each in order.
    if (ids.insert(image.id).second) next.push_back(image);
  }
  // The cut falls at the end, so older logos win: 11 logos and 3 new uploads keep only the first
  // upload. resize only ever shrinks here.
  if (next.size() > std::size_t(kMaxBrandLogos)) next.resize(std::size_t(kMaxBrandLogos));
  return next;
}

int logoUploadLimit(const std::vector<InvoiceImageDto>& logos) {
  // The size is turned into an int before subtracting, so a stored list longer than the limit
  // gives a negative number that max lifts to 0, not a huge unsigned one.
  return std::max(0, kMaxBrandLogos - int(logos.size()));
}

// The URL is what ties this image to the logo later; the id "logo" is never sent, as invoiceBody
// leaves it out on a URL match.
std::optional<InvoiceImageDto> logoWatermark(const InvoiceSettingsDto& form) {
  if (!form.store.logoUrl || form.store.logoUrl->isEmpty()) return std::nullopt;
  return InvoiceImageDto{QStringLiteral("logo"), *form.store.logoUrl};
}

bool watermarkIsOwnImage(const InvoiceSettingsDto& form) {
  return form.watermarkImage && !(form.store.logoUrl && form.watermarkImage->url == *form.store.logoUrl);
}

bool hasPolicy(const InvoiceSettingsDto& form) { return form.policyHtml && !form.policyHtml->trimmed().isEmpty(); }

// The result is for drawing and must not replace the edited record, since its policy switch and
// placement are overwritten. A placement other than footer, an unlisted one included, is shown on
// the back.
InvoiceSettingsDto previewSettings(const InvoiceSettingsDto& form, bool back) {
  if (form.policyPlacement == api::InvoiceSettingsDtoPolicyPlacement::footer) return form;
  InvoiceSettingsDto shown = form;
  if (back) {
    // Forced on so that the back shows the policy even while its print switch is still off.
    shown.policyEnabled = true;
    shown.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::once;
  } else {
    shown.policyEnabled = false;
  }
  return shown;
}

// A missing image leaves no gap and a repeated one is kept, so a logo that is also the watermark
// appears twice. Reordering the brand logos changes the key as well.
QString invoiceImageKey(const InvoiceSettingsDto& form) {
  QStringList urls;
  const auto add = [&](const std::optional<QString>& url) {
    if (url) urls << *url;
  };
  add(form.store.logoUrl);
  if (form.watermarkImage) add(form.watermarkImage->url);
  if (form.signature) add(form.signature->url);
  for (const InvoiceImageDto& logo : form.brandLogos) add(logo.url);
  return urls.join(u'|');
}

int policyTextLength(const QString& html) {
  static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
  static const QRegularExpression entity(QStringLiteral("&[a-z]+;|&#\\d+;"), QRegularExpression::CaseInsensitiveOption);
  QString text = html;
  text.remove(tag);
  // Entities become a blank after the tags are gone, so each counts as one character and those at
  // the ends are trimmed off: "<p>a&amp;b</p>" counts 3, "<p>&nbsp;</p>" counts 0.
  text.replace(entity, QStringLiteral(" "));
  return int(text.trimmed().size());
}

bool policyHasBlanks(const InvoiceSettingsDto& form) {
  return form.policyHtml && form.policyHtml->contains(QLatin1String(kBlank));
}

// The second half lets staff switch printing off after the text was cleared; with hasPolicy alone
// the switch would be stuck on.
bool policySwitchEnabled(const InvoiceSettingsDto& form, bool mayEdit) {
  return mayEdit && (hasPolicy(form) || form.policyEnabled);
}

InvoiceSettingsDto withPolicyMarkup(const InvoiceSettingsDto& form, const QString& markup) {
  InvoiceSettingsDto next = form;
  const QString html = invoice::markupToPolicy(markup);
  // Storing none rather than an empty string makes hasPolicy false and sends JSON null in the
  // save.
  next.policyHtml = html.isEmpty() ? std::nullopt : std::optional<QString>(html);
  return next;
}

StarterPolicy starterPolicy(const QString& language) {
  const StarterText& text = language == u"bn" ? kBengali : kEnglish;
  // Both starters hold characters outside ASCII, the Bengali text and the curly apostrophe, so
  // they must be read as UTF-8.
  return {QString::fromUtf8(text.title), QString::fromUtf8(text.html)};
}

// Overwrites any title and body already there. The body is HTML, so it goes straight into the
// record without markupToPolicy.
InvoiceSettingsDto withStarter(const InvoiceSettingsDto& form, const StarterPolicy& starter) {
  InvoiceSettingsDto next = form;
  next.policyTitle = starter.title;
  next.policyHtml = starter.html;
  return next;
}

}  // namespace ivrelt::settings
