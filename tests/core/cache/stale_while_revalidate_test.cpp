#include "core/cache/stale_while_revalidate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "core/api/api_problem.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::run;

struct Note {
  std::string text;
  int count = 0;

  static Note fromJson(const Json& json) {
    Note n;
    n.text = json.at("text").get<std::string>();
    n.count = json.at("count").get<int>();
    return n;
  }
  Json toJson() const {
    Json j = Json::object();
    j["text"] = text;
    j["count"] = count;
    return j;
  }
  friend bool operator==(const Note&, const Note&) = default;
};

Note note(const char* text, int count) {
  Note n;
  n.text = text;
  n.count = count;
  return n;
}

std::optional<ApiProblemKind> problemKind(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiProblem& p) {
    return p.kind();
  } catch (...) {
  }
  return std::nullopt;
}

const QString kShop = QStringLiteral("shop-1");
const QString kStaleWhileRevalidateKey = QStringLiteral("home:7");

// Takes up to `limit` values, then drops the stream; a failure ends up in `error`.
template <class T>
QCoro::Task<> collect(QCoro::AsyncGenerator<Cached<T>> stream, std::vector<Cached<T>>& out, std::exception_ptr& error,
                      std::vector<std::string>& log, std::size_t limit) {
  try {
    auto it = co_await stream.begin();
    while (it != stream.end()) {
      out.push_back(*it);
      log.push_back((*it).fresh ? "fresh" : "stale");
      if (out.size() == limit) co_return;
      co_await ++it;
    }
  } catch (...) {
    error = std::current_exception();
  }
}

class StaleWhileRevalidateTest : public ::testing::Test {
 protected:
  StaleWhileRevalidateTest() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {}

  void storeRow(const QString& scope, const std::string& json) {
    run(db_->writeJson(scope, kStaleWhileRevalidateKey, QString::fromStdString(json), rowTime_));
  }
  std::optional<CachedJson> row(const QString& scope = kShop) {
    return run(db_->readJson(scope, kStaleWhileRevalidateKey));
  }

  // A fetch that answers `value`, or fails with a network problem when there is none.
  std::function<QCoro::Task<Note>()> fetch(std::optional<Note> value) {
    return [this, value]() -> QCoro::Task<Note> {
      log_.push_back("fetch");
      if (!value) throw ApiProblem(ApiProblemKind::network);
      co_return *value;
    };
  }

  void listen(std::function<QCoro::Task<Note>()> f, std::size_t limit = 2) {
    run(collect<Note>(staleWhileRevalidate<Note>(db_, kShop, kStaleWhileRevalidateKey, std::move(f)), seen_, error_,
                      log_, limit));
  }

  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  const QDateTime rowTime_ = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  std::vector<Cached<Note>> seen_;
  std::exception_ptr error_;
  std::vector<std::string> log_;
};

TEST_F(StaleWhileRevalidateTest, YieldsTheStoredValueThenFetchesStoresAndYieldsTheFreshOne) {
  storeRow(kShop, R"({"text":"old","count":1})");
  const Instant before = *Instant::fromQDateTime(QDateTime::currentDateTime());

  listen(fetch(note("new", 2)));

  ASSERT_FALSE(error_);
  EXPECT_EQ(log_, (std::vector<std::string>{"stale", "fetch", "fresh"}));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].value, note("old", 1));
  EXPECT_FALSE(seen_[0].fresh);
  EXPECT_EQ(seen_[0].savedAt, *Instant::fromQDateTime(rowTime_.toLocalTime()));

  const Cached<Note>& fresh = seen_[1];
  EXPECT_EQ(fresh.value, note("new", 2));
  EXPECT_TRUE(fresh.fresh);
  EXPECT_TRUE(fresh.savedAt.isLocal());
  EXPECT_GE(fresh.savedAt, before);

  // Stored before it was yielded, compact, at the yielded time in whole seconds.
  const auto stored = row();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->json, QStringLiteral(R"({"text":"new","count":2})"));
  EXPECT_EQ(Instant::fromQDateTime(stored->savedAt.toLocalTime())->micros(),
            fresh.savedAt.micros() / 1'000'000 * 1'000'000);
}

TEST_F(StaleWhileRevalidateTest, WithoutARowOnlyTheFreshValueComesAndOtherScopesStayApart) {
  storeRow(QStringLiteral("shop-2"), R"({"text":"other shop","count":9})");

  listen(fetch(note("new", 2)));

  ASSERT_FALSE(error_);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_TRUE(seen_[0].fresh);
  EXPECT_EQ(seen_[0].value, note("new", 2));
  EXPECT_EQ(row(QStringLiteral("shop-2"))->json, QStringLiteral(R"({"text":"other shop","count":9})"));
}

TEST_F(StaleWhileRevalidateTest, AnUnreadableStoredEntryIsSkippedAndReplaced) {
  for (const std::string stored : {"not json", "[1,2]", R"("text")", R"({"text":"no count"})"}) {
    SCOPED_TRACE(stored);
    seen_.clear();
    log_.clear();
    storeRow(kShop, stored);

    listen(fetch(note("new", 2)));

    ASSERT_FALSE(error_);
    EXPECT_EQ(log_, (std::vector<std::string>{"fetch", "fresh"}));
    EXPECT_EQ(row()->json, QStringLiteral(R"({"text":"new","count":2})"));
  }
}

TEST_F(StaleWhileRevalidateTest, AFailedFetchAfterAStoredValueEndsWithThatFailureAndStoresNothing) {
  storeRow(kShop, R"({"text":"old","count":1})");

  listen(fetch(std::nullopt));

  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_FALSE(seen_[0].fresh);
  EXPECT_EQ(problemKind(error_), ApiProblemKind::network);
  const auto stored = row();
  EXPECT_EQ(stored->json, QStringLiteral(R"({"text":"old","count":1})"));
  EXPECT_EQ(stored->savedAt, rowTime_);
}

TEST_F(StaleWhileRevalidateTest, AFailedFetchWithoutARowYieldsOnlyTheFailure) {
  listen(fetch(std::nullopt));

  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(problemKind(error_), ApiProblemKind::network);
  EXPECT_FALSE(row());
}

TEST_F(StaleWhileRevalidateTest, AFailedReadOfTheRowEndsTheStreamBeforeAnyFetch) {
  // A regular file where the database's folder should be: the database never opens.
  const QString blocker = dir_.filePath(QStringLiteral("not-a-folder"));
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  db_ = std::make_shared<AppDatabase>(blocker + QStringLiteral("/ivrelt_pos.sqlite"));

  listen(fetch(note("new", 2)));

  EXPECT_TRUE(seen_.empty());
  EXPECT_TRUE(error_);
  EXPECT_FALSE(problemKind(error_));
  EXPECT_TRUE(log_.empty());
}

TEST_F(StaleWhileRevalidateTest, DroppingTheStreamAfterTheStoredValueSkipsTheFetch) {
  storeRow(kShop, R"({"text":"old","count":1})");

  listen(fetch(note("new", 2)), 1);

  EXPECT_EQ(log_, std::vector<std::string>{"stale"});
  EXPECT_EQ(row()->json, QStringLiteral(R"({"text":"old","count":1})"));
}

TEST_F(StaleWhileRevalidateTest, NothingRunsUntilTheStreamIsBegun) {
  { auto stream = staleWhileRevalidate<Note>(db_, kShop, kStaleWhileRevalidateKey, fetch(note("new", 2))); }
  test::drainEvents();
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(row());
}

TEST_F(StaleWhileRevalidateTest, ListsUseTheirOwnEncoding) {
  using Notes = std::vector<Note>;
  auto encode = [](const Notes& notes) {
    Json items = Json::array();
    for (const auto& n : notes) items.push_back(n.toJson());
    Json j = Json::object();
    j["items"] = items;
    return j;
  };
  auto decode = [](const Json& json) {
    Notes out;
    for (const auto& item : json.at("items")) out.push_back(Note::fromJson(item));
    return out;
  };
  storeRow(kShop, R"({"items":[{"text":"a","count":1}]})");
  const Notes fetched = {note("a", 1), note("b", 2)};

  std::vector<Cached<Notes>> seen;
  std::exception_ptr error;
  std::vector<std::string> log;
  run(collect<Notes>(staleWhileRevalidate<Notes>(
                         db_, kShop, kStaleWhileRevalidateKey, [fetched]() -> QCoro::Task<Notes> { co_return fetched; },
                         decode, encode),
                     seen, error, log, 2));

  ASSERT_FALSE(error);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].value, Notes{note("a", 1)});
  EXPECT_EQ(seen[1].value, fetched);
  EXPECT_EQ(row()->json, QStringLiteral(R"({"items":[{"text":"a","count":1},{"text":"b","count":2}]})"));
}

}  // namespace
}  // namespace ivrelt
