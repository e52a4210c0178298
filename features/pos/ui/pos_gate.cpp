#include "features/pos/ui/pos_gate.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/ui/busy_button.h"
#include "core/ui/glyphs.h"
#include "core/ui/notice_strip.h"
#include "core/ui/screen_elements.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

PosGate::PosGate(ProviderContainer& container, QWidget* child, QWidget* parent)
    : Live<QWidget>(parent), container_(container), child_(child), watch_(this, container) {
  setObjectName(QStringLiteral("posGate"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  strip_ = new NoticeStrip(Tone::warn, Glyph::cloudOff, this);
  strip_->setObjectName(QStringLiteral("posOfflineStrip"));
  strip_->hide();
  column->addWidget(strip_);

  stack_ = new QStackedWidget(this);
  loading_ = new QWidget(stack_);
  loading_->setObjectName(QStringLiteral("posLoading"));
  (new QVBoxLayout(loading_))->addWidget(new Spinner(loading_, 32), 0, Qt::AlignCenter);
  notAvailable_ = new EmptyState({}, glyphIcon(Glyph::storefront, Qt::black, 32), {}, stack_);
  notAvailable_->setObjectName(QStringLiteral("posNotAvailable"));
  error_ = new ErrorState(
      {}, [this] { container_.invalidate(posContextProvider); }, stack_);
  error_->setObjectName(QStringLiteral("posError"));
  forbidden_ = new EmptyState({}, glyphIcon(Glyph::lock, Qt::black, 32), {}, stack_);
  forbidden_->setObjectName(QStringLiteral("posForbidden"));
  // One page per branch, in the branch's order.
  for (QWidget* w : {loading_, static_cast<QWidget*>(notAvailable_), static_cast<QWidget*>(error_),
                     static_cast<QWidget*>(forbidden_), child_}) {
    stack_->addWidget(w);
  }
  column->addWidget(stack_, 1);

  watch_.on(posContextProvider, [this](const AsyncValue<PosContext>& state) { showState(state); });
}

QWidget* PosGate::shown() const { return stack_->currentWidget(); }

void PosGate::showState(const AsyncValue<PosContext>& state) {
  PosGateView next = posGateView(state);
  if (next.branch == PosGateBranch::error && next.error != view_.error) error_->setError(next.error);
  view_ = std::move(next);
  stack_->setCurrentIndex(static_cast<int>(view_.branch));
  render();
}

void PosGate::render() {
  const PosStrings strings = t(this);
  notAvailable_->setTitle(strings("desk.posUnavailable"));
  notAvailable_->setBody(strings("desk.posUnavailableBody"));
  forbidden_->setTitle(strings("desk.error.forbidden"));
  const bool offline = view_.offlineSince.has_value() &&
                       (view_.branch == PosGateBranch::child || view_.branch == PosGateBranch::forbidden);
  strip_->setVisible(offline);
  if (offline) strip_->setText(offlineStripText(strings, *view_.offlineSince));
}

}  // namespace ivrelt

#include "moc_pos_gate.cpp"
