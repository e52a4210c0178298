/*
 * Shows the result of a finished sale: a drawn mark, a figure that counts up, up to three
 * callouts, and buttons to print, add to the order or start the next sale. DonePanel::render()
 * derives it all from the sale, the till's online state and the queue of unsent sales, and runs
 * again when the till or the queue changes. For a queued sale, readQueue() must first fill
 * freshQueue_; after that the watched lists keep it current. SuccessMark and CountUp run on their
 * own timers and take their progress from elapsed time.
 */
#include "features/till/ui/done_panel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/api/api_problem.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/printing/public/receipt_printing.h"
#include "features/till/model/desktop_motion.h"
#include "features/till/model/done_panel_model.h"
#include "features/till/model/sale_queue.h"
#include "features/till/model/till_controller.h"
#include "features/till/ui/till_widgets.h"

namespace ivrelt {

// The timer only asks for repaints, about 60 a second; the shape comes from the clock, so late
// ticks skip ahead instead of slowing the mark. Each tick asks for its repaint before it checks
// for the end, so the finished shape is still painted after the timer stops.
SuccessMark::SuccessMark(bool animate, QWidget* parent) : QWidget(parent), animate_(animate) {
  setFixedSize(88, 88);
  clock_.start();
  frame_.setInterval(16);
  connect(&frame_, &QTimer::timeout, this, [this] {
    update();
    if (progress() >= 1.0) frame_.stop();
  });
  if (animate_) frame_.start();
}

void SuccessMark::setColor(const QColor& color) {
  color_ = color;
  update();
}

double SuccessMark::progress() const { return progressAt(static_cast<int>(clock_.elapsed()), kMarkMs, animate_); }

void SuccessMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  const double side = std::min(width(), height());
  const MarkShape shape = markShapeAt(progress(), side);
  // Inset by half the pen's width of 5, so the stroke is not cut at the edge: at 88 the ring's
  // square is 83 wide. The arc starts at the top, and a ringFraction of 0.25 gives a span of
  // -1440, a quarter turn.
  const QRectF ring(2.5, 2.5, side - 5, side - 5);
  // Qt counts angles counter-clockwise in sixteenths of a degree: a negative span runs clockwise.
  painter.drawArc(ring, 90 * 16, -static_cast<int>(shape.ringFraction * 360 * 16));
  for (const QLineF& line : shape.tick) painter.drawLine(line);
}

CountUp::CountUp(bool animate, QWidget* parent) : QLabel(parent), animate_(animate) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  frame_.setInterval(16);
  connect(&frame_, &QTimer::timeout, this, &CountUp::tick);
}

// render() calls this on every till or queue change, so the count starts over only for a new
// amount or currency. The empty text catches the first call, where the amount may equal the
// initial one; that call must start the clock, since tick() reads it. The direct tick() sets the
// text without waiting for the timer.
void CountUp::setAmount(const Decimal& amount, const QString& currency) {
  const bool restart = !(amount == amount_) || currency != currency_ || text().isEmpty();
  amount_ = amount;
  currency_ = currency;
  if (restart) {
    clock_.start();
    if (animate_) frame_.start();
  }
  tick();
}

void CountUp::tick() {
  const double p = progressAt(static_cast<int>(clock_.elapsed()), kCountUpMs, animate_);
  setText(countUpText(amount_, p, currency_));
  if (p >= 1.0) frame_.stop();
}

DonePanel::DonePanel(ProviderContainer& container, PosContext context, DoneInfo done, PrintAction print,
                     QWidget* parent)
    : Live<QWidget>(parent), container_(container), context_(std::move(context)), done_(std::move(done)) {
  setObjectName(QStringLiteral("donePanel"));
  // Read once and given to both animated widgets, so a later change of the setting does not touch
  // a panel already made.
  const bool animate = container_.read(desktopMotionProvider);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(12);
  title_ = plainLabel(this);
  title_->setObjectName(QStringLiteral("doneTitle"));
  title_->setWordWrap(true);
  setTextStyle(title_, &TextTheme::titleLarge);
  outer->addWidget(title_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setSpacing(12);
  mark_ = new SuccessMark(animate, body);
  column->addWidget(mark_, 0, Qt::AlignHCenter);
  figureLabel_ = plainLabel(body);
  figureLabel_->setAlignment(Qt::AlignCenter);
  column->addWidget(figureLabel_);
  figure_ = new CountUp(animate, body);
  figure_->setObjectName(QStringLiteral("doneFigure"));
  setTextStyle(figure_, &TextTheme::displaySmall);
  column->addWidget(figure_);
  // A fixed set of boxes that render() fills and hides, so nothing is created on an update. It
  // walks the boxes, not the callouts: a fourth callout would need a fourth box here.
  for (int i = 0; i < 3; ++i) {
    auto* box = new ToneBox(Tone::info, body);
    callouts_.append(box);
    column->addWidget(box);
  }
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  print_ = new BusyButton(QString(), std::move(print), {}, {.outlined = true}, this);
  print_->setObjectName(QStringLiteral("donePrint"));
  print_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  outer->addWidget(print_);
  addTo_ = new BusyButton(
      QString(), [this] { return addTo(); }, {}, {.outlined = true}, this);
  addTo_->setObjectName(QStringLiteral("doneAddTo"));
  addTo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  outer->addWidget(addTo_);
  newSale_ = new QPushButton(this);
  newSale_->setObjectName(QStringLiteral("doneNewSale"));
  newSale_->setMinimumHeight(48);
  setUiRole(newSale_, UiRole::filledButton);
  connect(newSale_, &QPushButton::clicked, this, guarded([this] { container_.notifier(tillProvider).newSale(); }));
  outer->addWidget(newSale_);

  watch_ = new Watch(this, container_);
  watch_->on(
      tillProvider, [this](const TillState&) { render(); }, false);
  // Lists that arrive before readQueue() has filled freshQueue_ are not stored. One read before
  // this sale was queued would lack its number, and queuedSaleSent() would take that as sent.
  watch_->on(
      queuedSalesProvider,
      [this](const AsyncValue<std::vector<QueuedSale>>& value) {
        // Lists that come after the panel's own read were read after it.
        if (freshQueue_ && value.valueOrPrevious()) freshQueue_ = *value.valueOrPrevious();
        render();
      },
      false);
  // Other kinds of sale skip the read: queuedSaleSent() is false for them whatever the queue
  // holds.
  if (done_.kind == DoneKind::queued) runDetached(readQueue());
  render();
}

void DonePanel::showEvent(QShowEvent* event) {
  Live<QWidget>::showEvent(event);
  // The next sale is a key away once the panel is on screen, whether it showed as it was made or
  // turns later (the till's first panel).
  if (shownOnce_) return;
  shownOnce_ = true;
  // Focus is set on the next turn of the event loop, after the show has been handled. The panel
  // may be hidden again by then, hence the check; if it is destroyed, the timer goes with it.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) newSale_->setFocus(Qt::OtherFocusReason);
  });
}

void DonePanel::keyPressEvent(QKeyEvent* event) {
  // A focused button takes only Space outside a dialog: Enter is the panel's.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter held down on the pay panel repeats here: only a fresh press moves on from the change.
    if (!event->isAutoRepeat()) container_.notifier(tillProvider).newSale();
    // A repeated Enter is dropped here too, rather than passed on to the parent.
    return;
  }
  Live<QWidget>::keyPressEvent(event);
}

// Opens the finished order for adding to. Only a refusal gets a toast and only an ApiProblem gets
// shown here; other outcomes pass without a word, and other exceptions go on to the caller.
QCoro::Task<> DonePanel::addTo() {
  QPointer<DonePanel> self(this);
  if (!done_.orderId) co_return;
  // Copied before the wait, so the id does not depend on the panel, which may be gone before the
  // call ends.
  const QString orderId = *done_.orderId;
  TillController& till = container_.notifier(tillProvider);
  using Outcome = TillController::AddToOutcome;
  Outcome outcome = Outcome::movedOn;
  std::optional<ApiProblem> problem;
  try {
    outcome = co_await till.openAddTo(orderId);
  } catch (const ApiProblem& p) {
    problem = p;
  }
  // If the panel is gone there is nowhere to show a message, so the result is dropped.
  if (!self) co_return;
  if (problem) {
    showProblem(this, *problem);
  } else if (outcome == Outcome::notAllowed) {
    showToast(this, t(this)("addTo.notAllowed"), ToastTone::bad);
  }
}

// Reads the queue straight from the database for the current tenant, without relying on a list the
// provider may have read earlier. Setting freshQueue_ also opens the way for the watched lists.
QCoro::Task<> DonePanel::readQueue() {
  QPointer<DonePanel> self(this);
  std::shared_ptr<AppDatabase> db = container_.read(databaseProvider);
  const QString tenant = container_.read(tillProvider).tenantId;
  std::vector<QueuedSale> rows;
  try {
    rows = co_await db->queued(tenant);
  } catch (...) {
    co_return;  // unread: the sale is still said to wait
  }
  if (!self) co_return;
  freshQueue_ = std::move(rows);
  render();
}

// Says whether the queued sale has left the queue. Until the queue has been read the answer is
// false, so the panel never calls a sale sent on missing knowledge.
bool DonePanel::queuedSaleSent() const {
  if (done_.kind != DoneKind::queued || !freshQueue_) return false;
  const std::vector<QueuedSale>* queued = &*freshQueue_;
  // A sale shown after a restart has no number of its own: then only an empty queue says so.
  if (!done_.localNumber) return queued->empty();
  // With local number 12, a queue of 11 and 12 gives false; once only 11 is left, or nothing, it
  // gives true.
  return std::none_of(queued->begin(), queued->end(),
                      [&](const QueuedSale& q) { return localNumberOf(q.id) == *done_.localNumber; });
}

// Safe to repeat: it sets every text, tone and visibility from the current state, so nothing of an
// earlier view stays on show.
void DonePanel::render() {
  const PosStrings s = t(this);
  const DoneView v = doneViewOf(done_, container_.read(tillProvider).online, queuedSaleSent());
  const QString currency = context_.store.currency;
  title_->setText(s(v.titleKey, {{QStringLiteral("number"), v.number}}));
  mark_->setColor(toneColors(v.markTone, themeColorsOrLight()).foreground);
  // Label and figure show and hide together. A figure that comes back with the same amount does
  // not count up again, since setAmount() sees no change.
  figureLabel_->setVisible(v.figure.has_value());
  figure_->setVisible(v.figure.has_value());
  if (v.figure) {
    figureLabel_->setText(s(v.figure->labelKey));
    figure_->setAmount(v.figure->amount, currency);
    // Only change to hand back gets the good tone; any other figure clears it, in case an earlier
    // render had set it.
    setToneInk(figure_, v.figure->change ? std::optional(Tone::good) : std::nullopt);
  }
  for (int i = 0; i < callouts_.size(); ++i) {
    // Boxes past the last callout are hidden and skipped, which also keeps the index below within
    // the list.
    callouts_[i]->setVisible(i < v.callouts.size());
    if (i >= v.callouts.size()) continue;
    const DoneCallout& c = v.callouts[i];
    callouts_[i]->setTone(c.tone);
    StringArgs args{{QStringLiteral("amount"), money(c.amount, currency)}};
    // The balance is optional and is passed to the text only when the callout has one.
    if (c.balance) args.insert(QStringLiteral("balance"), money(*c.balance, currency));
    callouts_[i]->setText(s(c.key, args));
  }
  print_->setLabel(QStringLiteral("🖨  ") + s("done.print"));
  addTo_->setLabel(QStringLiteral("+  ") + s("addTo.button"));
  addTo_->setVisible(v.addTo);
  newSale_->setText(buttonLabel(s("done.new") + QStringLiteral("  ·  Enter")));
}

}  // namespace ivrelt

#include "moc_done_panel.cpp"
