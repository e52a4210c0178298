/*
 * Shows short notices and yes/no questions over a window and hands the answers to coroutines.
 * Problems and toasts both go through showBar, which dismisses the visible bar before making the
 * next. Dialogs answer through a DialogAnswer owned by the waiting coroutine: a finished dialog
 * tells whether it was accepted, and one destroyed before that counts as false, so the wait ends
 * either way. WidgetFeedback does the same on behalf of one screen.
 */
#include "core/ui/feedback.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <utility>

#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

constexpr int kBarMargin = 16;
// Both palettes: the check reads on the dark bar of either theme.
const QColor kToastGood = QColor::fromRgba(0xFF6FD39A);

}  // namespace

SnackBar::SnackBar(QWidget* window, SnackBarContent content) : QFrame(window), content_(std::move(content)) {
  setObjectName(QStringLiteral("snackBar"));
  setUiRole(this, UiRole::snackBar);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 8, 6);
  row->setSpacing(12);

  if (content_.tone != ToastTone::plain) {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("snackBarIcon"));
    const bool good = content_.tone == ToastTone::good;
    icon->setPixmap(glyphPixmap(good ? Glyph::checkCircleFilled : Glyph::errorFilled, 20,
                                good ? kToastGood : themeColorsOrLight().bad));
    row->addWidget(icon);
  }
  auto* message = new QLabel(content_.message, this);
  message->setObjectName(QStringLiteral("snackBarMessage"));
  message->setWordWrap(true);
  // Plain text, so that markup characters in a message are shown as typed instead of being
  // rendered.
  message->setTextFormat(Qt::PlainText);
  message->setMinimumHeight(36);
  row->addWidget(message, 1);

  if (content_.reference) {
    // Says what it copies: a bare "ID" told nobody what the button does.
    auto* id = new QPushButton(t(window)("m.copyErrorId"), this);
    id->setObjectName(QStringLiteral("snackBarId"));
    setUiRole(id, UiRole::textButton);
    const QString reference = *content_.reference;
    connect(id, &QPushButton::clicked, this, [reference] { QGuiApplication::clipboard()->setText(reference); });
    row->addWidget(id);
  }
  if (content_.closeButton) {
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("snackBarClose"));
    close->setAutoRaise(true);
    close->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().surface, 18));
    close->setToolTip(t(window)("desk.close"));
    connect(close, &QToolButton::clicked, this, &SnackBar::dismiss);
    row->addWidget(close);
  }

  // Without a duration the timer never starts, and the bar stays until it is closed or another one
  // replaces it.
  if (content_.duration) {
    timer_.setSingleShot(true);
    timer_.setInterval(*content_.duration);
    connect(&timer_, &QTimer::timeout, this, &SnackBar::dismiss);
    timer_.start();
  }
  // The bar floats over the window outside any layout, so it has to watch the window's resizes to
  // keep its place.
  window->installEventFilter(this);
  place();
  show();
  raise();
}

SnackBar* SnackBar::current(const QWidget* context) {
  if (context == nullptr) return nullptr;
  const QWidget* window = context->window();
  for (auto* bar : window->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    // A dismissed bar remains a child of the window until deleteLater runs; the visibility check
    // passes over it.
    if (bar->isVisible()) return bar;
  }
  return nullptr;
}

// Hides at once, so that current() no longer finds the bar, but defers the deletion: the call can
// come from the click of the bar's own button or from its own timer, which must outlive their
// signal.
void SnackBar::dismiss() {
  timer_.stop();
  hide();
  deleteLater();
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QFrame::eventFilter(watched, event);
}

// Centres the bar at the bottom of the window. With a content width of 600 in a window 500 wide
// and 400 high, the width is 500 - 32 = 468 and x is 16; a bar 48 high then gets y = 400 - 48 - 16
// = 336. The width comes first because the wrapped message's height depends on it. A window
// narrower than both margins gives width 0, not a negative one.
void SnackBar::place() {
  const QWidget* window = parentWidget();
  const int width = std::max(0, std::min(content_.width, window->width() - 2 * kBarMargin));
  setFixedWidth(width);
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  setFixedHeight(height);
  move((window->width() - width) / 2, window->height() - height - kBarMargin);
}

namespace {

void showBar(QWidget* context, SnackBarContent content) {
  if (context == nullptr) return;
  if (SnackBar* bar = SnackBar::current(context)) bar->dismiss();
  new SnackBar(context->window(), std::move(content));
}

}  // namespace

void showProblem(QWidget* context, const std::exception_ptr& error) {
  if (context == nullptr) return;
  // An error for which problemSnackBar returns nothing shows no bar and leaves a standing one
  // alone.
  if (auto content = problemSnackBar(t(context), error)) showBar(context, std::move(*content));
}

void showProblem(QWidget* context, const ApiProblem& problem) {
  showProblem(context, std::make_exception_ptr(problem));
}

void showToast(QWidget* context, const QString& message, ToastTone tone) {
  showBar(context, toastSnackBar(message, tone));
}

// The answer object is not owned here. The dialog deletes itself on close, so callers must not
// keep the pointer past that.
ConfirmDialog::ConfirmDialog(QWidget* parent, const ConfirmRequest& request, DialogAnswer* answer)
    : Live<QDialog>(parent), answer_(answer) {
  setObjectName(QStringLiteral("confirmDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  const QString& title = request.title;
  const ConfirmRequest& options = request;
  setWindowTitle(title);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(16);
  auto* heading = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("confirmTitle"));
  heading->setTextFormat(Qt::PlainText);
  heading->setWordWrap(true);
  setTextStyle(heading, &TextTheme::titleLarge);
  column->addWidget(heading);
  if (options.body) {
    auto* body = new QLabel(*options.body, this);
    body->setObjectName(QStringLiteral("confirmBody"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setMaximumWidth(420);
    column->addWidget(body);
  }

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancel = new QPushButton(this);
  cancel_ = cancel;
  cancel->setObjectName(QStringLiteral("confirmCancel"));
  // A focused auto-default button would take over as the dialog's default; with this off, Enter
  // stays with the confirm button.
  cancel->setAutoDefault(false);
  setUiRole(cancel, UiRole::textButton);
  auto* ok = new QPushButton(buttonLabel(request.confirmLabel), this);
  ok->setObjectName(QStringLiteral("confirmOk"));
  setUiRole(ok, UiRole::filledButton);
  if (options.danger) setDanger(ok, true);
  ok->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  column->addLayout(buttons);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(this, &QDialog::finished, this, [this](int result) { this->answer(result == QDialog::Accepted); });
  ok->setFocus(Qt::OtherFocusReason);
  // The cancel label is set only in render(), so this call gives it its first text; cancel_ has to
  // be assigned before it.
  render();
}

// Covers a dialog destroyed without finishing, for example along with its parent window. After a
// normal finish answered_ is already true and this does nothing.
ConfirmDialog::~ConfirmDialog() { answer(false); }

void ConfirmDialog::render() { cancel_->setText(buttonLabel(t(this)("desk.cancel"))); }

void ConfirmDialog::answer(bool confirmed) {
  if (answered_) return;
  // Set before the signal, since the waiting code may run inside the emit and must not bring about
  // a second answer.
  answered_ = true;
  if (answer_) emit answer_->answered(confirmed);
}

QCoro::Task<bool> confirm(QWidget* context, ConfirmRequest request) {
  if (context == nullptr) co_return false;
  // Outlives the dialog, so that a dialog taken down with its window still answers.
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new ConfirmDialog(context->window(), request, answer.get());
  // open() returns without waiting for the user, so the wait below is in place before a button can
  // be pressed.
  dialog->open();
  const bool confirmed = co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return confirmed;
}

// Runs read when the dialog finishes, accepted or not, and before the answer is sent, so it can
// still take values from the dialog's fields. A dialog destroyed without finishing gives false and
// read is not called. The dialog is not deleted here; that stays with the caller or the dialog's
// own attributes.
QCoro::Task<bool> openAndAwait(QDialog* dialog, std::function<void()> read) {
  auto answer = std::make_unique<DialogAnswer>();
  DialogAnswer* out = answer.get();
  // One answer only: a dialog that finished is also destroyed afterwards.
  auto told = std::make_shared<bool>(false);
  QObject::connect(dialog, &QDialog::finished, out, [out, told, read = std::move(read)](int result) {
    // exchange returns the earlier value: the first signal sees false and answers, a later one
    // sees true and stops. The flag is shared because both handlers need the same one.
    if (std::exchange(*told, true)) return;
    if (read) read();
    emit out->answered(result == QDialog::Accepted);
  });
  QObject::connect(dialog, &QObject::destroyed, out, [out, told] {
    if (!std::exchange(*told, true)) emit out->answered(false);
  });
  dialog->open();
  co_return co_await qCoro(out, &DialogAnswer::answered);
}

// Deletes the objects half a second later, in list order. They are held as QPointers, so one that
// its parent deleted in the meantime reads as null, and deleting null does nothing.
void disposeAfterDialog(const QList<QObject*>& objects) {
  QList<QPointer<QObject>> held;
  held.reserve(objects.size());
  for (QObject* object : objects) held.append(object);
  QTimer::singleShot(500, qApp, [held] {
    for (const QPointer<QObject>& object : held) delete object.data();
  });
}

void WidgetFeedback::toast(const QString& message, ToastTone tone) {
  // Callers may report after the screen is gone; the message is then dropped.
  if (screen_) showToast(screen_, message, tone);
}

void WidgetFeedback::problem(const std::exception_ptr& error) {
  if (screen_) showProblem(screen_, error);
}

// The free confirm starts at once and holds no reference to this object afterwards.
QCoro::Task<bool> WidgetFeedback::confirm(ConfirmRequest request) {
  // The qualified name is needed, as a plain confirm would find this method again. With the screen
  // gone data() is null, and the answer is false without a dialog.
  return ivrelt::confirm(screen_.data(), std::move(request));
}

}  // namespace ivrelt

#include "moc_feedback.cpp"
