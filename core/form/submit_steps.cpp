/*
 * Runs the requests of one save in order and turns the first ApiProblem into an outcome naming its
 * step. A shared flag marks the run as busy: run() refuses while it is set, and a scope object in
 * the coroutine clears it at the end. The flag is shared, not a plain member, because a run can
 * outlive its Submitter.
 */
#include "core/form/submit_steps.h"

#include <QDebug>

#include <utility>

namespace ivrelt {

namespace {

SubmitOutcome refusedOutcome() {
  SubmitOutcome outcome;
  outcome.result = SubmitOutcome::Result::refused;
  return outcome;
}

SubmitOutcome failedOutcome(int index, const QString& name, const ApiProblem& problem) {
  SubmitOutcome outcome;
  outcome.result = SubmitOutcome::Result::failed;
  outcome.failedStep = index;
  outcome.failedName = name;
  outcome.problem = problem;
  return outcome;
}

// Frees the submitter however the run ends.
struct BusyScope {
  explicit BusyScope(std::shared_ptr<bool> busy) : busy_(std::move(busy)) { *busy_ = true; }
  ~BusyScope() { *busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  std::shared_ptr<bool> busy_;
};

QCoro::Task<SubmitOutcome> runSteps(std::shared_ptr<bool> busy, std::vector<SubmitStep> steps) {
  // Lives in the coroutine frame, so the flag is cleared after success, a failed step or an
  // exception that is not an ApiProblem.
  const BusyScope scope(busy);
  for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
    std::optional<ApiProblem> problem;
    try {
      co_await steps[i].run();
    } catch (const ApiProblem& p) {
      problem = p;
    }
    if (problem) {
      qDebug().noquote() << "save stopped at step" << steps[i].name << apiProblemKindName(problem->kind());
      co_return failedOutcome(i, steps[i].name, *problem);
    }
  }
  co_return SubmitOutcome();
}

}  // namespace

Submitter::Submitter() : busy_(std::make_shared<bool>(false)) {}

QCoro::Task<SubmitOutcome> Submitter::run(std::vector<SubmitStep> steps) {
  if (*busy_) return []() -> QCoro::Task<SubmitOutcome> { co_return refusedOutcome(); }();
  // A QCoro task starts at once, so the flag is already set when this returns and a second press
  // finds it.
  return runSteps(busy_, std::move(steps));
}

}  // namespace ivrelt
