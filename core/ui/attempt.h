#pragma once
// The outcome of a server action that takes effect at once (a switch, a test, a removal), and
// copying a text. UI thread only; `context` is any widget of the calling screen, which may go
// while the action runs: nothing is shown then.
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace ivrelt {

// Awaits the action. Done: the success text (when given) as a good toast; true. Any failure:
// the problem (one that is not an ApiProblem as the unknown one; a cancelled call shows
// nothing); false. Never fails. The caller invalidates what changed only on true.
QCoro::Task<bool> attempt(QWidget* context, std::function<QCoro::Task<>()> action,
                          std::optional<QString> success = std::nullopt);

// The clipboard format that tells clipboard managers and password managers a text is secret.
inline constexpr char kSecretClipboardMark[] = "x-kde-passwordManagerHint";

struct CopyOptions {
  // A password, a key or a recovery code: marked for clipboard managers, and cleared once the
  // delay has passed if the clipboard still holds it.
  bool secret = false;
  std::chrono::milliseconds clearAfter = std::chrono::seconds(60);
};

// Puts the text on the clipboard as plain text, then toasts "Copied" while the context lives.
void copyText(QWidget* context, const QString& text, CopyOptions options = {});

}  // namespace ivrelt
