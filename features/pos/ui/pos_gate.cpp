/*
 * Stands between the router and a counter page and decides which of several widgets is on top. A
 * watch on the context provider feeds showState, which reduces the state to a branch, gets that
 * branch's page, stores the view and raises the page in the stack. render then writes the texts
 * and the offline strip from the stored view alone.
 */
#include "features/pos/ui/pos_gate.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/ui/busy_button.h"
#include "core/ui/glyphs.h"
#include "core/ui/notice_strip.h"
#include "core/ui/screen_elements.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

// watch_ is the last member declared, so it is destroyed before the fields its callback uses.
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
  stack_->addWidget(loading_);
  // The pages for a shop without a counter, an error and a missing right are built when first
  // shown: a stack measures every page it holds, and the counter's first frame waits for it.
  stack_->addWidget(child_);
  column->addWidget(stack_, 1);

  // Registered last: showState works on the strip and the stack, so both must exist before a state
  // arrives.
  watch_.on(posContextProvider, [this](const AsyncValue<PosContext>& state) { showState(state); });
}

QWidget* PosGate::page(PosGateBranch branch) {
  const auto emptyPage = [this](EmptyState*& slot, Glyph glyph, const char* name) {
    if (slot == nullptr) {
      // Created without texts; showState calls render after page, and render fills them in.
      slot = new EmptyState({}, glyphIcon(glyph, Qt::black, 32), {}, stack_);
      slot->setObjectName(QString::fromLatin1(name));
      stack_->addWidget(slot);
    }
    return slot;
  };
  switch (branch) {
    case PosGateBranch::loading:
      return loading_;
    case PosGateBranch::child:
      return child_;
    case PosGateBranch::notAvailable:
      return emptyPage(notAvailable_, Glyph::storefront, "posNotAvailable");
    case PosGateBranch::forbidden:
      return emptyPage(forbidden_, Glyph::lock, "posForbidden");
    case PosGateBranch::error:
      if (error_ == nullptr) {
        // Retrying invalidates the provider, and the new state comes back through the watch.
        error_ = new ErrorState(
            {}, [this] { container_.invalidate(posContextProvider); }, stack_);
        error_->setObjectName(QStringLiteral("posError"));
        stack_->addWidget(error_);
      }
      return error_;
  }
  return loading_;
}

QWidget* PosGate::shown() const { return stack_->currentWidget(); }

void PosGate::showState(const AsyncValue<PosContext>& state) {
  PosGateView next = posGateView(state);
  // Noted before page, which may create error_; a new error page must get its error even if it
  // equals the one in view_.
  const bool freshError = error_ == nullptr;
  QWidget* shown = page(next.branch);
  if (next.branch == PosGateBranch::error && (freshError || next.error != view_.error)) error_->setError(next.error);
  view_ = std::move(next);
  stack_->setCurrentWidget(shown);
  render();
}

void PosGate::render() {
  const PosStrings strings = t(this);
  if (notAvailable_ != nullptr) {
    notAvailable_->setTitle(strings("desk.posUnavailable"));
    notAvailable_->setBody(strings("desk.posUnavailableBody"));
  }
  if (forbidden_ != nullptr) forbidden_->setTitle(strings("desk.error.forbidden"));
  // While loading or on an error the strip stays hidden, even if the view carries a time.
  const bool offline = view_.offlineSince.has_value() &&
                       (view_.branch == PosGateBranch::child || view_.branch == PosGateBranch::forbidden);
  strip_->setVisible(offline);
  if (offline) strip_->setText(offlineStripText(strings, *view_.offlineSince));
}

}  // namespace ivrelt

#include "moc_pos_gate.cpp"
