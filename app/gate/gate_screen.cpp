/*
 * Shows the state of appGateProvider in widgets that are made once and kept. The constructor
 * builds the column and subscribes to the gate; render() then fills in the texts and decides
 * whether the update slot is visible. A retry changes nothing here directly: it invalidates the
 * configuration, and the page follows when the gate derived from it changes.
 */
#include "app/gate/gate_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gate/app_gate.h"
#include "app/update/update_widgets.h"
#include "core/providers.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

GateScreen::GateScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container), title_(new QLabel), body_(new QLabel), watch_(this, container) {
  setObjectName(QStringLiteral("gateScreen"));
  title_->setObjectName(QStringLiteral("gateTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  setTextStyle(title_, &TextTheme::titleLarge);
  body_->setObjectName(QStringLiteral("gateBody"));
  // The maintenance message is the service's text.
  body_->setTextFormat(Qt::PlainText);
  body_->setWordWrap(true);
  setTextStyle(body_, &TextTheme::bodyMedium);
  // The button hides itself without an offer; the gate shows its slot only for a required update.
  updateSlot_ = new QWidget(this);
  auto* slotLayout = new QVBoxLayout(updateSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  update_ = new UpdateButton(container, updateSlot_);
  slotLayout->addWidget(update_);
  retry_ = new QPushButton(this);
  retry_->setObjectName(QStringLiteral("gateRetry"));
  setUiRole(retry_, UiRole::outlinedButton);
  // The capture refers to the container itself, not to the constructor's parameter, so it stays
  // valid after the constructor returns. The last configuration received stays in use while the
  // new fetch runs, so the page keeps its text until the answer is in.
  connect(retry_, &QPushButton::clicked, this, [&container] { container.invalidate(appConfigProvider); });
  // The frame's card gives the width: the column takes all of it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(title_);
  layout->addWidget(body_);
  layout->addSpacing(4);
  layout->addWidget(updateSlot_);
  layout->addWidget(retry_);

  watch_.on(appGateProvider, [this](const AppGate&) { render(); });
}

// The gate is read afresh on each call, so a render for any other reason also shows the current
// state.
void GateScreen::render() {
  const PosStrings t = ivrelt::t(this);
  const AppGate& gate = container_.read(appGateProvider);
  if (const auto* m = std::get_if<GateMaintenance>(&gate)) {
    title_->setText(t("desk.gate.maintenance"));
    body_->setText(m->message);
  } else {
    title_->setText(t("desk.gate.update"));
    body_->setText(
        t("desk.gate.updateBody", StringArgs{{QStringLiteral("version"), container_.read(appEnvProvider).version}}));
  }
  updateSlot_->setHidden(!std::holds_alternative<GateUpdateRequired>(gate));
  retry_->setText(buttonLabel(t("desk.gate.retry")));
}

}  // namespace ivrelt

#include "moc_gate_screen.cpp"
