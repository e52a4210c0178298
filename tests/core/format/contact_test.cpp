/*
 * Checks how contact details typed in several ways are brought to one form. Bengali digits become
 * ASCII, phone numbers gain a plus sign and country code where the digits allow it, and social
 * handles become links. A number that fits no rule comes back as its bare digits, so the e164()
 * pattern, which demands the plus, is what tells the two outcomes apart.
 */
#include "core/format/contact.h"

#include <gtest/gtest.h>

namespace ivrelt {
namespace {

// The taka sign and the Bengali letters come through untouched, so ৳১২.৫০ turns into ৳12.50 with
// only its digits replaced.
TEST(AsciiDigits, FoldsBengaliDigitsOnly) {
  EXPECT_EQ(asciiDigits(u"০১২৩৪৫৬৭৮৯"), u"0123456789");
  EXPECT_EQ(asciiDigits(u"দাম ৳১২.৫০ 7"), u"দাম ৳12.50 7");
  // Characters outside the basic plane pass whole, and other scripts' digits stay.
  EXPECT_EQ(asciiDigits(u"😀১٣"), u"😀1٣");
  EXPECT_EQ(asciiDigits(u""), u"");
}

// Separators go first, then the prefix decides. Eleven digits such as 01712345678 gain +88, a
// leading 880 gains a plus, and a leading 00 is replaced by one. A text that already has the plus
// keeps its digits even when too short, as +8801712 shows.
TEST(NormalizePhone, MakesTheInternationalFormWhereItCan) {
  const struct {
    const char16_t* input;
    const char16_t* expected;
  } cases[] = {
      {u"০১৭১২-৩৪৫ ৬৭৮", u"+8801712345678"},
      {u"8801712345678", u"+8801712345678"},
      {u"  01912345678 ", u"+8801912345678"},
      {u"(017) 1234.5678", u"+8801712345678"},
      {u"0044 20 7946 0958", u"+442079460958"},
      {u"+1 (415) 555-0100", u"+14155550100"},
      {u"+88 017 12", u"+8801712"},
      {u"01212345678", u"01212345678"},  // third digit must be 3 to 9
      {u"0171234567", u"0171234567"},    // ten digits
      {u"12345", u"12345"},
      {u"   ", u""},
      {u"\t-()", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.input).toStdString());
    EXPECT_EQ(normalizePhone(QStringView(c.input)), QStringView(c.expected));
  }
}

// The number +880171234567 fails because only nine digits follow 880, where a mobile has ten. The
// pattern takes eight digits, refuses seven and sixteen, and allows no zero after the plus.
TEST(NormalizePhone, BdMobileAndE164Checks) {
  EXPECT_FALSE(isBdMobile(u"01212345678"));
  EXPECT_TRUE(isBdMobile(u"01912345678"));
  EXPECT_TRUE(isBdMobile(u"+880 1712-345678"));
  EXPECT_FALSE(isBdMobile(u"+880171234567"));
  EXPECT_TRUE(e164().match(normalizePhone(u"01712345678")).hasMatch());
  EXPECT_TRUE(e164().match(u"+12345678"_qs).hasMatch());
  EXPECT_FALSE(e164().match(u"+1234567"_qs).hasMatch());           // 7 digits
  EXPECT_FALSE(e164().match(u"+1234567890123456"_qs).hasMatch());  // 16 digits
  EXPECT_FALSE(e164().match(u"+0123456789"_qs).hasMatch());
  EXPECT_FALSE(e164().match(u"12345678"_qs).hasMatch());
}

// One leading @ is dropped after trimming, so @@shop keeps its second. Blank input gives an empty
// text, not the bare base.
TEST(NormalizeSocial, LinksStayHandlesGoAfterTheBase) {
  const QString base = u"https://facebook.com/"_qs;
  EXPECT_EQ(normalizeSocial(u" @shop.bd ", base), u"https://facebook.com/shop.bd");
  EXPECT_EQ(normalizeSocial(u"shop", base), u"https://facebook.com/shop");
  EXPECT_EQ(normalizeSocial(u"@@shop", base), u"https://facebook.com/@shop");
  EXPECT_EQ(normalizeSocial(u"HTTPS://Facebook.com/Shop", base), u"HTTPS://Facebook.com/Shop");
  EXPECT_EQ(normalizeSocial(u"http://x.test/a", base), u"http://x.test/a");
  EXPECT_EQ(normalizeSocial(u"www.facebook.com/shop", base), u"https://www.facebook.com/shop");
  EXPECT_EQ(normalizeSocial(u"@shop", u""), u"shop");
  EXPECT_EQ(normalizeSocial(u"   ", base), u"");
}

}  // namespace
}  // namespace ivrelt
