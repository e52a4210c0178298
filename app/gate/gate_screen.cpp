#include "app/gate/gate_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gate/app_gate.h"
#include "app/update/update_widgets.h"
#include "core/providers.h"
#include "l10n/strings.h"

namespace ivrelt {

GateScreen::GateScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), title_(new QLabel), body_(new QLabel), watch_(this, container) {
  setObjectName(QStringLiteral("gateScreen"));
  auto* column = new QWidget(this);
  column->setFixedWidth(440);
  auto* layout = new QVBoxLayout(column);
  title_->setObjectName(QStringLiteral("gateTitle"));
  QFont f = title_->font();
  f.setPointSizeF(f.pointSizeF() * 1.6);
  title_->setFont(f);
  title_->setWordWrap(true);
  body_->setObjectName(QStringLiteral("gateBody"));
  body_->setWordWrap(true);
  // The button hides itself without an offer; the gate shows its slot only for a required update.
  updateSlot_ = new QWidget(column);
  auto* slotLayout = new QVBoxLayout(updateSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  update_ = new UpdateButton(container, updateSlot_);
  slotLayout->addWidget(update_);
  auto* retry = new QPushButton(t(this)("desk.gate.retry"), column);
  retry->setObjectName(QStringLiteral("gateRetry"));
  connect(retry, &QPushButton::clicked, this, [&container] { container.invalidate(appConfigProvider); });
  layout->addWidget(title_);
  layout->addWidget(body_);
  layout->addWidget(updateSlot_);
  layout->addWidget(retry);
  auto* outer = new QVBoxLayout(this);
  outer->addStretch();
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch();

  const QString version = container.read(appEnvProvider).version;
  watch_.on(appGateProvider, [this, version](const AppGate& gate) {
    const PosStrings t = ivrelt::t(this);
    if (const auto* m = std::get_if<GateMaintenance>(&gate)) {
      title_->setText(t("desk.gate.maintenance"));
      body_->setText(m->message);
    } else {
      title_->setText(t("desk.gate.update"));
      body_->setText(t("desk.gate.updateBody", StringArgs{{QStringLiteral("version"), version}}));
    }
    updateSlot_->setHidden(!std::holds_alternative<GateUpdateRequired>(gate));
  });
}

}  // namespace ivrelt
