#include "core/auth/token_store.h"

#include <gtest/gtest.h>

#include "core/platform/in_memory_secure_storage.h"
#include "support/coro.h"

namespace ivrelt::auth {
namespace {

using test::run;

const QString kKey = QStringLiteral("ivrelt.session.v1");
// 2030-01-02T03:04:05.678Z
constexpr std::int64_t kExpiryMicros = 1893553445678LL * 1000;

// The in-memory storage, with switches that make its operations fail as a broken keyring would.
class FlakyStorage final : public platform::SecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (failReads) throw platform::SecureStorageError("secure storage: reading failed: locked");
    co_return co_await entries.read(key);
  }
  QCoro::Task<void> write(QString key, QString value) override {
    if (failWrites) throw platform::SecureStorageError("secure storage: writing failed: locked");
    co_await entries.write(key, value);
  }
  QCoro::Task<void> remove(QString key) override {
    ++removals;
    if (failRemoves) throw platform::SecureStorageError("secure storage: deleting failed: locked");
    co_await entries.remove(key);
  }

  std::optional<QString> stored() { return run(entries.read(kKey)); }
  void store(const QString& text) { run(entries.write(kKey, text)); }

  platform::InMemorySecureStorage entries;
  bool failReads = false;
  bool failWrites = false;
  bool failRemoves = false;
  int removals = 0;
};

class SecureTokenStoreTest : public ::testing::Test {
 protected:
  FlakyStorage storage;
  SecureTokenStore store{storage};
};

TEST(StoredSessionTest, WritesTheTwoMembersInOrderAndReadsThemBack) {
  struct Case {
    const char* name;
    Instant expiresAt;
    const char* json;
  };
  const Case cases[] = {
      {"UTC", Instant::fromUtcMicros(kExpiryMicros),
       R"({"refreshToken":"r-1","expiresAt":"2030-01-02T03:04:05.678Z"})"},
      {"UTC with microseconds", Instant::fromUtcMicros(kExpiryMicros + 9),
       R"({"refreshToken":"r-1","expiresAt":"2030-01-02T03:04:05.678009Z"})"},
      {"without a zone", Instant::fromLocalCivilMicros(kExpiryMicros),
       R"({"refreshToken":"r-1","expiresAt":"2030-01-02T03:04:05.678"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StoredSession session{QStringLiteral("r-1"), c.expiresAt};
    EXPECT_EQ(session.toJson().dump(), c.json);
    EXPECT_EQ(StoredSession::fromJson(session.toJson()), session);
  }
}

TEST(StoredSessionTest, ReadsOnlyANonEmptyTokenWithAnExpiryThatIsADateAndTime) {
  struct Case {
    const char* json;
    bool valid;
  };
  const Case cases[] = {
      {R"({"refreshToken":"r-1","expiresAt":"2030-01-02T03:04:05.678Z"})", true},
      {R"({"expiresAt":"2030-01-02T03:04:05Z","refreshToken":"r-1","extra":1})", true},
      {R"({"refreshToken":"r-1","expiresAt":"2030-01-02"})", true},
      {R"({"refreshToken":"","expiresAt":"2030-01-02T03:04:05Z"})", false},
      {R"({"refreshToken":7,"expiresAt":"2030-01-02T03:04:05Z"})", false},
      {R"({"expiresAt":"2030-01-02T03:04:05Z"})", false},
      {R"({"refreshToken":"r-1"})", false},
      {R"({"refreshToken":"r-1","expiresAt":null})", false},
      {R"({"refreshToken":"r-1","expiresAt":"next week"})", false},
      {R"({"refreshToken":"r-1","expiresAt":1893553445})", false},
      {R"([{"refreshToken":"r-1","expiresAt":"2030-01-02T03:04:05Z"}])", false},
      {R"("r-1")", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(StoredSession::fromJson(Json::parse(c.json)).has_value(), c.valid);
  }
}

TEST(StoredSessionTest, IsExpiredFromItsExpiryOn) {
  const StoredSession session{QStringLiteral("r-1"), Instant::fromUtcMicros(kExpiryMicros)};
  EXPECT_FALSE(session.isExpired(Instant::fromUtcMicros(kExpiryMicros - 1)));
  EXPECT_TRUE(session.isExpired(Instant::fromUtcMicros(kExpiryMicros)));
  EXPECT_TRUE(session.isExpired(Instant::fromUtcMicros(kExpiryMicros + 1)));
}

TEST_F(SecureTokenStoreTest, ReadsTheSessionItWrote) {
  EXPECT_EQ(run(store.read()), std::nullopt);

  const StoredSession first{QStringLiteral("r-1"), Instant::fromUtcMicros(kExpiryMicros + 9)};
  const StoredSession second{QStringLiteral("r-2"), Instant::fromLocalCivilMicros(kExpiryMicros)};
  run(store.write(first));
  EXPECT_EQ(storage.stored(), QStringLiteral(R"({"refreshToken":"r-1","expiresAt":"2030-01-02T03:04:05.678009Z"})"));
  EXPECT_EQ(run(store.read()), first);
  run(store.write(second));
  EXPECT_EQ(run(store.read()), second);

  run(store.clear());
  run(store.clear());
  EXPECT_EQ(storage.stored(), std::nullopt);
  EXPECT_EQ(run(store.read()), std::nullopt);
}

TEST_F(SecureTokenStoreTest, DeletesAValueThatIsNotJsonAndKeepsJsonThatIsNoSession) {
  struct Case {
    const char* text;
    bool kept;
  };
  const Case cases[] = {
      {"not json", false},
      {"", false},
      {R"({"refreshToken":"r-1","expiresAt":)", false},
      {R"({"refreshToken":"","expiresAt":"2030-01-02T03:04:05Z"})", true},
      {R"({"refreshToken":"r-1","expiresAt":"soon"})", true},
      {R"({"refreshToken":"r-1"})", true},
      {"[]", true},
      {"42", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    storage.store(QString::fromUtf8(c.text));
    EXPECT_EQ(run(store.read()), std::nullopt);
    EXPECT_EQ(storage.stored(), c.kept ? std::optional(QString::fromUtf8(c.text)) : std::nullopt);
  }
}

TEST_F(SecureTokenStoreTest, AStorageErrorIsUnavailableNotSignedOutAndDeletesNothing) {
  const StoredSession session{QStringLiteral("r-1"), Instant::fromUtcMicros(kExpiryMicros)};
  run(store.write(session));
  storage.failReads = true;

  EXPECT_THROW(run(store.read()), TokenStoreUnavailable);
  EXPECT_EQ(storage.removals, 0);

  storage.failReads = false;
  EXPECT_EQ(run(store.read()), session);
}

TEST_F(SecureTokenStoreTest, IgnoresAFailedDeletionOfAnUndecodableValue) {
  storage.store(QStringLiteral("not json"));
  storage.failRemoves = true;
  EXPECT_EQ(run(store.read()), std::nullopt);
  EXPECT_EQ(storage.removals, 1);
}

TEST_F(SecureTokenStoreTest, FailedWritesAndDeletionsReachTheCaller) {
  storage.failWrites = true;
  storage.failRemoves = true;
  EXPECT_THROW(run(store.write({QStringLiteral("r-1"), Instant::fromUtcMicros(kExpiryMicros)})), TokenStoreUnavailable);
  EXPECT_THROW(run(store.clear()), TokenStoreUnavailable);
}

}  // namespace
}  // namespace ivrelt::auth
