// The account security page's rules by table: the order of the devices, the has-password flag,
// the authenticator code, the recovery codes file, the names and the password checks.
#include <gtest/gtest.h>

#include "core/api/api_problem.h"
#include "core/api/generated/models/account.h"
#include "features/security/model/security_rules.h"

namespace ivrelt::security {
namespace {

// Calls the security rules directly with fixed values and compares what they return; no screen,
// service or event loop takes part. Most of the tests walk a table whose rows carry a name, and
// SCOPED_TRACE puts that name into the failure message. Problems come back as optional string
// keys, where an empty optional means that nothing is wrong. Sessions are built from JSON by the
// helper here, which leaves lastUsedAt out altogether when it is given null, as for a device that
// was never used.
api::SessionDto securitySession(const char* id, bool current, const char* createdAt, const char* lastUsedAt) {
  Json j = {{"id", id}, {"createdAt", createdAt}, {"expiresAt", "2027-01-01T00:00:00Z"}, {"current", current}};
  if (lastUsedAt) j["lastUsedAt"] = lastUsedAt;
  return api::SessionDto::fromJson(j);
}

TEST(SecuritySessions, PutTheCurrentFirstThenTheLastUsedNewestFirst) {
  // Listed out of order on purpose of the check: "latest" has the oldest creation date and "here"
  // an older last use than "old", so sorting by one date alone gives another result.
  const std::vector<api::SessionDto> sessions = {
      securitySession("old", false, "2026-01-01T00:00:00Z", "2026-02-01T00:00:00Z"),
      securitySession("here", true, "2025-06-01T00:00:00Z", "2026-01-15T00:00:00Z"),
      securitySession("never-used", false, "2026-03-01T00:00:00Z", nullptr),
      securitySession("latest", false, "2025-01-01T00:00:00Z", "2026-03-05T00:00:00Z"),
  };
  QStringList order;
  for (const api::SessionDto& s : sortedSessions(sessions)) order << s.id;
  // "here" leads because it is current, although it was last used on 15 January. The rest go by
  // last use: "latest" on 5 March, then "never-used", which has no last use and stands by its
  // creation on 1 March, then "old" on 1 February.
  EXPECT_EQ(order, QStringList({"here", "latest", "never-used", "old"}));
}

TEST(SecurityAccount, CountAsHavingAPasswordUnlessTheIdentitiesSayFalse) {
  using A = AsyncValue<api::ConnectedAccountsDto>;
  const auto accounts = [](bool has) {
    return api::ConnectedAccountsDto::fromJson({{"hasPassword", has}, {"providers", Json::array()}});
  };
  struct Case {
    const char* name;
    A value;
    bool want;
  };
  // An account still loading or failed to load counts as having a password; only loaded data that
  // says false turns it off. Screens that ask this too early therefore get true even for an
  // account without one.
  const Case cases[] = {
      {"loading", A::loading(), true},
      {"failed", A::failure(std::make_exception_ptr(ApiProblem(ApiProblemKind::network))), true},
      {"true", A::data(accounts(true)), true},
      {"false", A::data(accounts(false)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasPassword(c.value), c.want);
  }
}

TEST(SecurityTwoFactor, TakeSixDigitsOfEitherScriptWithSpacesAndNothingElse) {
  using O = std::optional<QString>;
  struct Case {
    const char* name;
    const char* typed;
    O code;
  };
  // Spaces are dropped and Bengali digits become ASCII before the six are counted, so the code
  // sent on is plain ASCII whatever was typed. Arabic digits are refused although Unicode counts
  // them as digits too, so a general digit test would not do here.
  const Case cases[] = {
      {"Bengali with a space", "১২৩ ৪৫৬", QStringLiteral("123456")},
      {"ASCII", "654321", QStringLiteral("654321")},
      {"mixed scripts", "12৩4 5৬", QStringLiteral("123456")},
      {"five digits", "12345", std::nullopt},
      {"seven digits", "1234567", std::nullopt},
      {"letters", "12a456", std::nullopt},
      {"other script digits", "١٢٣٤٥٦", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(totpCode(QString::fromUtf8(c.typed)), c.code);
  }
  // The field drops what it does not allow and holds seven characters.
  EXPECT_EQ(codeFieldText(QString::fromUtf8("1a2-৩ 4b5x6")), QString::fromUtf8("12৩ 456"));
  // The space counts towards the seven: of these nine characters the first seven stay, which is
  // room for six digits and one space.
  EXPECT_EQ(codeFieldText(QStringLiteral("123 45678")), QStringLiteral("123 456"));
}

TEST(SecurityTwoFactor, WriteTheCodesFileWithLineFeedsOnlyAndAFinalOne) {
  // The layout is the heading, the account, an empty line and then one code to a line.
  EXPECT_EQ(recoveryCodesFile({"aaaa-1111", "bbbb-2222"}, QStringLiteral("rina@shop.bd"), QStringLiteral("Codes")),
            QByteArray("Codes\nrina@shop.bd\n\naaaa-1111\nbbbb-2222\n"));
  // With no account its line stays, only empty, so the codes begin on the fourth line either way.
  // The last empty piece of the split is what proves the final line feed.
  const QByteArray unlabelled = recoveryCodesFile({"aaaa-1111", "bbbb-2222"}, QString(), QString::fromUtf8("কোড — এক"));
  EXPECT_EQ(unlabelled.split('\n'),
            QList<QByteArray>({QString::fromUtf8("কোড — এক").toUtf8(), "", "", "aaaa-1111", "bbbb-2222", ""}));
  EXPECT_FALSE(unlabelled.contains('\r'));
  // These three bytes are the UTF-8 byte order mark. The heading has characters outside ASCII, so
  // this is the case where a writer might add one.
  EXPECT_FALSE(unlabelled.startsWith("\xEF\xBB\xBF"));
  // The first value wins, the second stands in for it, and with neither the label is empty and not
  // a dash.
  EXPECT_EQ(accountLabel(std::nullopt, QStringLiteral("017")), "017");
  EXPECT_EQ(accountLabel(QStringLiteral("a@b.bd"), QStringLiteral("017")), "a@b.bd");
  EXPECT_EQ(accountLabel(std::nullopt, std::nullopt), "");
}

TEST(SecurityProfile, NameDevicesAndCheckThePasswordsAsTyped) {
  using O = std::optional<QString>;
  EXPECT_EQ(profileName(std::nullopt, std::nullopt), "—");
  EXPECT_EQ(profileName(std::nullopt, QStringLiteral("Akter")), "Akter");
  EXPECT_EQ(profileName(QStringLiteral("Rina"), QStringLiteral("Akter")), "Rina Akter");
  // A name of blanks counts as no name, so a space and an empty string give the dash and not a
  // lone space.
  EXPECT_EQ(profileName(QStringLiteral(" "), QString()), "—");

  struct Device {
    const char* label;
    bool phone;
  };
  // Letter case matters: "Android" and "iOS" as written make a phone, while "android tablet" and
  // "IOS device" do not.
  const Device devices[] = {{"Chrome on Android", true}, {"Safari on iOS", true}, {"android tablet", false},
                            {"IOS device", false},       {"Windows PC", false},   {"", false}};
  for (const Device& d : devices) {
    SCOPED_TRACE(d.label);
    EXPECT_EQ(phoneDevice(QString::fromLatin1(d.label)), d.phone);
  }

  // Blanks alone do not fill a required name. The result is a key for the strings, not the text
  // shown.
  EXPECT_EQ(nameProblems(QStringLiteral("  ")).first, O(QStringLiteral("m.fieldRequired")));
  EXPECT_EQ(nameProblems(QStringLiteral("Rina")).first, std::nullopt);

  struct Case {
    const char* name;
    const char* current;
    const char* fresh;
    const char* repeat;
    PasswordProblems want;
  };
  // Fields not named in a row stay empty, and the whole struct is compared, so a problem reported
  // on the wrong field fails the row too. Ten is the least length: nine characters are refused,
  // and the matching repeat adds no second problem. The trailing space counts as a mismatch
  // because passwords are never trimmed.
  const Case cases[] = {
      {"fine", "old", "0123456789", "0123456789", {}},
      {"nine characters", "old", "012345678", "012345678", {.fresh = QStringLiteral("m.passwordTooShort")}},
      {"repeat with a trailing space",
       "old",
       "0123456789",
       "0123456789 ",
       {.repeat = QStringLiteral("desk.settings.security.passwordMismatch")}},
      {"no current", "", "0123456789", "0123456789", {.current = QStringLiteral("m.fieldRequired")}},
      // Ten UTF-16 units: five characters outside the basic plane.
      {"astral characters", "old", "😀😀😀😀😀", "😀😀😀😀😀", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(passwordProblems(QString::fromUtf8(c.current), QString::fromUtf8(c.fresh), QString::fromUtf8(c.repeat)),
              c.want);
  }
}

}  // namespace
}  // namespace ivrelt::security
