/*
 * Provides a push button that runs one asynchronous action at a time, and the spinner it shows
 * meanwhile. A click enters the busy state and starts a coroutine, which leaves that state when
 * the action ends or throws. Changes of label, action and state all end in refresh(), which
 * derives the whole appearance from the fields.
 */
#include "core/ui/busy_button.h"

#include <QPainter>
#include <QPointer>

#include "core/ui/theme.h"

namespace ivrelt {

Spinner::Spinner(QWidget* parent, int size) : QWidget(parent), size_(size) {
  setObjectName(QStringLiteral("busySpinner"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // 12 degrees every 16 ms makes a full turn in 30 ticks, about half a second.
    angle_ = (angle_ + 12) % 360;
    update();
  });
}

QSize Spinner::sizeHint() const { return {size_, size_}; }

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = parentWidget() != nullptr ? parentWidget()->palette().color(QPalette::ButtonText)
                                                 : palette().color(QPalette::WindowText);
  p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap));
  // The inset keeps the 2-pixel stroke, which reaches 1 pixel outside the box, within the widget.
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise; the minus sign makes the
  // three-quarter arc turn clockwise.
  p.drawArc(box, -angle_ * 16, 270 * 16);
}

// The timer runs only while the spinner is shown, so an idle button causes no repaints.
void Spinner::showEvent(QShowEvent*) { timer_.start(); }
void Spinner::hideEvent(QHideEvent*) { timer_.stop(); }

BusyButton::BusyButton(QString label, Action onPressed, QIcon icon, Style style, QWidget* parent)
    : QPushButton(parent), label_(std::move(label)), icon_(std::move(icon)), action_(std::move(onPressed)) {
  setObjectName(QStringLiteral("busyButton"));
  setUiRole(this, style.outlined ? UiRole::outlinedButton : UiRole::filledButton);
  if (style.danger && !style.outlined) setDanger(this, true);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // Must exist before refresh(), which shows or hides it.
  spinner_ = new Spinner(this);
  spinner_->hide();
  connect(this, &QPushButton::clicked, this, &BusyButton::press);
  refresh();
}

void BusyButton::setAction(Action onPressed) {
  action_ = std::move(onPressed);
  refresh();
}

void BusyButton::setLabel(QString label) {
  if (label == label_) return;
  label_ = std::move(label);
  refresh();
}

QSize BusyButton::sizeHint() const {
  // Keeps the idle width while busy, so the row does not jump.
  if (busy_ && idleSize_.isValid()) return idleSize_;
  return QPushButton::sizeHint();
}

void BusyButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  const QSize s = spinner_->sizeHint();
  // No layout holds the spinner, so it is centred by hand: in a 100 by 36 button, 18 pixels square
  // lands at (41, 9).
  spinner_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

void BusyButton::press() {
  if (busy_ || !action_) return;
  setBusy(true);
  // The coroutine gets its own copy of the action, so setAction() during the run cannot destroy
  // the callable in use.
  run(QPointer<BusyButton>(this), action_);
}

QCoro::Task<> BusyButton::run(QPointer<BusyButton> self, Action action) {
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  // Null when the button was deleted during the await. The button is released before the failure
  // is passed on.
  if (self) self->setBusy(false);
  if (failure) passUncaught(failure);
}

void BusyButton::setBusy(bool busy) {
  // Measured before refresh() empties the text and icon, since the hint depends on them.
  if (busy && !busy_) idleSize_ = QPushButton::sizeHint();
  busy_ = busy;
  refresh();
}

void BusyButton::refresh() {
  setEnabled(action_ && !busy_);
  if (busy_) {
    setText(QString());
    setIcon(QIcon());
    spinner_->show();
    spinner_->raise();
  } else {
    spinner_->hide();
    setText(buttonLabel(label_));
    setIcon(icon_);
  }
  updateGeometry();
}

}  // namespace ivrelt

#include "moc_busy_button.cpp"
