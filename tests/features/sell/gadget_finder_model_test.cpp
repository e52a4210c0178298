// The gadget finder's logic: names, which addresses may be opened or fetched, the found view,
// the not-found text, and the poll loop over real HTTP on 127.0.0.1 with its timers on a hand
// clock: starting, polling every 2 s after each answer, the 15 s notice, each way a job ends,
// Stop, late answers of a stopped job, and failed polls.
#include "features/sell/model/gadget_finder_model.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/net/qt_http_client.h"
#include "core/ui/problem_text.h"
#include "sell_quick_fixtures.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// The job path ends in j1, the id the faked start answer hands out. FinderRig::polls() counts
// requests to this exact path, so polls of another job, such as j2 further down, do not enter its
// count.
constexpr char kGadgetStartPath[] = "/api/v1/app/pos/gadget-lookup";
constexpr char kGadgetJobPath[] = "/api/v1/app/pos/gadget-lookup/j1";

// The brand is looked for in the product name without regard to case, and the product's own
// spelling wins: "XIAOMI" with "Xiaomi Redmi Note 13" leaves the name as it is, while "Samsung"
// with "Galaxy A55 5G" is joined. A null brand string counts as no brand, so no stray blank is put
// in front.
TEST(GadgetName, PutsTheBrandFirstOnceAndTheVersionInBrackets) {
  struct Case {
    const char* name;
    std::optional<QString> brand;
    const char* product;
    std::optional<QString> version;
    const char* want;
  };
  const Case cases[] = {
      {"brand put first", QStringLiteral("Samsung"), "Galaxy A55 5G", std::nullopt, "Samsung Galaxy A55 5G"},
      {"already there", QStringLiteral("Samsung"), "Samsung Galaxy A55", std::nullopt, "Samsung Galaxy A55"},
      {"already there in another case", QStringLiteral("XIAOMI"), "Xiaomi Redmi Note 13", std::nullopt,
       "Xiaomi Redmi Note 13"},
      {"no brand", std::nullopt, "Galaxy A55", std::nullopt, "Galaxy A55"},
      {"empty brand", QString(), "Galaxy A55", std::nullopt, "Galaxy A55"},
      {"with a version", QStringLiteral("Apple"), "iPhone 15", QStringLiteral("128 GB"), "Apple iPhone 15 (128 GB)"},
      {"version, brand already there", QStringLiteral("apple"), "Apple iPhone 15", QStringLiteral("256 GB"),
       "Apple iPhone 15 (256 GB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gadgetName(c.brand, QString::fromUtf8(c.product), c.version).toStdString(), c.want);
  }
}

TEST(GadgetWebUrl, OnlyHttpAndHttpsWithAHost) {
  struct Case {
    const char* name;
    std::optional<QString> text;
    bool web;
  };
  const Case cases[] = {
      {"https", QStringLiteral("https://www.samsung.com/bd/"), true},
      {"http", QStringLiteral("http://mi.com/x"), true},
      {"upper-case scheme", QStringLiteral("HTTPS://apple.com"), true},
      {"none", std::nullopt, false},
      {"empty", QString(), false},
      {"a local file", QStringLiteral("file:///etc/passwd"), false},
      {"a program's scheme", QStringLiteral("ms-settings:network"), false},
      {"script", QStringLiteral("javascript:alert(1)"), false},
      {"a share", QStringLiteral("smb://server/share"), false},
      {"no host", QStringLiteral("https://"), false},
      {"not a URL", QStringLiteral("samsung dot com"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(webUrl(c.text).has_value(), c.web);
  }
}

// The last argument is the index of the chosen version, which the view hands on as view.version; 1
// stands for "8/256 GB" here. Specs past the eighth are not listed but counted in moreSpecs.
TEST(GadgetFoundView, ShowsEightSpecsFiveFeaturesAndOnlyAWebSource) {
  const api::GadgetLookupResultDto found = api::GadgetLookupResultDto::fromJson(test::foundPhoneJson());
  const GadgetFoundView view = gadgetFoundView(found, QStringLiteral("A55"), 1);
  EXPECT_EQ(view.title, QStringLiteral("Samsung Galaxy A55 5G"));
  EXPECT_TRUE(view.checked);
  ASSERT_TRUE(view.source.has_value());
  EXPECT_EQ(view.sourceHost, QStringLiteral("samsung.com"));
  EXPECT_EQ(view.category, QStringLiteral("Phones > Android"));
  // ASSERT rather than EXPECT, because the next lines index into the list and would read past its
  // end if it were shorter.
  ASSERT_EQ(view.specs.size(), 8u);
  EXPECT_EQ(view.specs[0], std::make_pair(QStringLiteral("Display"), QStringLiteral("6.6 inch")));
  EXPECT_EQ(view.specs[1], std::make_pair(QStringLiteral("Processor"), QStringLiteral("Exynos 1480")));
  EXPECT_EQ(view.moreSpecs, 3);
  EXPECT_EQ(view.features.size(), 5);
  EXPECT_EQ(view.versions, (QStringList{"8/128 GB", "8/256 GB", "12/256 GB"}));
  EXPECT_EQ(view.version, 1);
  // A photo without an address keeps its place as an empty entry instead of being dropped, so the
  // number of squares stays that of the photos in the answer.
  ASSERT_EQ(view.photos.size(), 2u);
  EXPECT_TRUE(view.photos[0].has_value());
  EXPECT_FALSE(view.photos[1].has_value()) << "a photo without url is a plain square";
  EXPECT_EQ(view.warnings.size(), 1);

  // Each case changes one field of the same found phone, so a difference in title or source comes
  // from that field alone.
  struct Case {
    const char* name;
    Json extra;
    const char* title;
    bool source;
  };
  const Case cases[] = {
      {"no name: the model typed", {{"name", nullptr}}, "Samsung A55", true},
      {"a file as source", {{"sourceUrl", "file:///C:/Windows/System32/calc.exe"}}, "Samsung Galaxy A55 5G", false},
      {"a script as source", {{"sourceUrl", "javascript:alert(1)"}}, "Samsung Galaxy A55 5G", false},
      {"no source", {{"sourceUrl", nullptr}}, "Samsung Galaxy A55 5G", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The typed model is passed with blanks around it. In the first case it stands in for the
    // missing name, and the wanted "Samsung A55" shows that it is trimmed before the brand is put
    // in front.
    const GadgetFoundView v = gadgetFoundView(api::GadgetLookupResultDto::fromJson(test::foundPhoneJson(c.extra)),
                                              QStringLiteral(" A55 "), 0);
    EXPECT_EQ(v.title.toStdString(), c.title);
    EXPECT_EQ(v.source.has_value(), c.source);
    if (!c.source) {
      EXPECT_TRUE(v.sourceHost.isEmpty());
    }
  }
}

// The body names the brand and the model whatever the reason is. The reason line is left out both
// when none was given and when the server sent one the client does not know, so a raw code is not
// shown to the cashier.
TEST(GadgetNotFoundText, TheReasonLineOnlyWhenTheTableKnowsIt) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    std::optional<api::GadgetNotFoundReason> reason;
    std::optional<QString> want;
  };
  const Case cases[] = {
      {"not official", api::GadgetNotFoundReason::notOfficial, en("gadget.reason.NOT_OFFICIAL")},
      {"too few specs", api::GadgetNotFoundReason::tooFewSpecs, en("gadget.reason.TOO_FEW_SPECS")},
      {"unknown to the client", api::GadgetNotFoundReason::fromJson(QStringLiteral("RATE_LIMITED")), std::nullopt},
      {"none given", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GadgetNotFoundText text =
        gadgetNotFoundText(en, QStringLiteral("Walton"), QStringLiteral("Primo X"), c.reason);
    EXPECT_EQ(text.reason, c.want);
    EXPECT_TRUE(text.body.contains(QStringLiteral("Walton")));
    EXPECT_TRUE(text.body.contains(QStringLiteral("Primo X")));
  }
  // The cases above take their wanted texts from the same table as the code. If the table answered
  // a missing entry with its key, both sides would still agree; this line makes sure that the text
  // is a real one and not the key. It also covers an empty brand and model.
  EXPECT_NE(*gadgetNotFoundText(en, {}, {}, api::GadgetNotFoundReason::notOfficial).reason,
            QStringLiteral("gadget.reason.NOT_OFFICIAL"));
}

// A finder over the fake service, its choices recorded.
struct FinderRig {
  // The service and the clock are members with their own initialisation, so both exist before this
  // body runs and the base address can be read here. The brand and the model are set with blanks
  // around them, which lets the tests see where the texts are trimmed and where they are kept as
  // typed.
  FinderRig() {
    net::HttpClientOptions options;
    options.baseUrl = service.baseUrl();
    // This limit runs in real time, not on the hand clock. It must stay well above the delays of
    // 200 and 300 ms that the tests put on answers, or those requests would end as timeouts
    // instead of as late answers.
    options.timeouts.receive = std::chrono::seconds(3);
    http = std::make_shared<net::QtHttpClient>(options);
    // Each call of the callback is kept in order, empty ones too. An empty entry means that the
    // chosen details were dropped, so the tests check the number of calls as well as the last
    // value.
    model = std::make_unique<GadgetFinderModel>(std::make_shared<api::AppPosClient>(http), clock,
                                                [this](std::optional<GadgetChoice> c) { choices.push_back(c); });
    QObject::connect(model.get(), &GadgetFinderModel::notFound,
                     [this](const QString& brand, const QString& typed, std::optional<api::GadgetNotFoundReason> r) {
                       notFound.push_back((brand + u'/' + typed).toStdString());
                       reasons.push_back(r);
                     });
    model->setBrand(QStringLiteral(" Samsung "));
    model->setModel(QStringLiteral(" Galaxy A55 5G "));
  }
  // The comparison yields 0 or 1 for each recorded request, and the sum is the number of polls the
  // server has seen for j1. A request is counted on its arrival, which can be before the model has
  // dealt with the answer.
  size_t polls() const {
    size_t n = 0;
    for (const test::FakeRequest& r : service.requests()) n += r.method == "GET" && r.path == kGadgetJobPath;
    return n;
  }
  // Moves the clock to the next poll and waits until its answer re-armed the timer or ended the job.
  bool pollOnce() {
    // Read before the clock moves, because moving it fires the timer that sends the poll.
    const size_t before = polls();
    clock->advance(kGadgetPollEvery);
    // The count alone would be too early, as it rises while the answer is still on its way. The
    // poll timer is not armed during a request, so an armed timer, or a phase other than polling,
    // shows that the answer was handled. The exact before + 1 makes the wait fail if a second
    // request slips in.
    return spinUntil([&] {
      return polls() == before + 1 && (clock->armed(kGadgetPollEvery) == 1 || model->phase() != GadgetPhase::polling);
    });
  }
  // The job started and running.
  void start(std::vector<FakeAnswer> polls) {
    // The answers must be in place before find() runs. The parameter hides the member polls() in
    // this function. A failed ASSERT leaves only this helper, so the calling test would go on
    // after it.
    service.on("POST", kGadgetStartPath, FakeAnswer::json(test::gadgetJson("RUNNING", {{"jobId", "j1"}})));
    service.onSequence("GET", kGadgetJobPath, std::move(polls));
    test::run(model->find());
    ASSERT_EQ(model->phase(), GadgetPhase::polling);
  }

  // Members are destroyed from the last to the first, so the model goes before the clock, the HTTP
  // client and the service it works with. Keep it declared after them.
  test::FakeService service;
  std::shared_ptr<net::QtHttpClient> http;
  std::shared_ptr<test::GadgetClock> clock = std::make_shared<test::GadgetClock>();
  std::unique_ptr<GadgetFinderModel> model;
  std::vector<std::optional<GadgetChoice>> choices;
  std::vector<std::string> notFound;
  std::vector<std::optional<api::GadgetNotFoundReason>> reasons;
};

// Lengths are taken after trimming: " M " has three characters but counts as one and is too short
// for a brand, while "Mi" is just long enough. A model needs one character that is not a blank.
TEST(GadgetFinderModel, FindNeedsABrandOfTwoAndAModel) {
  struct Case {
    const char* name;
    const char* brand;
    const char* model;
    bool can;
  };
  const Case cases[] = {
      {"both given", "Mi", "Note 13", true},       {"one-letter brand", "M", "Note 13", false},
      {"blank padding", " M ", "Note 13", false},  {"empty model", "Xiaomi", "", false},
      {"model of blanks", "Xiaomi", "   ", false},
  };
  FinderRig rig;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.model->setBrand(QString::fromUtf8(c.brand));
    rig.model->setModel(QString::fromUtf8(c.model));
    EXPECT_EQ(rig.model->canFind(), c.can);
  }
  // find() checks the same condition itself and does not rely on a disabled button. With no model
  // it returns before it sends a request and before it reports an empty choice, so details chosen
  // earlier would survive a press that starts nothing.
  rig.model->setModel(QString());
  test::run(rig.model->find());
  EXPECT_EQ(rig.service.requestCount(), 0u);
  EXPECT_TRUE(rig.choices.empty());
}

// On the hand clock the ten polls fall at 2, 4, 6 and so on up to 20 s. Nine answers say that the
// job still runs and the tenth brings the phone. The slow notice comes at 15 s, between the
// seventh poll at 14 s and the eighth at 16 s.
TEST(GadgetFinderModel, PollsEveryTwoSecondsAfterEachAnswerAndSaysSoAfterFifteen) {
  FinderRig rig;
  std::vector<FakeAnswer> answers;
  for (int i = 0; i < 9; ++i) answers.push_back(FakeAnswer::json(test::gadgetJson("RUNNING", {{"jobId", "j1"}})));
  answers.push_back(FakeAnswer::json(test::foundPhoneJson()));
  rig.service.on("POST", kGadgetStartPath, FakeAnswer::json(test::gadgetJson("RUNNING", {{"jobId", "j1"}})));
  rig.service.onSequence("GET", kGadgetJobPath, std::move(answers));

  EXPECT_EQ(rig.model->phase(), GadgetPhase::idle);
  // The coroutine runs until its first wait as soon as it is called, so the starting phase and the
  // dropped choice can be seen here before the event loop has delivered an answer. The task is
  // kept and finished below.
  QCoro::Task<> starting = rig.model->find();
  EXPECT_EQ(rig.model->phase(), GadgetPhase::starting);
  EXPECT_FALSE(rig.model->canFind()) << "a second press while starting";
  ASSERT_EQ(rig.choices.size(), 1u);
  EXPECT_FALSE(rig.choices[0].has_value()) << "a new search drops the details chosen before";
  test::run(std::move(starting));
  EXPECT_EQ(rig.model->phase(), GadgetPhase::polling);
  EXPECT_EQ(rig.model->jobId(), QStringLiteral("j1"));
  EXPECT_FALSE(rig.model->canFind());
  EXPECT_EQ(rig.clock->armed(kGadgetPollEvery), 1);
  EXPECT_EQ(rig.clock->armed(kGadgetSlowAfter), 1);
  // The start went out with the trimmed texts.
  EXPECT_EQ(Json::parse(rig.service.requests()[0].body), (Json{{"brand", "Samsung"}, {"model", "Galaxy A55 5G"}}));

  // Nothing is asked before the 2 s are up.
  rig.clock->advance(std::chrono::milliseconds(1999));
  test::drainEvents();
  EXPECT_EQ(rig.polls(), 0u);
  rig.clock->advance(std::chrono::milliseconds(1));
  // Not pollOnce(), which would move the clock by a full interval; the 2 s have already been used
  // up in two steps.
  ASSERT_TRUE(spinUntil([&] { return rig.polls() == 1 && rig.clock->armed(kGadgetPollEvery) == 1; }));
  // Seven polls bring the clock to 14 s: not slow yet; the eighth wait passes 15 s.
  for (int i = 2; i <= 7; ++i) ASSERT_TRUE(rig.pollOnce()) << "poll " << i;
  EXPECT_EQ(rig.clock->now(), std::chrono::milliseconds(14000));
  EXPECT_FALSE(rig.model->slow());
  // The clock goes from 14 to 15 s, which fires the slow timer while the poll timer still has one
  // second left. The next step of one second brings the eighth poll at 16 s, so the notice neither
  // delays the polling nor restarts its interval.
  rig.clock->advance(std::chrono::milliseconds(1000));
  EXPECT_TRUE(rig.model->slow());
  EXPECT_EQ(rig.polls(), 7u) << "the notice asks nothing";
  rig.clock->advance(std::chrono::milliseconds(1000));
  ASSERT_TRUE(spinUntil([&] { return rig.polls() == 8 && rig.clock->armed(kGadgetPollEvery) == 1; }));
  ASSERT_TRUE(rig.pollOnce());
  EXPECT_EQ(rig.model->phase(), GadgetPhase::polling);
  // The tenth poll at 20 s takes the found answer. The ninth, just before it, still left the job
  // running, with the notice already up.
  ASSERT_TRUE(rig.pollOnce());

  EXPECT_EQ(rig.polls(), 10u);
  EXPECT_EQ(rig.model->phase(), GadgetPhase::found);
  EXPECT_FALSE(rig.model->slow());
  EXPECT_FALSE(rig.model->jobId().has_value());
  // Without an argument armed() counts the timers of every length, so this covers the poll timer
  // and the slow timer together.
  EXPECT_EQ(rig.clock->armed(), 0) << "both timers end with the job";
  ASSERT_EQ(rig.choices.size(), 2u);
  // The first entry was the empty choice made at the start; this one comes with the answer. The
  // first version, index 0, is chosen without a tap, and its text goes into the brackets of the
  // title.
  EXPECT_EQ(rig.choices[1],
            (GadgetChoice{QStringLiteral("lk-1"), 0, QStringLiteral("Samsung Galaxy A55 5G (8/128 GB)")}));
}

// Each answer comes as the reply to one poll, and none of them may leave a timer behind or block
// the next search. Only a found phone with a lookup id ends in the found phase with a choice to
// hand over.
TEST(GadgetFinderModel, EachEndOfAJob) {
  const PosStrings en(QStringLiteral("en"));
  // The fallback for a failure without a message. It is built with the same function and language
  // as the text it is compared with, so rewording the strings does not break the test.
  const QString unknownText = describeProblem(en, ApiProblem::unknownProblem());
  struct Case {
    const char* name;
    Json answer;
    GadgetPhase phase;
    std::optional<QString> error;
    bool choice;
    bool notFound;
  };
  // Two cases end silently, without error text or signal: a found phone without a lookup id, and a
  // status the client does not know. The latter ends the job rather than polling on, so a new
  // status on the server cannot keep an older till asking.
  const Case cases[] = {
      {"found", test::foundPhoneJson(), GadgetPhase::found, std::nullopt, true, false},
      {"found without a lookup id", test::foundPhoneJson({{"lookupId", nullptr}}), GadgetPhase::idle, std::nullopt,
       false, false},
      {"not found", test::gadgetJson("NOT_FOUND", {{"reason", "NOT_OFFICIAL"}}), GadgetPhase::idle, std::nullopt, false,
       true},
      {"failed with a message", test::gadgetJson("FAILED", {{"message", "The brand's site is down."}}),
       GadgetPhase::idle, QStringLiteral("The brand's site is down."), false, false},
      {"failed without a message", test::gadgetJson("FAILED"), GadgetPhase::idle, unknownText, false, false},
      {"a status the client does not know", test::gadgetJson("QUEUED"), GadgetPhase::idle, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinderRig rig;
    rig.start({FakeAnswer::json(c.answer)});
    ASSERT_TRUE(rig.pollOnce());
    EXPECT_EQ(rig.model->phase(), c.phase);
    EXPECT_EQ(rig.model->errorText(en), c.error);
    EXPECT_EQ(rig.clock->armed(), 0);
    // back() on an empty list is undefined, hence the ASSERT. In a run without a found phone the
    // last entry is an empty choice, at the latest the one reported when the search began.
    ASSERT_FALSE(rig.choices.empty());
    EXPECT_EQ(rig.choices.back().has_value(), c.choice);
    EXPECT_EQ(rig.notFound.size(), c.notFound ? 1u : 0u);
    if (c.notFound) {
      // The signal carries the trimmed texts, although the form holds them with blanks around
      // them.
      EXPECT_EQ(rig.notFound[0], "Samsung/Galaxy A55 5G");
      EXPECT_EQ(rig.reasons[0], api::GadgetNotFoundReason(api::GadgetNotFoundReason::notOfficial));
    }
    EXPECT_TRUE(rig.model->canFind()) << "no job runs";
  }
}

// The start may already carry the result, and the model then settles at once: one request, no
// timers. The phone has no versions here, so the choice holds no index and the title has no
// brackets.
TEST(GadgetFinderModel, AStartAnsweredAtOnceAsksNothingMore) {
  FinderRig rig;
  rig.service.on("POST", kGadgetStartPath, FakeAnswer::json(test::foundPhoneJson({{"configurations", Json::array()}})));
  test::run(rig.model->find());
  EXPECT_EQ(rig.model->phase(), GadgetPhase::found);
  EXPECT_EQ(rig.clock->armed(), 0);
  EXPECT_EQ(rig.service.requestCount(), 1u);
  ASSERT_EQ(rig.choices.size(), 2u);
  EXPECT_EQ(rig.choices[1],
            (GadgetChoice{QStringLiteral("lk-1"), std::nullopt, QStringLiteral("Samsung Galaxy A55 5G")}));
}

// Unlike a failed poll, a failed start is shown, because no job exists that a later answer could
// settle. The server's own message must be part of the text, and the phase returns to idle so that
// the search can be pressed again.
TEST(GadgetFinderModel, AFailedStartIsTheErrorLineAndTheFormIsUsableAgain) {
  FinderRig rig;
  rig.service.on("POST", kGadgetStartPath,
                 FakeAnswer::json(Json{{"statusCode", 422}, {"message", "Brand not supported"}}, 422));
  test::run(rig.model->find());
  EXPECT_EQ(rig.model->phase(), GadgetPhase::idle);
  const std::optional<QString> error = rig.model->errorText(PosStrings(QStringLiteral("en")));
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(error->contains(QStringLiteral("Brand not supported"))) << error->toStdString();
  EXPECT_TRUE(rig.model->canFind());
  EXPECT_EQ(rig.clock->armed(), 0);
}

// Five bad answers of different kinds come before the good one: error statuses, a body that is not
// JSON, and a connection closed after 40 bytes. The model treats each as a missed poll, arms the
// timer again and shows no error.
TEST(GadgetFinderModel, FailedPollsAreRetriedAndTheSixthAnswerStillSettles) {
  FinderRig rig;
  rig.start({FakeAnswer::text("Bad gateway", 502), FakeAnswer::json(Json{{"message", "boom"}}, 500),
             FakeAnswer::text("not json at all"),
             // A found answer cut short is not taken.
             FakeAnswer::json(test::foundPhoneJson()).cutAfter(40), FakeAnswer::text("Unavailable", 503),
             FakeAnswer::json(test::foundPhoneJson())});
  // Qt may send a GET again by itself when its connection closes under the answer, so a poll can
  // take two answers; what counts is that only the last answer settles the job.
  const PosStrings en(QStringLiteral("en"));
  // The loop has at most six turns but can end sooner, since a request repeated by Qt uses up an
  // answer of its own. For the same reason the wait accepts a growth of more than one, where
  // pollOnce() insists on exactly one.
  for (int i = 1; i <= 6 && rig.model->phase() == GadgetPhase::polling; ++i) {
    const size_t before = rig.polls();
    rig.clock->advance(kGadgetPollEvery);
    ASSERT_TRUE(spinUntil([&] {
      return rig.polls() > before &&
             (rig.clock->armed(kGadgetPollEvery) == 1 || rig.model->phase() != GadgetPhase::polling);
    })) << "poll " << i << ": " << rig.polls() << " requests, " << rig.clock->armed(kGadgetPollEvery) << " armed";
    if (rig.model->phase() == GadgetPhase::polling)
      EXPECT_EQ(rig.model->errorText(en), std::nullopt) << "a failed poll is not shown";
    else
      EXPECT_GE(rig.polls(), 6u) << "settled by answer " << rig.polls();
  }
  EXPECT_EQ(rig.model->phase(), GadgetPhase::found);
}

TEST(GadgetFinderModel, StopEndsTheJobAndItsLateAnswerChangesNothing) {
  FinderRig rig;
  // The delay runs in real time and leaves a gap in which the request has reached the server but
  // its answer is still out. Stop is pressed inside that gap, once the poll has been counted.
  rig.start({FakeAnswer::json(test::foundPhoneJson()).withDelay(std::chrono::milliseconds(200))});
  rig.clock->advance(kGadgetPollEvery);
  ASSERT_TRUE(spinUntil([&] { return rig.polls() == 1; }));
  rig.model->stopPolling();
  EXPECT_EQ(rig.model->phase(), GadgetPhase::idle);
  EXPECT_EQ(rig.clock->armed(), 0);
  EXPECT_FALSE(rig.model->slow());
  EXPECT_TRUE(rig.model->canFind());
  // The answer arrives while nothing runs; then a new job starts and the old answer must not
  // settle it either.
  spinUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(rig.model->phase(), GadgetPhase::idle);
  // The one entry is the empty choice from the start of the search. Neither Stop nor the late
  // phone adds another.
  EXPECT_EQ(rig.choices.size(), 1u);
  EXPECT_EQ(rig.clock->armed(), 0);
}

// Both jobs use the same model, so its phase alone cannot tell the late answer of j1 from one of
// j2: it is polling again by then. The answer has to be matched to the job it was asked for.
TEST(GadgetFinderModel, AnAnswerForAReplacedJobIsDropped) {
  FinderRig rig;
  rig.service.onSequence("POST", kGadgetStartPath,
                         {FakeAnswer::json(test::gadgetJson("RUNNING", {{"jobId", "j1"}})),
                          FakeAnswer::json(test::gadgetJson("RUNNING", {{"jobId", "j2"}}))});
  rig.service.on("GET", kGadgetJobPath,
                 FakeAnswer::json(test::foundPhoneJson()).withDelay(std::chrono::milliseconds(300)));
  rig.service.on("GET", "/api/v1/app/pos/gadget-lookup/j2",
                 FakeAnswer::json(test::gadgetJson("RUNNING", {{"jobId", "j2"}})));
  test::run(rig.model->find());
  rig.clock->advance(kGadgetPollEvery);
  ASSERT_TRUE(spinUntil([&] { return rig.polls() == 1; }));
  rig.model->stopPolling();
  test::run(rig.model->find());
  ASSERT_EQ(rig.model->jobId(), QStringLiteral("j2"));
  // j1's found answer lands while j2 runs.
  spinUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(rig.model->phase(), GadgetPhase::polling);
  EXPECT_EQ(rig.model->jobId(), QStringLiteral("j2"));
  // Exactly one poll timer is left, the one armed for j2. Its interval has not passed, as the
  // clock is not moved after the second start, so a second timer or a missing one could only come
  // from the answer of j1.
  EXPECT_EQ(rig.clock->armed(kGadgetPollEvery), 1);
  for (const auto& choice : rig.choices) EXPECT_FALSE(choice.has_value());
}

TEST(GadgetFinderModel, AModelGoneMidPollCancelsItsTimers) {
  FinderRig rig;
  rig.start({FakeAnswer::json(test::foundPhoneJson()).withDelay(std::chrono::milliseconds(200))});
  rig.clock->advance(kGadgetPollEvery);
  ASSERT_TRUE(spinUntil([&] { return rig.polls() == 1; }));
  // The model is destroyed while its request is out and the slow timer is still armed. The rig and
  // the shared clock outlive it, so the timers and choices can still be read afterwards.
  rig.model.reset();
  EXPECT_EQ(rig.clock->armed(), 0);
  spinUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(rig.choices.size(), 1u) << "the late answer reached nobody";
  EXPECT_EQ(rig.clock->armed(), 0);
}

TEST(GadgetFinderModel, VersionsAndDroppingTheDetails) {
  FinderRig rig;
  rig.service.on("POST", kGadgetStartPath, FakeAnswer::json(test::foundPhoneJson()));
  test::run(rig.model->find());
  ASSERT_EQ(rig.model->phase(), GadgetPhase::found);
  // The phone has three versions, so indexes 0 to 2 are valid and 2 is "12/256 GB". Choosing one
  // reports a new choice with the same lookup id and a new title; 3 and -1 are ignored and report
  // nothing.
  rig.model->chooseVersion(2);
  EXPECT_EQ(rig.model->version(), 2);
  EXPECT_EQ(rig.choices.back(),
            (GadgetChoice{QStringLiteral("lk-1"), 2, QStringLiteral("Samsung Galaxy A55 5G (12/256 GB)")}));
  const size_t handed = rig.choices.size();
  rig.model->chooseVersion(3);
  rig.model->chooseVersion(-1);
  EXPECT_EQ(rig.choices.size(), handed) << "no such version";
  EXPECT_EQ(rig.model->version(), 2);

  // Clearing drops the details and reports an empty choice but keeps the typed texts, blanks
  // included, so the search can be repeated or corrected.
  rig.model->clear();
  EXPECT_EQ(rig.model->phase(), GadgetPhase::idle);
  EXPECT_FALSE(rig.choices.back().has_value());
  EXPECT_EQ(rig.model->brand(), QStringLiteral(" Samsung "));
  EXPECT_EQ(rig.model->model(), QStringLiteral(" Galaxy A55 5G "));
  rig.model->chooseVersion(1);
  EXPECT_FALSE(rig.choices.back().has_value()) << "no version is chosen without details on show";
}

// ---- photos ---------------------------------------------------------------------------------------

std::string pngOf(QSize size) {
  // A new QImage has undefined pixels, so it is filled before it is encoded. The PNG goes straight
  // into memory, and the string keeps its zero bytes because it is built from the length and not
  // from a terminator.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

TEST(GadgetPhoto, FetchedOverTheWebOnlyWithinItsSizeAndCutToASquare) {
  test::FakeService service;
  // Twice as wide as high, so the square that comes back shows that the picture is cut to shape
  // rather than returned with its own proportions.
  service.on("GET", "/wide.png", FakeAnswer::text(pngOf(QSize(400, 200)), 200, "image/png"));
  // Announced larger than the limit: dropped before its body arrives.
  // A real picture padded past the limit (decoders ignore what follows its end), so that only
  // the limit can drop it.
  std::string big = pngOf(QSize(300, 300));
  // One byte over the limit, the smallest size that must be refused.
  big.resize(size_t(kGadgetPhotoMaxBytes) + 1, '\0');
  service.on("GET", "/big.png", FakeAnswer::text(big, 200, "image/png"));
  // No length announced: dropped once the bytes received pass the limit.
  service.on("GET", "/stream.png", FakeAnswer::text(big, 200, "image/png").inChunks(256 * 1024, {}, true));
  service.on("GET", "/text", FakeAnswer::text("not a picture"));
  service.on("GET", "/gone.png", FakeAnswer::text("", 404));
  service.on("GET", "/redirect", FakeAnswer::text("", 302).withHeader("Location", "file:///etc/hostname"));
  const std::string base = service.baseUrl().toStdString();

  const std::optional<QImage> wide = test::run(fetchGadgetPhoto(QString::fromStdString(base + "/wide.png")));
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->size(), QSize(kGadgetPhotoPixels, kGadgetPhotoPixels));

  // The counter-check for the two size cases below: the same bytes are read when the limit is
  // raised above their length. Without it, a picture that fails to decode would look like one that
  // was refused for its size.
  const qint64 roomy = qint64(big.size()) + 1;
  EXPECT_TRUE(test::run(fetchGadgetPhoto(QString::fromStdString(base + "/big.png"), roomy)).has_value())
      << "within a larger limit the padded picture reads";
  EXPECT_TRUE(test::run(fetchGadgetPhoto(QString::fromStdString(base + "/stream.png"), roomy)).has_value());

  struct Case {
    const char* name;
    std::string url;
  };
  // Every failure gives the same empty result, whether the address is refused, the status is an
  // error, the body is no picture or the limit is passed. The redirect begins at a permitted
  // address, so the target has to be checked as well as the address first given.
  const Case cases[] = {
      {"announced too large", base + "/big.png"},
      {"grown too large", base + "/stream.png"},
      {"not an image", base + "/text"},
      {"an error status", base + "/gone.png"},
      {"redirected off the web", base + "/redirect"},
      {"a local file", "file:///etc/hostname"},
      {"another scheme", "ftp://127.0.0.1/a.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(test::run(fetchGadgetPhoto(QString::fromStdString(c.url))).has_value());
  }
  for (const test::FakeRequest& r : service.requests()) {
    SCOPED_TRACE(r.path);
    // The photo's host is a third party: it gets none of the service's headers.
    EXPECT_FALSE(r.header("authorization").has_value());
    EXPECT_FALSE(r.header("x-tenant-id").has_value());
  }
}

}  // namespace
}  // namespace ivrelt
