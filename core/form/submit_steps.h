#pragma once
// A save made of several requests, run strictly one after the other: the first that fails ends
// the save, and the outcome names it, so the form can say what was stored and what was not. A
// save asked for while one runs (a second press, Enter, Ctrl+S) is refused and sends nothing.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"

namespace ivrelt {

struct SubmitStep {
  QString name;  // "create", "variant", "stock": for the outcome and the debug log
  // Each step reads what it sends when it starts, so an edit during the save goes to later steps.
  std::function<QCoro::Task<>()> run;
};

struct SubmitOutcome {
  enum class Result { done, failed, refused };
  Result result = Result::done;
  // The failed step (index and name) and its problem; the steps before it were stored.
  int failedStep = -1;
  QString failedName;
  std::optional<ApiProblem> problem;

  bool done() const { return result == Result::done; }
  bool refused() const { return result == Result::refused; }
};

class Submitter {
 public:
  Submitter();

  bool busy() const { return *busy_; }
  // Runs the steps; an ApiProblem of a step ends the run as failed at that step. Any other
  // error is passed on after the submitter is free again. The submitter may go while a run is
  // under way: the run completes by itself.
  QCoro::Task<SubmitOutcome> run(std::vector<SubmitStep> steps);

 private:
  std::shared_ptr<bool> busy_;
};

}  // namespace ivrelt
