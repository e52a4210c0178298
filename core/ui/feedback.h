#pragma once
// The shared feedback of every screen: a floating bar for problems and short notices, the
// confirmation dialog of risky actions, and the late disposal of a dialog's text controllers.
// UI thread only; `context` is any widget of the screen that is still shown.
//
//   try { co_await api.saveThing(...); showToast(this, t(this)("desk.saved"), ToastTone::good); }
//   catch (...) { showProblem(this, std::current_exception()); }
//   if (!co_await confirm(this, {.confirmLabel = t("desk.delete"), .title = title, .danger = true})) co_return;
#include <QDialog>
#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QPushButton;

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

#include "core/screen/feedback.h"
#include "core/ui/live.h"
#include "core/ui/problem_text.h"

namespace ivrelt {

// Hides the bar on screen, then shows the problem's text with a close button and, for a
// reference, an "ID" action that copies it. A cancelled call shows nothing.
void showProblem(QWidget* context, const std::exception_ptr& error);
void showProblem(QWidget* context, const ApiProblem& problem);
// Hides the bar on screen, then shows the message for 3 seconds (6 for bad).
void showToast(QWidget* context, const QString& message, ToastTone tone = ToastTone::plain);

// A modal dialog with "Cancel" and the confirm button (focused); true only for that button.
// Closing it any other way, or losing its window, gives false.
QCoro::Task<bool> confirm(QWidget* context, ConfirmRequest request);

// Opens a dialog that deletes itself on close and waits for it: true when it was accepted.
// `read` runs as it finishes, whatever its result, before it is deleted: an answer read after
// the wait would come from a dialog already gone (a queued resume runs after the deletion).
// Losing the dialog unanswered, with its window, gives false.
QCoro::Task<bool> openAndAwait(QDialog* dialog, std::function<void()> read = {});

// Deletes the objects, in list order, 500 ms from now: a dialog's text controllers outlive the
// dialog's closing animation and the reading of their fields. Objects already gone are skipped.
void disposeAfterDialog(const QList<QObject*>& objects);

// A controller's feedback shown over a screen: notices and problems on its window's bar, the
// question as the confirmation dialog. Once the screen is gone, nothing shows and confirm gives false.
class WidgetFeedback final : public Feedback {
 public:
  explicit WidgetFeedback(QWidget* screen) : screen_(screen) {}
  void toast(const QString& message, ToastTone tone = ToastTone::plain) override;
  void problem(const std::exception_ptr& error) override;
  QCoro::Task<bool> confirm(ConfirmRequest request) override;

 private:
  QPointer<QWidget> screen_;
};

// The floating bar at the bottom centre of a window; at most one per window.
class SnackBar : public QFrame {
  Q_OBJECT

 public:
  SnackBar(QWidget* window, SnackBarContent content);

  const SnackBarContent& content() const { return content_; }
  // The bar currently shown over the context's window, if any.
  static SnackBar* current(const QWidget* context);
  // Hides and deletes the bar.
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  SnackBarContent content_;
  QTimer timer_;
};

// Carries a dialog's answer past the dialog's own end.
class DialogAnswer : public QObject {
  Q_OBJECT

 signals:
  void answered(bool confirmed);
};

class ConfirmDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  ConfirmDialog(QWidget* parent, const ConfirmRequest& request, DialogAnswer* answer);
  ~ConfirmDialog() override;

 protected:
  void render() override;

 private:
  void answer(bool confirmed);

  QPushButton* cancel_;
  QPointer<DialogAnswer> answer_;
  bool answered_ = false;
};

}  // namespace ivrelt
