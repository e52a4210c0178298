// A stepwise save failing at each step, a second save refused while one runs, the key of one
// opening across retries, and the question before unsaved edits are dropped.
#include "core/form/submit_steps.h"
#include "core/form/opening_key.h"
#include "core/form/unsaved_edits.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

#include "support/coro.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;

// Covers what surrounds a save: a Submitter that runs named steps in turn, an OpeningKey that
// keeps one value across retries, and UnsavedEdits that asks before changed drafts are dropped.
// The steps write their names into a list held by the test, which is then compared with the
// SubmitOutcome. Tasks are run to their end with test::run, except that one test leaves a save
// suspended in order to start another beside it. Asker stands in for the user's answer to the
// question.
ApiProblem refusedProblem() { return ApiProblem(ApiProblemKind::validation, {.status = 400}); }

// Three steps that record their runs; the one named `failing` throws a problem.
std::vector<SubmitStep> productSteps(QStringList& ran, const QString& failing) {
  std::vector<SubmitStep> steps;
  for (const char* name : {"create", "variant", "stock"}) {
    const QString step = QString::fromLatin1(name);
    // step and failing are captured by value because the steps run after this function has
    // returned. ran is a reference to the caller's list, which must outlive the steps.
    steps.push_back({step, [&ran, step, failing]() -> QCoro::Task<> {
                       // Noted before the throw, so the failing step is itself in the list:
                       // failing at "variant" leaves create and variant.
                       ran.append(step);
                       if (step == failing) throw refusedProblem();
                       co_return;
                     }});
  }
  return steps;
}

TEST(SubmitSteps, AFailureEndsTheSaveAtItsStepAndNamesIt) {
  struct Case {
    const char* name;
    const char* failing;
    int failedStep;
    QStringList ran;
  };
  // failedStep counts from 0, with -1 for a save that passed. A refused "variant" gives 1, and
  // "stock" is missing from the list because later steps must not run.
  const Case cases[] = {
      {"all pass", "", -1, {"create", "variant", "stock"}},
      {"the creation is refused", "create", 0, {"create"}},
      {"the variant after the creation", "variant", 1, {"create", "variant"}},
      {"the last step", "stock", 2, {"create", "variant", "stock"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Submitter submitter;
    QStringList ran;
    const SubmitOutcome outcome = test::run(submitter.run(productSteps(ran, QString::fromLatin1(c.failing))));
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(outcome.failedStep, c.failedStep);
    EXPECT_EQ(outcome.done(), c.failedStep < 0);
    if (c.failedStep >= 0) {
      EXPECT_EQ(outcome.failedName, QString::fromLatin1(c.failing));
      ASSERT_TRUE(outcome.problem.has_value());
      EXPECT_EQ(outcome.problem->kind(), ApiProblemKind::validation);
    }
    // Checked for the failing rows too: a submitter left busy would refuse the user's next try.
    EXPECT_FALSE(submitter.busy());
  }
}

TEST(SubmitSteps, ASecondSaveWhileOneRunsSendsNothing) {
  Submitter submitter;
  int sent = 0;
  std::vector<SubmitStep> slow;
  slow.push_back({QStringLiteral("save"), [&sent]() -> QCoro::Task<> {
                    ++sent;
                    co_await QCoro::sleepFor(30ms);
                  }});
  // The task starts at once and runs up to the sleep, so busy() is already true on the next line,
  // before any event loop has turned.
  QCoro::Task<SubmitOutcome> first = submitter.run(std::move(slow));
  EXPECT_TRUE(submitter.busy());
  QStringList ran;
  // Refused without running a step, which the empty list proves. The first save is still waiting
  // on its timer at this point.
  const SubmitOutcome second = test::run(submitter.run(productSteps(ran, {})));
  EXPECT_TRUE(second.refused());
  EXPECT_TRUE(ran.isEmpty());
  // Runs the loop until the 30 ms are over and the first save ends, unharmed by the refused one.
  EXPECT_TRUE(test::run(std::move(first)).done());
  EXPECT_EQ(sent, 1);
  EXPECT_FALSE(submitter.busy());
}

TEST(SubmitSteps, AnErrorOtherThanAProblemPassesOnAndFreesTheSubmitter) {
  Submitter submitter;
  std::vector<SubmitStep> steps;
  steps.push_back({QStringLiteral("broken"), []() -> QCoro::Task<> {
                     throw std::runtime_error("bug");
                     // Never reached, but it makes the lambda a coroutine: the exception is then
                     // kept in the task and rethrown when awaited, instead of leaving the call
                     // itself.
                     co_return;
                   }});
  // An ApiProblem is turned into an outcome; any other exception has to come out of run()
  // unchanged.
  EXPECT_THROW(test::run(submitter.run(std::move(steps))), std::runtime_error);
  EXPECT_FALSE(submitter.busy());
}

TEST(OpeningKey, OneKeyForEveryRetryOfAnOpeningAndANewOneForTheNext) {
  const OpeningKey opening;
  EXPECT_EQ(opening.value().size(), 36);
  // The key handed to the request must be the stored one. A key made afresh on each call would
  // make a retry look like a new write.
  EXPECT_EQ(opening.extras().idempotencyKey, opening.value());
  EXPECT_EQ(opening.extras().idempotencyKey, opening.extras().idempotencyKey) << "a retry sends the same";
  const OpeningKey next;
  EXPECT_NE(next.value(), opening.value());
}

// Counts the questions and answers them as told.
struct Asker {
  int asked = 0;
  bool discard = false;
  UnsavedEdits::Ask ask() {
    // The callback holds a pointer to this Asker, so the Asker must live as long as it may be
    // called. discard is read at the time of the question, so a test can change the answer between
    // two calls.
    return [this]() -> QCoro::Task<bool> {
      ++asked;
      co_return discard;
    };
  }
};

TEST(UnsavedEdits, LeavingAsksOnceAndDiscardLeavesWithoutASecondQuestion) {
  auto edits = std::make_shared<UnsavedEdits>();
  FormDraft product;
  product.addField(QStringLiteral("name"), "Tea");
  FormDraft category;
  category.addField(QStringLiteral("name"), "Drinks");
  Asker productAsker;
  Asker categoryAsker;
  edits->add(&product, productAsker.ask());
  edits->add(&category, categoryAsker.ask());

  EXPECT_TRUE(test::run(UnsavedEdits::mayLeave(edits)));
  EXPECT_EQ(productAsker.asked + categoryAsker.asked, 0) << "nothing unsaved: no question";

  product.setText(QStringLiteral("name"), QStringLiteral("Green tea"));
  category.setText(QStringLiteral("name"), QStringLiteral("Hot drinks"));
  productAsker.discard = false;
  // Both drafts are changed, but the question goes to product, which was added first, and its "no"
  // settles the matter.
  EXPECT_FALSE(test::run(UnsavedEdits::mayLeave(edits)));
  EXPECT_EQ(productAsker.asked, 1);
  EXPECT_TRUE(product.dirty()) << "staying keeps the edits";

  productAsker.discard = true;
  // One "yes" discards both drafts, including category, whose own question was never put.
  EXPECT_TRUE(test::run(UnsavedEdits::mayLeave(edits)));
  EXPECT_EQ(productAsker.asked, 2);
  EXPECT_EQ(categoryAsker.asked, 0) << "one question for every unsaved draft";
  EXPECT_FALSE(product.dirty());
  EXPECT_FALSE(category.dirty());
  EXPECT_TRUE(test::run(UnsavedEdits::mayLeave(edits)));
  EXPECT_EQ(productAsker.asked, 2) << "discarded: leaving asks no more";
  EXPECT_FALSE(edits->any());
}

TEST(UnsavedEdits, ADraftThatWentIsForgotten) {
  auto edits = std::make_shared<UnsavedEdits>();
  Asker asker;
  {
    // Ends its life with an unsaved edit while edits still knows its address. Unless the entry
    // goes with it, any() and mayLeave() would reach for a destroyed object.
    FormDraft gone;
    gone.addField(QStringLiteral("name"), "");
    edits->add(&gone, asker.ask());
    gone.setText(QStringLiteral("name"), QStringLiteral("typed"));
    EXPECT_TRUE(edits->any());
  }
  EXPECT_FALSE(edits->any());
  EXPECT_TRUE(test::run(UnsavedEdits::mayLeave(edits)));
  EXPECT_EQ(asker.asked, 0);
}

}  // namespace
}  // namespace ivrelt
