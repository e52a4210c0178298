#pragma once
// A controller's feedback as a test reads it back: every notice and problem in order, and the
// answers the questions get (true unless told otherwise).
#include <QString>

#include <deque>
#include <exception>
#include <vector>

#include "core/api/api_problem.h"
#include "core/screen/feedback.h"
#include "core/ui/problem_text.h"

namespace ivrelt::test {

class RecordingFeedback final : public Feedback {
 public:
  struct Toast {
    QString message;
    ToastTone tone;
  };

  void toast(const QString& message, ToastTone tone) override { toasts.push_back({message, tone}); }
  void problem(const std::exception_ptr& error) override { problems.push_back(problemOf(error)); }
  QCoro::Task<bool> confirm(ConfirmRequest request) override {
    questions.push_back(request);
    bool answer = true;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    co_return answer;
  }

  std::vector<Toast> toasts;
  std::vector<ApiProblem> problems;
  std::vector<ConfirmRequest> questions;
  std::deque<bool> answers;
};

}  // namespace ivrelt::test
