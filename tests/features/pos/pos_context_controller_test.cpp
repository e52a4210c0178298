// The counter context loaded in a signed-in root container over the fake service on 127.0.0.1,
// with a real database file: which failure wins, the snapshot fallback and its age limit, the
// register reload, and answers that arrive after the shop changed.
#include "features/pos/public/pos_context_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/api/model_read_error.h"
#include "core/async/async.h"
#include "pos_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::q;
using test::run;
using test::spinUntil;

// Loads posContextProvider against scripted answers to the access, settings, registers and store
// calls, then checks the resulting state and the snapshot entry in the till table. The default
// answers build their register ids and store names from the shop in the x-tenant-id header, so a
// test can see whose data ended up where. A fixture test restores the session, stores a snapshot
// if it needs one, and then signs in, which is when the load begins; table tests repeat these
// steps on a separate rig for each row. Races are staged with a latch that holds a chosen answer
// inside the service until the test has switched shop or reloaded.
std::string shopOf(const FakeRequest& r) { return r.header("x-tenant-id").value_or("none"); }

// The message is the same for every failure, so what tells one refusal from another in these tests
// is the status.
FakeAnswer problemAnswer(int status) { return FakeAnswer::json(Json{{"message", "refused"}}, status); }

// What a load ended in, for the tables: "context", "not available" or "problem <kind> <status>".
std::string outcome(const AsyncValue<PosContext>& v) {
  // Asked first because a value that is loading again can still hold the previous shop's context,
  // which must not pass for a result.
  if (v.isLoading()) return "loading";
  if (v.errorAs<PosNotAvailable>()) return "not available";
  if (const ApiProblem* p = v.errorAs<ApiProblem>()) {
    // The status is added when there is one. A service that answers 500 gives "problem server
    // 500", while a dropped connection has no status and gives "problem network".
    return "problem " + apiProblemKindName(p->kind()).toStdString() +
           (p->status() ? " " + std::to_string(*p->status()) : std::string());
  }
  // Catches errors of other types, so that they do not read as a context in the tables.
  if (v.hasError()) return "other error";
  return "context";
}

// A context of s-1 as an earlier run stored it.
std::string storedSnapshot(const std::vector<std::string>& registers = {"r-old"}) {
  // Built as a real context and written with its own toJson, so the entry has the form the
  // controller itself stores. The register r-old is an id that no scripted service answer uses,
  // which marks data that came from the snapshot.
  PosContext c;
  c.tenantId = q("s-1");
  c.tenantName = q("Shop s-1");
  c.tenantSlug = q("s-1");
  c.memberName = q("u-1@example.com");
  c.permissions = {q("shop.read"), q("pos.sell")};
  c.settings = api::ShopSettingsDto::fromJson(test::settingsJson());
  for (const auto& id : registers) c.registers.push_back(api::PosRegisterDto::fromJson(test::registerJson(id)));
  return c.toJson().dump();
}

// Every call of a load fails as if the service could not be reached.
void allUnreachable(test::SessionRig& rig) {
  for (const char* path : {test::kAccessPath, test::kSettingsPath, test::kRegistersPath, test::kStorePath}) {
    rig.service.on("GET", path, FakeAnswer::dropped());
  }
}

// Signs u-1 in to s-1 on a restored rig and waits for the context's first result.
AsyncValue<PosContext> loadIn(test::SessionRig& rig) {
  run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
  // The subscription keeps the provider in use while the first result is awaited. It ends with
  // this function, which is why the result is returned as a copy.
  const Subscription sub = rig.container->listen(
      posContextProvider, [](const AsyncValue<PosContext>&) {}, true);
  EXPECT_TRUE(spinUntil([&] { return !rig.container->read(posContextProvider).isLoading(); }));
  return rig.container->read(posContextProvider);
}

// Signed in to s-1 (of s-1 and s-2) on a clock the test sets. Every call answers per shop
// unless a test scripts it otherwise.
class PosContextTest : public ::testing::Test {
 protected:
  // Sets the answers before anything signs in. A test may call on for the same path later, before
  // its own sign-in, to replace one of them.
  PosContextTest() {
    rig.service.on("GET", test::kAccessPath, [](const FakeRequest& r) {
      return FakeAnswer::json(test::accessJson(shopOf(r), {"shop.read", "pos.sell"}));
    });
    // The same for every shop, unlike the other three, so the settings cannot show which shop was
    // loaded.
    rig.service.on("GET", test::kSettingsPath, FakeAnswer::json(test::settingsJson()));
    rig.service.on("GET", test::kRegistersPath,
                   [](const FakeRequest& r) { return FakeAnswer::json(test::registersJson({shopOf(r) + "-r"})); });
    rig.service.on("GET", test::kStorePath,
                   [](const FakeRequest& r) { return FakeAnswer::json(test::storeJson("Store " + shopOf(r))); });
  }
  // Frees a handler that is still waiting when a test stops early at a failed ASSERT. The
  // destructor's body runs before the members are destroyed, so the latch and the service still
  // exist at this point.
  ~PosContextTest() override { latch.release(); }

  // The restore of a device without a stored session forgets the till's offline data, so a
  // snapshot is stored between the restore and the sign-in.
  void restore() {
    // The clock reads the member at each call, so a later change of now takes effect without
    // building the container again.
    rig.startSettled({override(clockProvider, auth::Clock([this] { return now; }))});
  }
  void signIn() {
    // The session knows both shops, which lets a test switch to s-2 later. The first load is for
    // s-1.
    run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"})));
    watching = rig.container->listen(
        posContextProvider, [](const AsyncValue<PosContext>&) {}, true);
  }
  void start() {
    restore();
    signIn();
  }
  const AsyncValue<PosContext>& state() { return rig.container->read(posContextProvider); }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a timeout
  // the test is marked as failed and still goes on with the loading state.
  const AsyncValue<PosContext>& settled() {
    EXPECT_TRUE(spinUntil([this] { return !state().isLoading(); })) << "the context never settled";
    return state();
  }
  PosContextController& controller() { return rig.container->notifier(posContextProvider); }

  std::optional<CachedJson> snapshot(const char* shop) {
    return run(rig.db->tillRead(q(shop), QString::fromLatin1(kSnapshotEntry)));
  }
  CachedJson storeSnapshot(const std::string& json) {
    // Reads the entry back after writing, because the saved time is set by the database and is not
    // known here. The dereference relies on the write having succeeded.
    run(rig.db->tillWrite(q("s-1"), QString::fromLatin1(kSnapshotEntry), QString::fromStdString(json)));
    return *snapshot("s-1");
  }
  // Moves the stored snapshot's saved time back by that much.
  void ageSnapshot(int seconds) {
    // Changes the file through a connection of its own, past the database class. The key is
    // spelled out in the SQL and must equal kSnapshotEntry, or the UPDATE matches no row. It moves
    // the snapshots of all shops, as it does not filter by shop.
    test::RawSqlite(rig.dbPath())
        .exec("UPDATE till_entries SET saved_at = saved_at - " + std::to_string(seconds) +
              " WHERE entry_key = 'snapshot'");
  }
  void serviceUnreachable() { allUnreachable(rig); }
  std::vector<std::string> registerIds(const PosContext& c) {
    std::vector<std::string> ids;
    for (const auto& r : c.registers) ids.push_back(r.id.toStdString());
    return ids;
  }
  std::vector<std::string> storedRegisterIds(const char* shop) {
    const auto entry = snapshot(shop);
    // No entry gives an empty list, so callers can poll this until the snapshot has been written.
    if (!entry) return {};
    const Json stored = Json::parse(entry->json.toStdString());
    std::vector<std::string> ids;
    for (const Json& r : stored["registers"]) ids.push_back(r["id"]);
    return ids;
  }

  // Members are destroyed in reverse order, so the subscription in watching ends while the
  // container inside the rig still exists.
  test::SessionRig rig;
  Instant now = Instant::nowUtc();
  Subscription watching;
  test::AnswerLatch latch;
};

TEST_F(PosContextTest, ALoadBuildsTheContextFromTheFourCallsAndStoresItsSnapshot) {
  start();
  const AsyncValue<PosContext>& v = settled();
  ASSERT_EQ(outcome(v), "context");
  const PosContext& c = v.value();
  EXPECT_EQ(c.tenantId, q("s-1"));
  EXPECT_EQ(c.tenantName, q("Shop s-1"));
  EXPECT_EQ(c.tenantSlug, q("s-1"));
  EXPECT_EQ(c.memberName, q("u-1@example.com"));
  EXPECT_TRUE(c.posOnly);
  EXPECT_EQ(c.permissions, (QStringList{q("shop.read"), q("pos.sell")}));
  EXPECT_EQ(c.storefrontUrl, q("https://s-1.example.com"));
  EXPECT_EQ(c.store.name, q("Store s-1"));
  EXPECT_EQ(c.store.slug, q("store-slug"));
  EXPECT_EQ(c.store.currency, q("USD"));
  EXPECT_EQ(c.store.phone, q("01700000000"));
  EXPECT_EQ(c.store.facebook, q("https://facebook.com/shop"));
  EXPECT_EQ(registerIds(c), std::vector<std::string>{"s-1-r"});
  // An empty snapshotAt marks a context that came from the service. A context read from the till
  // entry carries the time it was saved.
  EXPECT_FALSE(c.snapshotAt.has_value());
  for (const char* path : {test::kAccessPath, test::kSettingsPath, test::kRegistersPath, test::kStorePath}) {
    EXPECT_EQ(rig.requestsTo(path), 1u) << path;
  }

  // The context can be visible before its snapshot is in the database, so the entry is polled for
  // instead of read once.
  ASSERT_TRUE(spinUntil([this] { return snapshot("s-1").has_value(); })) << "no snapshot was stored";
  // The whole document is compared, so a field that is in toJson but missing from the stored entry
  // would show up here.
  EXPECT_EQ(Json::parse(snapshot("s-1")->json.toStdString()), c.toJson());
}

// The rows fix the order in which failures are judged: access comes before settings and the store,
// settings before registers, and a store outage before registers. The time at which the answers
// arrive must not matter.
TEST_F(PosContextTest, TheFirstFailureInCallOrderDecidesWhateverFailedFirstInTime) {
  struct Call {
    const char* path;
    std::optional<FakeAnswer> answer;  // none: answers normally
  };
  struct Case {
    const char* name;
    std::vector<Call> calls;
    std::string want;
  };
  // Makes the failure that should win arrive 150 ms late, well after the other one. Code that took
  // the first failure to arrive would fail these rows.
  const auto slow = [](FakeAnswer a) { return a.withDelay(std::chrono::milliseconds(150)); };
  // The store call is judged more mildly than the rest: an answer of 404, 403 or 500 costs just
  // the store block. No answer at all counts as an outage and fails the load when there is no
  // snapshot.
  const std::vector<Case> cases = {
      {"everything answers", {}, "context"},
      {"access 404", {{test::kAccessPath, problemAnswer(404)}}, "not available"},
      {"settings 404 after a good access", {{test::kSettingsPath, problemAnswer(404)}}, "not available"},
      {"registers 404", {{test::kRegistersPath, problemAnswer(404)}}, "not available"},
      {"store 404 only loses the block", {{test::kStorePath, problemAnswer(404)}}, "context"},
      {"store 403 only loses the block", {{test::kStorePath, problemAnswer(403)}}, "context"},
      {"store 500 only loses the block", {{test::kStorePath, problemAnswer(500)}}, "context"},
      {"store unreachable, nothing stored", {{test::kStorePath, FakeAnswer::dropped()}}, "problem network"},
      {"access 403", {{test::kAccessPath, problemAnswer(403)}}, "problem forbidden 403"},
      {"settings 500", {{test::kSettingsPath, problemAnswer(500)}}, "problem server 500"},
      {"registers unreachable", {{test::kRegistersPath, FakeAnswer::dropped()}}, "problem network"},
      {"slow access 403 before a quick settings 404",
       {{test::kAccessPath, slow(problemAnswer(403))}, {test::kSettingsPath, problemAnswer(404)}},
       "problem forbidden 403"},
      {"slow settings 500 before a quick registers 404",
       {{test::kSettingsPath, slow(problemAnswer(500))}, {test::kRegistersPath, problemAnswer(404)}},
       "problem server 500"},
      {"slow store outage before a quick registers 404",
       {{test::kStorePath, slow(FakeAnswer::dropped())}, {test::kRegistersPath, problemAnswer(404)}},
       "problem network"},
      {"slow access 404 before a quick store outage",
       {{test::kAccessPath, slow(problemAnswer(404))}, {test::kStorePath, FakeAnswer::dropped()}},
       "not available"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Every row gets its own service and database. With a shared one, the snapshot of a row that
    // loads well would turn a later network row into a context.
    test::SessionRig local;
    local.service.on("GET", test::kAccessPath, FakeAnswer::json(test::accessJson("s-1", {"shop.read", "pos.sell"})));
    local.service.on("GET", test::kSettingsPath, FakeAnswer::json(test::settingsJson()));
    local.service.on("GET", test::kRegistersPath, FakeAnswer::json(test::registersJson({"r-1"})));
    local.service.on("GET", test::kStorePath, FakeAnswer::json(test::storeJson("Store")));
    // Replaces the normal answer set just above for the same path, so a row lists just the calls
    // that fail.
    for (const Call& call : row.calls) local.service.on("GET", call.path, *call.answer);
    local.startSettled();
    const AsyncValue<PosContext> v = loadIn(local);
    EXPECT_EQ(outcome(v), row.want);
    // The rows are picked by the word "store" in their name, so renaming one can silently drop the
    // checks below.
    if (outcome(v) == "context" && std::string(row.name).find("store") != std::string::npos) {
      // The block from the session's shop.
      EXPECT_EQ(v.value().store.name, q("Shop s-1"));
      EXPECT_EQ(v.value().store.slug, q("s-1"));
      EXPECT_EQ(v.value().store.currency, q("BDT"));
      EXPECT_FALSE(v.value().store.phone.has_value());
      EXPECT_FALSE(v.value().store.facebook.has_value());
    }
  }
}

// The limit includes its last second: 7 × 86,400 = 604,800 seconds is still accepted, and 604,801
// is not.
TEST_F(PosContextTest, UnreachableFallsBackToASnapshotAtMostSevenDaysOld) {
  struct Case {
    const char* name;
    bool stored;
    int ageSeconds;
    bool storeCallOnly;  // only the store call fails, the rest answer
    std::string want;
  };
  const Case cases[] = {
      {"exactly seven days", true, 604'800, false, "context"},
      {"seven days and a second", true, 604'801, false, "problem network"},
      {"saved just now", true, 0, false, "context"},
      {"never loaded on this device", false, 0, false, "problem network"},
      {"only the store unreachable", true, 60, true, "context"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    test::SessionRig local;
    Instant clock;
    std::optional<QDateTime> savedAt;
    // The lambda refers to the variable, so setting clock further down reaches the container that
    // is built here.
    local.startSettled({override(clockProvider, auth::Clock([&clock] { return clock; }))});
    if (row.stored) {
      run(local.db->tillWrite(q("s-1"), QString::fromLatin1(kSnapshotEntry), QString::fromStdString(storedSnapshot())));
      savedAt = run(local.db->tillRead(q("s-1"), QString::fromLatin1(kSnapshotEntry)))->savedAt;
      // The test moves the clock, not the entry, and counts from the time the database really
      // saved. That keeps the age exact to the second, which the two rows at the limit need.
      clock = *Instant::fromQDateTime(savedAt->addSecs(row.ageSeconds));
    }
    if (row.storeCallOnly) {
      local.service.on("GET", test::kAccessPath, FakeAnswer::json(test::accessJson("s-1", {"shop.read"})));
      local.service.on("GET", test::kSettingsPath, FakeAnswer::json(test::settingsJson()));
      // Answers with r-new although r-old is expected. When the store cannot be reached, the
      // context comes whole from the snapshot and is not mixed with the calls that did answer.
      local.service.on("GET", test::kRegistersPath, FakeAnswer::json(test::registersJson({"r-new"})));
      local.service.on("GET", test::kStorePath, FakeAnswer::dropped());
    } else {
      allUnreachable(local);
    }
    const AsyncValue<PosContext> v = loadIn(local);
    EXPECT_EQ(outcome(v), row.want);
    if (outcome(v) == "context") {
      // The state carries the saved time of the entry it was read from, not the time of this load.
      EXPECT_EQ(v.value().snapshotAt, savedAt);
      EXPECT_EQ(registerIds(v.value()), std::vector<std::string>{"r-old"}) << "read from the snapshot";
    }
  }
}

TEST_F(PosContextTest, ADamagedSnapshotFailsTheLoadWithItsReadError) {
  struct Case {
    const char* name;
    std::string json;
  };
  // Takes a valid snapshot and removes one key, so the missing shop id is the single reason why
  // reading it can fail.
  Json noShop = Json::parse(storedSnapshot());
  noShop.erase("tenantId");
  const Case cases[] = {
      {"not JSON", "{\"tenantId\":"},
      {"a list", "[1,2]"},
      {"no shop id", noShop.dump()},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    test::SessionRig local;
    local.startSettled();
    run(local.db->tillWrite(q("s-1"), QString::fromLatin1(kSnapshotEntry), QString::fromStdString(row.json)));
    allUnreachable(local);
    // The error must be that of reading the snapshot. The network problem that led to the snapshot
    // in the first place is not what gets reported.
    EXPECT_NE(loadIn(local).errorAs<api::ModelReadError>(), nullptr);
  }
}

TEST_F(PosContextTest, NobodySignedInOrNoShopIsNotAvailable) {
  rig.startSettled();
  const Subscription sub = rig.container->listen(
      posContextProvider, [](const AsyncValue<PosContext>&) {}, true);
  EXPECT_EQ(outcome(settled()), "not available");
  // Decided from the session alone: without a signed-in user the access call is never made.
  EXPECT_EQ(rig.requestsTo(test::kAccessPath), 0u);
}

TEST_F(PosContextTest, AShopSwitchLoadsTheNewShopsContext) {
  start();
  ASSERT_EQ(outcome(settled()), "context");
  run(rig.controller().selectShop(q("s-2")));
  // Waiting works here because the state is already loading when selectShop has finished. If it
  // were not, this would see the old shop's context at once.
  ASSERT_EQ(outcome(settled()), "context");
  EXPECT_EQ(state().value().tenantId, q("s-2"));
  EXPECT_EQ(registerIds(state().value()), std::vector<std::string>{"s-2-r"});
  ASSERT_TRUE(spinUntil([this] { return snapshot("s-2").has_value(); }));
  // Entries are kept per shop, so the register list stored for s-2 is read under its own id.
  EXPECT_EQ(storedRegisterIds("s-2"), std::vector<std::string>{"s-2-r"});
}

TEST_F(PosContextTest, ReloadingRegistersFromASnapshotKeepsItsTimeAndRewritesTheEntry) {
  restore();
  storeSnapshot(storedSnapshot());
  // Puts the entry an hour into the past, so that the later rewrite has a clearly newer saved time
  // to compare with.
  ageSnapshot(3600);
  const QDateTime savedAt = snapshot("s-1")->savedAt;
  // Access alone would be enough to cause the fallback to the snapshot. The other calls keep their
  // scripts.
  rig.service.on("GET", test::kAccessPath, FakeAnswer::dropped());
  // The load uses up the first answer, the dropped one, so the list of two registers is left for
  // the reload.
  rig.service.onSequence("GET", test::kRegistersPath,
                         {FakeAnswer::dropped(), FakeAnswer::json(test::registersJson({"r-a", "r-b"}))});
  signIn();
  ASSERT_EQ(outcome(settled()), "context");
  ASSERT_EQ(state().value().snapshotAt, savedAt);

  run(controller().reloadRegisters());
  EXPECT_FALSE(state().isLoading()) << "no loading phase";
  EXPECT_EQ(registerIds(state().value()), (std::vector<std::string>{"r-a", "r-b"}));
  EXPECT_EQ(state().value().snapshotAt, savedAt) << "a register reload never ends the offline strip";
  ASSERT_TRUE(spinUntil([this] { return storedRegisterIds("s-1").size() == 2; }));
  // The entry gets a new saved time while the state keeps the old snapshotAt: the two are separate
  // from here on.
  EXPECT_GT(snapshot("s-1")->savedAt, savedAt);
}

TEST_F(PosContextTest, AFailedRegisterReloadChangesNothing) {
  start();
  ASSERT_EQ(outcome(settled()), "context");
  ASSERT_TRUE(spinUntil([this] { return snapshot("s-1").has_value(); }));
  const CachedJson before = *snapshot("s-1");
  // Covers a server error, an outage and a 404. The 404 would make a full load end in "not
  // available", but during a reload it leaves the context standing like the others.
  for (FakeAnswer answer : {problemAnswer(500), FakeAnswer::dropped(), problemAnswer(404)}) {
    rig.service.on("GET", test::kRegistersPath, answer);
    EXPECT_NO_THROW(run(controller().reloadRegisters()));
    EXPECT_EQ(registerIds(state().value()), std::vector<std::string>{"s-1-r"});
  }
  // The entry from before is compared as a whole with the one now, so a failed reload must not
  // have written other registers into it.
  EXPECT_EQ(snapshot("s-1"), before);
}

TEST_F(PosContextTest, ARegisterAnswerAfterAShopSwitchWritesNothing) {
  std::atomic<int> s1Lists = 0;
  rig.service.on("GET", test::kRegistersPath, [this, &s1Lists](const FakeRequest& r) {
    // The first list for s-1 belongs to the load and the second to the reload, so just the
    // reload's answer is held. The check of the shop keeps requests for s-2 out of the count.
    if (shopOf(r) == "s-1" && ++s1Lists == 2) {
      latch.wait();
      return FakeAnswer::json(test::registersJson({"r-late"}));
    }
    return FakeAnswer::json(test::registersJson({shopOf(r) + "-r"}));
  });
  start();
  ASSERT_EQ(outcome(settled()), "context");
  ASSERT_TRUE(spinUntil([this] { return snapshot("s-1").has_value(); }));

  QCoro::Task<> reload = controller().reloadRegisters();
  // Waits until the reload's request is inside the handler. Switching earlier could cancel the
  // case under test, an answer that is already on its way for the old shop.
  ASSERT_TRUE(spinUntil([&] { return s1Lists == 2; }));
  run(rig.controller().selectShop(q("s-2")));
  ASSERT_EQ(outcome(settled()), "context");
  ASSERT_TRUE(spinUntil([this] { return snapshot("s-2").has_value(); }));
  latch.release();
  run(std::move(reload));
  // Gives a wrongly queued write or state change the chance to happen before the checks look for
  // one.
  test::drainEvents();

  EXPECT_EQ(state().value().tenantId, q("s-2"));
  EXPECT_EQ(registerIds(state().value()), std::vector<std::string>{"s-2-r"});
  // r-late must be in neither entry: not under s-2, which is current, nor under s-1, for which it
  // was asked.
  EXPECT_EQ(storedRegisterIds("s-1"), std::vector<std::string>{"s-1-r"});
  EXPECT_EQ(storedRegisterIds("s-2"), std::vector<std::string>{"s-2-r"});
}

TEST_F(PosContextTest, ARegisterReloadWhileAnotherShopLoadsDoesNothing) {
  rig.service.on("GET", test::kAccessPath, [this](const FakeRequest& r) {
    // Holds the access answer of s-2, which keeps the context loading for as long as the test
    // needs.
    if (shopOf(r) == "s-2") latch.wait();
    return FakeAnswer::json(test::accessJson(shopOf(r), {"shop.read"}));
  });
  start();
  ASSERT_EQ(outcome(settled()), "context");
  ASSERT_TRUE(spinUntil([this] { return snapshot("s-1").has_value(); }));
  run(rig.controller().selectShop(q("s-2")));
  ASSERT_TRUE(state().isLoading());
  // Still the old shop's context as the previous value.
  ASSERT_EQ(state().valueOrPrevious()->tenantId, q("s-1"));
  // Run while the latch is still closed, so the reload meets a state that is loading and holds
  // just a previous value. It must finish without waiting for that load.
  run(controller().reloadRegisters());
  latch.release();
  ASSERT_EQ(outcome(settled()), "context");

  EXPECT_EQ(state().value().tenantId, q("s-2"));
  EXPECT_EQ(storedRegisterIds("s-1"), std::vector<std::string>{"s-1-r"});
  EXPECT_EQ(rig.requestsTo(test::kRegistersPath), 2u) << "one list per shop's load, none for the reload";
}

TEST_F(PosContextTest, AnOlderRegisterAnswerNeverOverwritesANewerOne) {
  std::atomic<int> lists = 0;
  rig.service.on("GET", test::kRegistersPath, [this, &lists](const FakeRequest&) {
    // Numbers the lists in the order they arrive: 1 is the load, 2 the older reload, which is
    // held, and 3 the newer reload, which answers at once.
    const int n = ++lists;
    if (n == 2) {
      latch.wait();
      return FakeAnswer::json(test::registersJson({"r-older"}));
    }
    return FakeAnswer::json(test::registersJson({n == 1 ? "r-first" : "r-newer"}));
  });
  start();
  ASSERT_EQ(outcome(settled()), "context");
  QCoro::Task<> older = controller().reloadRegisters();
  // Makes sure that the held request is number 2. Without this wait the second reload could reach
  // the service first and the two would trade places.
  ASSERT_TRUE(spinUntil([&] { return lists == 2; }));
  run(controller().reloadRegisters());
  ASSERT_EQ(registerIds(state().value()), std::vector<std::string>{"r-newer"});
  latch.release();
  run(std::move(older));
  EXPECT_EQ(registerIds(state().value()), std::vector<std::string>{"r-newer"});
  // The stored entry must agree with the state: the late r-older answer may not reach the database
  // either.
  ASSERT_TRUE(spinUntil([this] { return storedRegisterIds("s-1") == std::vector<std::string>{"r-newer"}; }));
}

TEST_F(PosContextTest, ALoadThatEndsAfterAShopSwitchStoresNoSnapshot) {
  rig.service.on("GET", test::kAccessPath, [this](const FakeRequest& r) {
    if (shopOf(r) == "s-1") latch.wait();
    return FakeAnswer::json(test::accessJson(shopOf(r), {"shop.read"}));
  });
  start();
  // The store request arrives while access is still held, which shows that the calls run side by
  // side and that the load of s-1 is under way before the switch.
  ASSERT_TRUE(spinUntil([this] { return rig.requestsTo(test::kStorePath) == 1; }));
  run(rig.controller().selectShop(q("s-2")));
  ASSERT_EQ(outcome(settled()), "context");
  EXPECT_EQ(state().value().tenantId, q("s-2"));
  latch.release();
  // The old load's answers arrive now; its result is dropped, and it must store nothing.
  EXPECT_FALSE(spinUntil([this] { return snapshot("s-1").has_value(); }, std::chrono::milliseconds(600)));
  EXPECT_EQ(state().value().tenantId, q("s-2"));
}

TEST_F(PosContextTest, ADatabaseThatFailsNeitherStopsALoadNorReportsAnything) {
  // Collects what would go to the handler for uncaught errors, so the test can prove that a failed
  // write stays silent.
  std::vector<std::exception_ptr> uncaught;
  setUncaughtErrorHandler([&uncaught](std::exception_ptr e) { uncaught.push_back(e); });
  restore();
  run(rig.db->pref(q("lastShopId")));  // the schema is in place
  // With the table gone, both writing and reading a snapshot fail. This comes after the restore
  // and a first query, so the schema is not created again afterwards.
  test::RawSqlite(rig.dbPath()).exec("DROP TABLE till_entries");
  signIn();
  EXPECT_EQ(outcome(settled()), "context") << "the snapshot could not be stored, the context stands";
  // The reload also tries to rewrite the entry. Its failure must leave the context in place, as in
  // the load before.
  run(controller().reloadRegisters());
  EXPECT_EQ(outcome(state()), "context");
  test::drainEvents();
  EXPECT_TRUE(uncaught.empty()) << "a failed snapshot write is not reported";

  // Offline with an unreadable database: no snapshot, so the network problem.
  serviceUnreachable();
  // Discards the good context and forces a new load, which now finds neither the service nor a
  // readable snapshot.
  rig.container->invalidate(posContextProvider);
  EXPECT_EQ(outcome(settled()), "problem network");
  // The handler refers to the local list above, so it has to be removed before that list goes out
  // of scope.
  setUncaughtErrorHandler({});
}

}  // namespace
}  // namespace ivrelt
