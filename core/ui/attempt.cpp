/*
 * Awaits a server action and turns its outcome into a toast or a shown problem, and copies text
 * with a toast. A secret text gets an extra clipboard format, which the delayed clearing later
 * uses to recognise it.
 */
#include "core/ui/attempt.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <utility>

#include "core/api/api_problem.h"
#include "core/ui/feedback.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The caller owns the result until setMimeData hands it to the clipboard.
QMimeData* copiedText(const QString& text, bool secret) {
  auto* data = new QMimeData;
  data->setText(text);
  if (secret) {
    data->setData(QString::fromLatin1(kSecretClipboardMark), QByteArrayLiteral("secret"));
    // Windows keeps such a text out of its clipboard history and cloud sync.
    data->setData(
        QStringLiteral("application/x-qt-windows-mime;value=\"ExcludeClipboardContentFromMonitorProcessing\""),
        QByteArray(4, '\0'));
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""),
                  QByteArray(4, '\0'));
  }
  return data;
}

}  // namespace

QCoro::Task<bool> attempt(QWidget* context, std::function<QCoro::Task<>()> action, std::optional<QString> success) {
  // The widget may be deleted during the await; the pointer then reads null and both reports are
  // skipped.
  const QPointer<QWidget> screen(context);
  std::exception_ptr error;
  try {
    // The callable is a by-value parameter kept in the coroutine frame, so its captures outlive
    // the suspension.
    co_await action();
  } catch (const ApiProblem&) {
    // Keeps the thrown object itself, so a type derived from ApiProblem is not sliced.
    error = std::current_exception();
  } catch (...) {
    error = std::make_exception_ptr(ApiProblem::unknownProblem());
  }
  if (error) {
    if (screen) showProblem(screen, error);
    co_return false;
  }
  if (success && screen) showToast(screen, *success, ToastTone::good);
  co_return true;
}

void copyText(QWidget* context, const QString& text, CopyOptions options) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setMimeData(copiedText(text, options.secret));
  if (options.secret) {
    // Tied to the application rather than the widget, so the secret is cleared even after its
    // screen has gone.
    QTimer::singleShot(options.clearAfter, QCoreApplication::instance(), [text] {
      QClipboard* board = QGuiApplication::clipboard();
      const QMimeData* now = board->mimeData();
      // Something copied since stays.
      if (now != nullptr && now->hasFormat(QString::fromLatin1(kSecretClipboardMark)) && now->text() == text)
        board->clear();
    });
  }
  if (context != nullptr) showToast(context, t(context)("desk.settings.copied"), ToastTone::good);
}

}  // namespace ivrelt
