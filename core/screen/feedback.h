#pragma once
// What a screen's controller tells the person at the screen, without a widget: a short notice, a
// problem, and the question before a risky action. The UI kit's WidgetFeedback shows them over a
// screen; a test records them.
//
//   const ConfirmRequest question = releaseQuestion(s, amount);  // never braced inside the co_await
//   const bool sure = co_await feedback_.confirm(question);
//   if (!sure || generation != generation_) co_return;
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

#include "core/screen/toast_tone.h"

namespace ivrelt {

// Every text by name: two texts side by side are too easily swapped. The fields go in the order
// the callers' texts are listed (the button's label first); designated initialisers must follow it.
struct ConfirmRequest {
  QString confirmLabel;
  QString title;
  std::optional<QString> body = std::nullopt;
  bool danger = false;
};

class Feedback {
 public:
  virtual ~Feedback() = default;
  // A notice for a few seconds; it replaces the one shown.
  virtual void toast(const QString& message, ToastTone tone = ToastTone::plain) = 0;
  // The problem's text (a cancelled call shows nothing).
  virtual void problem(const std::exception_ptr& error) = 0;
  // True only when the person confirms; false when the question can no longer be asked.
  virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
};

}  // namespace ivrelt
