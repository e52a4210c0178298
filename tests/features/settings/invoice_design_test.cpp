// The invoice design's rules by table: the save's body, the dirty test, the side the preview
// draws, the margins, the accent colour, the brand logos, the policy's length, the starters and
// the print switch.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "features/printing/public/invoice/policy_markup.h"
#include "features/settings/model/invoice_design.h"

namespace ivrelt::settings {
namespace {

using api::InvoiceImageDto;
using api::InvoiceSettingsDto;
using Placement = api::InvoiceSettingsDtoPolicyPlacement;

// A complete record for the tables to vary. Several optional texts, such as email and fax, are
// left out on purpose to show what a missing value becomes, and the top margin has a fraction to
// show where it is kept and where it is dropped.
Json designJson(const Json& extra = Json::object()) {
  Json j = {{"layout", "DIGITAL_PAD"},
            {"watermark", true},
            {"brandLogos", Json::array({{{"id", "m-1"}, {"url", "https://cdn.test/1.png"}}})},
            {"marginTopMm", 45.5},
            {"marginBottomMm", 40},
            {"marginLeftMm", 12},
            {"marginRightMm", 12},
            {"showAmountInWords", true},
            {"showDueSummary", false},
            {"showSignatures", true},
            {"policyEnabled", false},
            {"policyPlacement", "EVERY_SHEET"},
            {"applyToPos", true},
            {"applyToOnline", false},
            {"store", {{"name", "Corner Store"}, {"logoUrl", "https://cdn.test/logo.png"}}},
            {"tagline", "Fresh every day"},
            {"watermarkImage", {{"id", "m-w"}, {"url", "https://cdn.test/w.png"}}},
            {"policyHtml", "<p>Keep the box.</p>"}};
  // A key in `extra` replaces the whole value of that name. Nested objects are not merged, so a
  // row that changes an image has to give both its id and its url.
  for (const auto& [k, v] : extra.items()) j[k] = v;
  return j;
}

// Goes through the same reader as a real answer, which lets a row use values such as an unknown
// layout that could not be written as a listed one.
InvoiceSettingsDto design(const Json& extra = Json::object()) {
  return InvoiceSettingsDto::fromJson(designJson(extra));
}

TEST(InvoiceBody, AllKeysInOrderWithNullsTheLogoWatermarkAndUnknownValuesKept) {
  const Json body = invoiceBody(design());
  std::vector<std::string> keys;
  // Collected in the body's own order. The expected list is not alphabetical, so a body that
  // sorted its keys would fail.
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"layout",
                                            "tagline",
                                            "email",
                                            "website",
                                            "fax",
                                            "accentColor",
                                            "watermark",
                                            "watermarkMediaId",
                                            "brandLogoMediaIds",
                                            "footerText",
                                            "marginTopMm",
                                            "marginBottomMm",
                                            "marginLeftMm",
                                            "marginRightMm",
                                            "showAmountInWords",
                                            "showDueSummary",
                                            "showSignatures",
                                            "signatureMediaId",
                                            "signatoryLabel",
                                            "receiverLabel",
                                            "policyEnabled",
                                            "policyTitle",
                                            "policyHtml",
                                            "policyPlacement",
                                            "thermalPolicy",
                                            "applyToPos",
                                            "applyToOnline"}));
  // Compares the text itself: missing values are written as null instead of being left out, the
  // images shrink to their ids, 45.5 keeps its fraction, and the store's name and logo are not
  // sent at all.
  EXPECT_EQ(body.dump(),
            R"({"layout":"DIGITAL_PAD","tagline":"Fresh every day","email":null,"website":null,"fax":null,)"
            R"("accentColor":null,"watermark":true,"watermarkMediaId":"m-w","brandLogoMediaIds":["m-1"],)"
            R"("footerText":null,"marginTopMm":45.5,"marginBottomMm":40,"marginLeftMm":12,"marginRightMm":12,)"
            R"("showAmountInWords":true,"showDueSummary":false,"showSignatures":true,"signatureMediaId":null,)"
            R"("signatoryLabel":null,"receiverLabel":null,"policyEnabled":false,"policyTitle":null,)"
            R"("policyHtml":"<p>Keep the box.</p>","policyPlacement":"EVERY_SHEET","thermalPolicy":null,)"
            R"("applyToPos":true,"applyToOnline":false})");
  EXPECT_TRUE(invoiceBodyReads(body));

  // Each row changes one thing in the record and names the one key of the body where it must show.
  struct Case {
    const char* name;
    Json extra;
    const char* key;
    Json want;
  };
  const Case cases[] = {
      {"the store's logo as watermark",
       {{"watermarkImage", {{"id", "logo"}, {"url", "https://cdn.test/logo.png"}}}},
       "watermarkMediaId",
       nullptr},
      {"no watermark image", {{"watermarkImage", nullptr}}, "watermarkMediaId", nullptr},
      {"a layout this client does not list", {{"layout", "LETTER"}}, "layout", "LETTER"},
      {"a placement this client does not list", {{"policyPlacement", "SIDE"}}, "policyPlacement", "SIDE"},
      {"no brand logos", {{"brandLogos", Json::array()}}, "brandLogoMediaIds", Json::array()},
      {"a signature", {{"signature", {{"id", "m-s"}, {"url", "https://cdn.test/s.png"}}}}, "signatureMediaId", "m-s"},
  };
  for (const Case& c : cases) {
    const Json b = invoiceBody(design(c.extra));
    EXPECT_EQ(b.at(c.key), c.want) << c.name;
    // The count stays at 27 in each row, so a value that turns into null or an empty list does not
    // take its key with it.
    EXPECT_EQ(b.size(), 27u) << c.name;
  }
  // The reader stops a value of the wrong type before anything goes out.
  Json wrong = body;
  // Starts from the good body and spoils one value, so the refusal can only come from that value.
  wrong["marginTopMm"] = "12";
  EXPECT_FALSE(invoiceBodyReads(wrong));
  wrong = body;
  // One number among strings is enough: the elements of a list are checked, not just that it is a
  // list.
  wrong["brandLogoMediaIds"] = Json::array({"m-1", 2});
  EXPECT_FALSE(invoiceBodyReads(wrong));
}

TEST(InvoiceForm, LoadTextsBlankTextsAndDirtyByValue) {
  // HTML with a heading and a list, so that the policy text below shows the conversion into
  // markup.
  const InvoiceSettingsDto saved = design({{"policyHtml", "<h2>Warranty</h2><ul><li>One year</li></ul>"}});
  const InvoiceTexts texts = invoiceFieldTexts(saved);
  // The texts are indexed by the field's enum value, so the order of the enum and the order in
  // which the texts are filled must agree.
  EXPECT_EQ(texts[std::size_t(InvoiceField::tagline)], "Fresh every day");
  EXPECT_EQ(texts[std::size_t(InvoiceField::email)], "");
  EXPECT_EQ(texts[std::size_t(InvoiceField::policy)], "## Warranty\n\n- One year");
  // The fraction of 45.5 is cut off, not rounded up to 46. The record itself still holds 45.5, so
  // loading a form does not change it.
  EXPECT_EQ(texts[std::size_t(InvoiceField::top)], "45") << "a margin without its fraction";
  EXPECT_EQ(texts[std::size_t(InvoiceField::left)], "12");

  EXPECT_EQ(orNull(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(orNull(QStringLiteral("  Fax 1 ")), QStringLiteral("Fax 1"));

  // A separate copy, as on the page: dirty means that the form and the loaded record differ in
  // value, with no flag kept for it.
  InvoiceSettingsDto form = saved;
  form.tagline = orNull(QStringLiteral("Fresh every da"));
  EXPECT_FALSE(form == saved) << "an edit makes it dirty";
  // The spaces around the text are trimmed before it is stored, so they do not count as an edit.
  form.tagline = orNull(QStringLiteral(" Fresh every day "));
  EXPECT_TRUE(form == saved) << "typing the old value back makes it clean";
  form.brandLogos = logosAdded(form.brandLogos, {InvoiceImageDto{"m-2", "https://cdn.test/2.png"}});
  EXPECT_FALSE(form == saved);
  // Index 1 is the logo just added, so the list is back to its single original entry.
  form.brandLogos = logosRemoved(form.brandLogos, 1);
  EXPECT_TRUE(form == saved) << "lists compare element by element";
}

// previewSettings changes the record only for drawing. FOOTER comes out as it went in on both
// sides, as its policy is part of the front. EVERY_SHEET loses its policy on the front, and on the
// back ONCE, OFF and EVERY_SHEET all become a policy that is on and printed once, even if the
// switch is off.
TEST(InvoicePreview, TheSideEachPlacementDrawsWithThePolicyOnAndOff) {
  struct Case {
    const char* placement;
    bool enabled;
    bool back;
    bool wantEnabled;
    const char* wantPlacement;
  };
  const Case cases[] = {
      {"FOOTER", true, false, true, "FOOTER"},
      {"FOOTER", true, true, true, "FOOTER"},
      {"FOOTER", false, false, false, "FOOTER"},
      {"FOOTER", false, true, false, "FOOTER"},
      {"EVERY_SHEET", true, false, false, "EVERY_SHEET"},
      {"EVERY_SHEET", true, true, true, "ONCE"},
      {"ONCE", false, true, true, "ONCE"},
      {"OFF", false, false, false, "OFF"},
      {"OFF", false, true, true, "ONCE"},
      {"OFF", true, true, true, "ONCE"},
  };
  for (const Case& c : cases) {
    // The same design is used for each row apart from placement and switch, and `back` tells which
    // side is asked for.
    const InvoiceSettingsDto shown =
        previewSettings(design({{"policyPlacement", c.placement}, {"policyEnabled", c.enabled}}), c.back);
    const std::string name = std::string(c.placement) + (c.enabled ? " on" : " off") + (c.back ? " back" : " front");
    EXPECT_EQ(shown.policyEnabled, c.wantEnabled) << name;
    // Compared as JSON, so the placement is checked by the name used on the wire.
    EXPECT_EQ(shown.policyPlacement.toJson(), Json(c.wantPlacement)) << name;
  }
  EXPECT_TRUE(hasPolicy(design()));
  EXPECT_FALSE(hasPolicy(design({{"policyHtml", "  "}}))) << "a blank policy has no back";
  // The key joins the image addresses in a fixed order: store logo, watermark, signature, then the
  // brand logos. A design with another image therefore has another key.
  EXPECT_EQ(invoiceImageKey(design({{"signature", {{"id", "s"}, {"url", "https://cdn.test/s.png"}}}})),
            "https://cdn.test/logo.png|https://cdn.test/w.png|https://cdn.test/s.png|https://cdn.test/1.png");
}

// Left and right stop at 60 mm, top and bottom at 120, so 75 on the left becomes 60 while 120 at
// the bottom stays. Text that is not purely digits gives 0: "1.5" is not read as 1. Spaces around
// the number are ignored.
TEST(InvoiceMargins, DigitsOnlyBengaliFoldedAndClampedToTheSide) {
  struct Case {
    const char* typed;
    MarginSide side;
    int want;
  };
  const Case cases[] = {
      {"75", MarginSide::left, 60},     {"-5", MarginSide::top, 0},  {"ab", MarginSide::top, 0},
      {"", MarginSide::right, 0},       {"১২", MarginSide::top, 12}, {"999", MarginSide::top, 120},
      {" 30 ", MarginSide::bottom, 30}, {"1.5", MarginSide::top, 0}, {"120", MarginSide::bottom, 120},
      {"61", MarginSide::right, 60},
  };
  for (const Case& c : cases) {
    // The rows are decoded as UTF-8 because one of them has Bengali digits, which must count as
    // 12.
    const int mm = marginValue(QString::fromUtf8(c.typed), c.side);
    EXPECT_EQ(mm, c.want) << c.typed;
    // What the input shows once it loses focus is what the form holds.
    const InvoiceSettingsDto form = withMargin(design(), c.side, mm);
    // Takes the value through the record and back to text, which shows that typing, storing and
    // showing agree for each side.
    EXPECT_EQ(invoiceFieldTexts(form)[std::size_t(marginField(c.side))], QString::number(c.want)) << c.typed;
  }
}

TEST(InvoiceAccent, HexRuleLowerCaseStoredAndInvalidTextsChangeNothing) {
  EXPECT_EQ(invoiceHex(QStringLiteral("#1F4E9C")), QColor(0x1f, 0x4e, 0x9c));
  EXPECT_EQ(invoiceHex(std::nullopt), std::nullopt);
  // The starting record has a colour of its own, so a rejected text that wrongly cleared or
  // replaced it would be noticed.
  const InvoiceSettingsDto red = design({{"accentColor", "#aa0000"}});
  // Three outcomes are kept apart: an invalid text gives no new record, a valid one gives a record
  // with the trimmed lower-case colour, and a blank one gives a record without a colour.
  struct Case {
    const char* typed;
    bool invalid;
    std::optional<QString> stored;  // none: the record is not changed
    bool cleared;
  };
  const Case cases[] = {
      {"#1F4E9C", false, QStringLiteral("#1f4e9c"), false},
      {" #00ff00 ", false, QStringLiteral("#00ff00"), false},
      {"1f4e9c", true, std::nullopt, false},
      {"#1f4e9", true, std::nullopt, false},
      {"#1f4e9g", true, std::nullopt, false},
      {"   ", false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const QString typed = QString::fromLatin1(c.typed);
    EXPECT_EQ(accentInvalid(typed), c.invalid) << c.typed;
    const std::optional<InvoiceSettingsDto> next = withAccent(red, typed);
    if (c.invalid) {
      EXPECT_FALSE(next.has_value()) << c.typed;
      EXPECT_EQ(accentSwatch(red), QColor(0xaa, 0, 0)) << "the swatch keeps the stored colour";
      // There is no record to look into for an invalid text, and the checks below would read an
      // empty optional.
      continue;
    }
    ASSERT_TRUE(next.has_value()) << c.typed;
    if (c.cleared) {
      EXPECT_EQ(next->accentColor, std::nullopt);
      // The swatch needs some colour to draw, so it falls back to a default while the record
      // itself stays without one.
      EXPECT_EQ(accentSwatch(*next), QColor(0x1f, 0x4e, 0x9c)) << "cleared: the default dark blue";
    } else {
      EXPECT_EQ(next->accentColor, c.stored) << c.typed;
    }
  }
  EXPECT_EQ(accentSwatch(design({{"accentColor", "#ABCDEF"}})), QColor(0xab, 0xcd, 0xef))
      << "loaded in upper case it is shown as it is";
}

TEST(InvoiceBrandLogos, MoveRemoveAndAddWithTheLimit) {
  std::vector<InvoiceImageDto> logos;
  for (int i = 0; i < 10; ++i) logos.push_back({QStringLiteral("m-%1").arg(i), QStringLiteral("u%1").arg(i)});
  // The limit is what is left up to 12 logos, here 12 - 10 = 2.
  EXPECT_EQ(logoUploadLimit(logos), 2) << "10 logos: at most 2 files";
  EXPECT_EQ(logosMovedLeft(logos, 0), logos) << "the first cannot move left";
  // Moving left swaps a logo with its neighbour: m-2 goes from index 2 to 1 and m-1 takes its
  // place.
  const std::vector<InvoiceImageDto> moved = logosMovedLeft(logos, 2);
  EXPECT_EQ(moved[1].id, "m-2");
  EXPECT_EQ(moved[2].id, "m-1");
  EXPECT_EQ(logosRemoved(logos, 3).size(), 9u);
  // The logos after the removed one close up, so index 3 now holds what was at index 4.
  EXPECT_EQ(logosRemoved(logos, 3)[3].id, "m-4");

  // Worked through in order: m-3 is already in the list and skipped, the first n-1 makes 11, its
  // repeat is skipped, n-2 makes 12, and n-3 no longer fits. Skipped repeats use up no place,
  // otherwise n-2 would be lost.
  const std::vector<InvoiceImageDto> added =
      logosAdded(logos, {{"m-3", "u3"}, {"n-1", "v1"}, {"n-1", "v1"}, {"n-2", "v2"}, {"n-3", "v3"}});
  // An ASSERT, since index 11 exists only if the list really has 12 entries.
  ASSERT_EQ(added.size(), 12u) << "cut to 12";
  EXPECT_EQ(added[10].id, "n-1") << "an id already there adds nothing";
  EXPECT_EQ(added[11].id, "n-2") << "a repeated upload counts once";
  EXPECT_EQ(logoUploadLimit(added), 0);
  EXPECT_EQ(logosAdded(logos, {{"m-5", "u5"}}), logos);
}

TEST(InvoicePolicy, FooterLengthAtTheLimitWithTagsAndEntities) {
  // 2,500 visible characters: 2,497 letters, two entities of one each and one more letter, in tags.
  const QString atLimit =
      QStringLiteral("<p><strong>") + QString(2497, u'a') + QStringLiteral("&amp;&#8217;</strong>b</p>");
  // Tags count for nothing and an entity counts as the one character it stands for: 2497 + 2 + 1 =
  // 2500.
  EXPECT_EQ(policyTextLength(atLimit), kFooterPolicyLimit);
  // A single further letter in a paragraph of its own adds exactly one, so the break between
  // paragraphs is not counted.
  EXPECT_EQ(policyTextLength(atLimit + QStringLiteral("<p>c</p>")), kFooterPolicyLimit + 1);
  EXPECT_EQ(policyTextLength(QStringLiteral("<p> &NBSP; </p>")), 0) << "entities of either case, trimmed";
  // Each Bengali sign is one UTF-16 unit, and the joining sign and the vowel sign count on their
  // own, so the word is longer than the number of letters a reader sees.
  EXPECT_EQ(policyTextLength(QString::fromUtf8("<p>ধন্যবাদ</p>")), 7) << "UTF-16 units";
}

// The hash pins the whole HTML of each starter, so a change of even one space fails here. Whoever
// edits a starter on purpose has to renew its hash as well.
TEST(InvoicePolicy, StartersByteForByteAndTheirBlanks) {
  struct Case {
    const char* language;
    const char* title;
    const char* sha256;
  };
  const Case cases[] = {
      {"en", "Warranty, return and service policy", "4d15bfd03a3b818ccadf375f1659c73a967c8b248cfa189b3a9a56fc30f1ae32"},
      {"bn", "ওয়ারেন্টি, ফেরত ও সার্ভিস নীতিমালা", "629ce955a6ecc7f24e1d8af8bc41e521c07ad465e9c7401b51f50bf9c87a9360"},
  };
  for (const Case& c : cases) {
    const StarterPolicy starter = starterPolicy(QString::fromLatin1(c.language));
    EXPECT_EQ(starter.title, QString::fromUtf8(c.title)) << c.language;
    EXPECT_EQ(QCryptographicHash::hash(starter.html.toUtf8(), QCryptographicHash::Sha256).toHex(), QByteArray(c.sha256))
        << c.language;
    // The blanks are the places the shop must fill in itself; policyHasBlanks below has to find
    // them in the filled record.
    EXPECT_EQ(starter.html.count(QLatin1String(kBlank)), 5) << c.language;
    // Checks that a starter also survives the way into the text input: it opens with a heading and
    // its last words are bold.
    const QString markup = invoice::policyToMarkup(starter.html);
    EXPECT_TRUE(markup.startsWith(QStringLiteral("## "))) << c.language;
    EXPECT_TRUE(markup.endsWith(QStringLiteral("**"))) << c.language;

    // The base record has its policy off, and ONCE differs from its usual placement, so a starter
    // that touched either setting would be noticed.
    const InvoiceSettingsDto off = design({{"policyPlacement", "ONCE"}});
    const InvoiceSettingsDto filled = withStarter(off, starter);
    EXPECT_FALSE(filled.policyEnabled) << "a starter does not switch the policy on";
    EXPECT_EQ(filled.policyPlacement, Placement::once);
    EXPECT_TRUE(policyHasBlanks(filled));
  }
}

// The switch depends on three things: without the right to edit it is always disabled, with it a
// policy that is on can be switched off whatever its body holds, and one that is off needs a body
// that is not blank.
TEST(InvoicePolicy, ThePrintSwitchAndTheBodyInput) {
  struct Case {
    const char* name;
    Json extra;
    bool mayEdit;
    bool want;
  };
  const Case cases[] = {
      {"an empty policy cannot be switched on", {{"policyHtml", nullptr}, {"policyEnabled", false}}, true, false},
      {"a blank policy neither", {{"policyHtml", " "}, {"policyEnabled", false}}, true, false},
      {"a policy can", {{"policyEnabled", false}}, true, true},
      {"a policy that is on can always be switched off",
       {{"policyHtml", nullptr}, {"policyEnabled", true}},
       true,
       true},
      {"never without may-edit", {{"policyEnabled", true}}, false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(policySwitchEnabled(design(c.extra), c.mayEdit), c.want) << c.name;

  // The input's markup is turned into HTML before it is stored, the opposite way to the one used
  // when the form is loaded.
  EXPECT_EQ(withPolicyMarkup(design(), QStringLiteral("- one")).policyHtml, QStringLiteral("<ul><li>one</li></ul>"));
  // A blank input removes the body altogether. Were it stored as an empty paragraph, the record
  // would differ from one that never had a policy.
  EXPECT_EQ(withPolicyMarkup(design(), QStringLiteral("  ")).policyHtml, std::nullopt) << "cleared: no body";
}

}  // namespace
}  // namespace ivrelt::settings
