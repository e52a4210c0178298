/*
 * Turns raw key events of the till's window into till actions. The filter sits on two objects: the
 * screen, whose show and reparent events tell it when to look for the window again, and that
 * window, whose key events it judges. For each key, onKey gathers the facts and the press, feeds
 * the scan buffer if the scanner is listening, and lets decideTillKey choose. The chosen action
 * then runs a hook or a built-in fallback, and the key goes no further unless the action is pass.
 */
#include "features/sell/ui/till_key_filter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include "app/shell/sidebar.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/providers.h"
#include "core/state/provider_container.h"
#include "features/printing/public/print_settings.h"
#include "features/sell/ui/shortcuts_dialog.h"

namespace ivrelt {

// A read-only field counts as not editable, and so does no focus at all.
bool focusIsEditable(const QWidget* focus) {
  if (focus == nullptr) return false;
  if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus)) return !spin->isReadOnly();
  if (const auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->isEditable();
  return false;
}

TillKeyFilter::TillKeyFilter(QWidget* screen, ProviderContainer& container, TillKeyHooks hooks)
    : QObject(screen), screen_(screen), container_(container), hooks_(std::move(hooks)) {
  // Needed as well as attach(): before the first show there may be no QWindow yet, and this filter
  // catches the later events that bring one.
  screen->installEventFilter(this);
  attach();
}

TillKeyFilter::~TillKeyFilter() {
  if (window_) window_->removeEventFilter(this);
}

void TillKeyFilter::attach() {
  QWindow* window = screen_ ? screen_->window()->windowHandle() : nullptr;
  // Show and WinIdChange can arrive repeatedly for one window; stopping here leaves the installed
  // filter as it is.
  if (window == window_) return;
  // The old window is released first, so that after a move its keys no longer reach this filter.
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

bool TillKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == screen_) {
    // The QWindow exists once the window is shown; the screen may also move to another window.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange || event->type() == QEvent::WinIdChange)
      attach();
    return false;
  }
  if (watched == window_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
    return onKey(event);
  return false;
}

bool TillKeyFilter::onKey(QEvent* event) {
  // A dialog or a menu over the till takes its keys; Qt sends them to that window, but a key
  // sent to this one meanwhile must not act either.
  if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  TillKeyFacts facts;
  // Without an isCurrent hook, a visible screen counts as current.
  facts.isCurrent = hooks_.isCurrent ? hooks_.isCurrent() : (screen_ && screen_->isVisible());
  facts.editing = hooks_.isEditing ? hooks_.isEditing() : focusIsEditable(QApplication::focusWidget());
  if (hooks_.facts) facts.till = hooks_.facts();
  TillKeyPress press;
  press.press = event->type() == QEvent::KeyPress;
  press.autoRepeat = key->isAutoRepeat();
  press.key = key->key();
  press.modifiers = key->modifiers();
  press.text = key->text();

  std::optional<ScanStep> scan;
  if (scannerListens(facts, press)) {
    ScanStep step;
    // Takes the event's own timestamp, not the time of handling, so a delay in the event loop does
    // not change the timing the buffer is given.
    step.code = buffer_.add(press.text, press.key, keyMicros(key->timestamp()), press.autoRepeat);
    // Read after add, so it reflects the buffer with this key already processed.
    step.heldBefore = buffer_.heldBefore();
    scan = step;
  }
  const TillKeyDecision decision = decideTillKey(facts, press, scan);
  // Calling an empty std::function throws, so an unset hook is skipped here.
  const auto call = [](const std::function<void()>& hook) {
    if (hook) hook();
  };
  switch (decision.action) {
    case TillKeyAction::pass:
      return false;
    case TillKeyAction::scan:
      // Recorded before the hook runs and even without one. decideTillKey must supply a code with
      // this action, as it is dereferenced untested.
      container_.notifier(lastScanProvider).seen(*decision.code);
      if (hooks_.scan) hooks_.scan(*decision.code);
      break;
    case TillKeyAction::focusSearch:
      call(hooks_.focusSearch);
      break;
    case TillKeyAction::goPay:
      call(hooks_.goPay);
      break;
    case TillKeyAction::hold:
      call(hooks_.hold);
      break;
    case TillKeyAction::toggleFullscreen:
      if (hooks_.toggleFullscreen) {
        hooks_.toggleFullscreen();
      } else if (screen_) {
        // An event filter must answer at once, so the coroutine is started and not awaited.
        runDetached(toggleFullscreen(screen_, container_));
      }
      break;
    case TillKeyAction::toggleRail:
      // Taken here, so the shell's own F9 binding never sees this press: one press, one toggle.
      if (hooks_.toggleRail) {
        hooks_.toggleRail();
      } else {
        container_.notifier(sidebarProvider).toggleHidden();
      }
      break;
    case TillKeyAction::showShortcuts:
      if (hooks_.showShortcuts) {
        hooks_.showShortcuts();
      } else if (screen_) {
        runDetached(showShortcuts(screen_));
      }
      break;
  }
  // Reached even when the action's hook was empty: the key is still consumed and no widget gets
  // it.
  return true;
}

QCoro::Task<> toggleFullscreen(QWidget* anyWidget, ProviderContainer& container) {
  if (anyWidget == nullptr) co_return;
  QWidget* window = anyWidget->window();
  // Only the full-screen flag changes, so a maximised window comes back maximised.
  const bool full = !window->isFullScreen();
  // Xor flips one bit: maximised (2) becomes 6 with full screen (4), and 2 again next time. The
  // new state is worked out above, before the flip.
  window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
  // The local shared_ptr keeps the database alive while the write is awaited; the window is not
  // touched after that point.
  const std::shared_ptr<AppDatabase> db = container.read(databaseProvider);
  if (db) co_await db->setPref(QStringLiteral("fullscreen"), fullscreenPref(full));
}

}  // namespace ivrelt

#include "moc_till_key_filter.cpp"
