/*
 * Checks when an access token counts as expiring, how the holder replaces and clears its token,
 * and that printed forms hide the secrets. The expiry cases run against one fixed instant passed
 * in as the current time, so their results do not depend on when the tests run.
 */
#include "core/auth/access_token.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/auth/stored_session.h"

namespace ivrelt::auth {
namespace {

using std::chrono::seconds;

constexpr std::int64_t kNowMicros = 1893553445678LL * 1000;
// Written out, this instant is 2030-01-02T03:04:05.678Z, the text the masking test expects.
constexpr Instant kNow = Instant::fromUtcMicros(kNowMicros);

// Negative seconds give an instant before kNow, which is how the table gets a token already
// expired.
Instant later(seconds s) { return Instant::fromUtcMicros(kNowMicros + s.count() * 1'000'000); }

TEST(AccessTokenTest, CountsAsExpiringFromSixtySecondsBeforeItsExpiry) {
  struct Case {
    seconds left;
    bool expiring;
  };
  // The limit itself counts as expiring: 61 seconds left is still fine, 60 is not.
  const Case cases[] = {{seconds(3600), false}, {seconds(61), false}, {seconds(60), true},
                        {seconds(1), true},     {seconds(0), true},   {seconds(-5), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left.count());
    EXPECT_EQ((AccessToken{QStringLiteral("a-1"), later(c.left)}.expiresWithin(kNow)), c.expiring);
  }
  EXPECT_FALSE(AccessToken::withLifetime(QStringLiteral("a-1"), seconds(900)).expiresWithin());
}

TEST(AccessTokenTest, ALifetimeOf900SecondsExpiresFrom840SecondsOn) {
  const auto token = AccessToken::withLifetime(QStringLiteral("a-1"), seconds(900), kNow);
  EXPECT_EQ(token.expiresAt, later(seconds(900)));
  // At 839 seconds 61 remain, and at 840 exactly 60 remain.
  EXPECT_FALSE(token.expiresWithin(later(seconds(839))));
  EXPECT_TRUE(token.expiresWithin(later(seconds(840))));
}

TEST(AccessTokenHolderTest, HoldsOneTokenUntilReplacedOrCleared) {
  AccessTokenHolder holder;
  EXPECT_EQ(holder.current(), std::nullopt);
  holder.set({QStringLiteral("a-1"), later(seconds(900))});
  // The newer token expires sooner than the first, so this also shows that the last one set wins,
  // not the longest lived.
  holder.set({QStringLiteral("a-2"), later(seconds(60))});
  EXPECT_EQ(holder.current(), (AccessToken{QStringLiteral("a-2"), later(seconds(60))}));
  holder.clear();
  EXPECT_EQ(holder.current(), std::nullopt);
}

TEST(TokenTextFormTest, MasksTheTokens) {
  const AccessToken access{QStringLiteral("secret-access"), kNow};
  const StoredSession session{QStringLiteral("secret-refresh"), kNow};
  EXPECT_EQ(access.toString(), QStringLiteral("AccessToken(token: ***, expiresAt: 2030-01-02T03:04:05.678Z)"));
  EXPECT_EQ(session.toString(),
            QStringLiteral("StoredSession(refreshToken: ***, expiresAt: 2030-01-02T03:04:05.678Z)"));
  // Streaming is checked apart from toString. Both token texts contain the word secret, so one
  // search covers both.
  std::ostringstream out;
  out << access << ' ' << session;
  EXPECT_EQ(out.str().find("secret"), std::string::npos);
}

}  // namespace
}  // namespace ivrelt::auth
