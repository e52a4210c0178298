/*
 * Loads an order's serial numbers, shows them, and sends the ones typed for lines that still need
 * some. Load state, last answer and typed text go into serialsCardView, and redraw copies its
 * result to the widgets; loading, saving and typing each lead back there. The widgets of an order
 * line are made once and kept by order item id, so typed text survives a redraw. The two
 * coroutines work on their own copies of client and id and check a guarded pointer after waiting,
 * because the card can be deleted meanwhile.
 */
#include "features/orders/ui/order_serials_card.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/orders/ui/order_actions_dialogs.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

OrderSerialsCard::OrderSerialsCard(std::shared_ptr<api::AppClient> client, QString orderId, QString status,
                                   bool canUpdate, std::function<void()> saved, QWidget* parent)
    : OrderCard(parent, {new BusyButton({}, {}, {}, {}, nullptr)}),
      client_(std::move(client)),
      orderId_(std::move(orderId)),
      status_(std::move(status)),
      canUpdate_(canUpdate),
      saved_(std::move(saved)) {
  setObjectName(QStringLiteral("orderSerialsCard"));
  // The base needs the button before this class's members exist, so it is passed in bare, found
  // again here and given its action now.
  save_ = panel_->findChild<BusyButton*>();
  save_->setObjectName(QStringLiteral("saveSerials"));
  save_->setAction([this] { return save(); });
  hint_ = addLine();
  units_ = addLine(true);
  linesBox_ = new QWidget(body_);
  lines_ = new QVBoxLayout(linesBox_);
  lines_->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(linesBox_);
  failed_ = addLine();
  retry_ = new QPushButton(body_);
  retry_->setObjectName(QStringLiteral("serialsRetry"));
  setUiRole(retry_, UiRole::textButton);
  column_->addWidget(retry_, 0, Qt::AlignLeft);
  connect(retry_, &QPushButton::clicked, this, [this] { reload(); });
  // Comes last: reload redraws at once and touches the widgets made above.
  reload();
}

// Raising the generation makes earlier requests stale. After two quick calls the answer to request
// 1 finds generation_ at 2 and is dropped, whichever arrives first.
void OrderSerialsCard::reload() {
  load_ = SerialsLoad::loading;
  redraw();
  runDetached(fetch(++generation_));
}

QCoro::Task<> OrderSerialsCard::fetch(int generation) {
  QPointer<OrderSerialsCard> self(this);
  const std::shared_ptr<api::AppClient> client = client_;
  const QString id = orderId_;
  try {
    api::OrderSerialsDto data = co_await fetchOrderSerials(client, id);
    if (!self || generation != generation_) co_return;
    data_ = std::move(data);
    load_ = SerialsLoad::loaded;
  } catch (const ApiProblem&) {
    // A late failure must not replace the state of a newer request.
    if (!self || generation != generation_) co_return;
    load_ = SerialsLoad::failed;
  }
  redraw();
}

// Reads the raw text of hidden fields too, keyed by order item id.
QHash<QString, QString> OrderSerialsCard::typed() const {
  QHash<QString, QString> out;
  for (auto it = fields_.begin(); it != fields_.end(); ++it) out.insert(it.key(), it.value()->toPlainText());
  return out;
}

QCoro::Task<> OrderSerialsCard::save() {
  // Nothing is sent before a load has succeeded, nor when serialsToSave makes no body of the typed
  // text.
  if (!data_) co_return;
  const std::optional<api::AssignSerialsDto> body = serialsToSave(*data_, typed());
  if (!body) co_return;
  QPointer<OrderSerialsCard> self(this);
  const std::shared_ptr<api::AppClient> client = client_;
  const QString id = orderId_;
  try {
    api::OrderSerialsDto answer = co_await assignOrderSerials(client, id, *body);
    if (!self) co_return;
    // Each clear that changes a field emits textChanged and redraws against the old data_; the
    // redraw after the new answer is stored gives the final picture. Clearing waits for the
    // answer, so a failed request leaves the typed serials in place.
    for (QPlainTextEdit* field : std::as_const(fields_)) field->clear();
    data_ = std::move(answer);
    redraw();
    if (saved_) saved_();
    if (data_->missing.empty()) showToast(this, l10n(this).serialsAllDone(), ToastTone::good);
  } catch (...) {
    if (self && self->isVisible()) showProblem(self, std::current_exception());
  }
}

// Runs on each edit of a field as well, so it must not set a field's text: that would emit
// textChanged and call it again.
void OrderSerialsCard::redraw() {
  const MobileStrings m = l10n(this);
  view_ = serialsCardView(m, load_, data_ ? &*data_ : nullptr, status_, canUpdate_, typed());
  setVisible(view_.shown);
  setTitle(m.serialsTitle());
  save_->setLabel(m.serialsSave());
  save_->setVisible(view_.save);
  failed_->setVisible(view_.failed);
  failed_->setText(t(this)("desk.orders.serialsFailed"));
  retry_->setVisible(view_.failed);
  retry_->setText(buttonLabel(t(this)("desk.gate.retry")));
  hint_->setVisible(!view_.failed);
  hint_->setText(view_.hint);
  setTextStyle(hint_, &TextTheme::bodySmall);
  setInk(hint_, &AppColors::inkMuted);
  QStringList units;
  for (const SerialUnitView& unit : view_.units) units.push_back(unit.serial + QStringLiteral("   ") + unit.warranty);
  units_->setText(units.join(u'\n'));
  units_->setVisible(!units.isEmpty());
  for (const SerialLineView& line : view_.lines) {
    QLabel* label = labels_.value(line.orderItemId);
    // A line seen for the first time gets its label, field and counter. Making them anew on later
    // redraws would lose the text and cursor while someone types.
    if (label == nullptr) {
      label = new QLabel(linesBox_);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      lines_->addWidget(label);
      labels_.insert(line.orderItemId, label);
      auto* field = new QPlainTextEdit(linesBox_);
      field->setObjectName(QStringLiteral("serials-") + line.orderItemId);
      field->setPlaceholderText(m.serialsPlaceholder());
      // Between two and five text lines plus 16 px: a line spacing of 18 gives 52 to 106 px.
      const int lh = field->fontMetrics().lineSpacing();
      field->setMinimumHeight(lh * 2 + 16);
      field->setMaximumHeight(lh * 5 + 16);
      lines_->addWidget(field);
      fields_.insert(line.orderItemId, field);
      auto* count = new QLabel(linesBox_);
      count->setTextFormat(Qt::PlainText);
      lines_->addWidget(count);
      counts_.insert(line.orderItemId, count);
      connect(field, &QPlainTextEdit::textChanged, this, [this] { redraw(); });
    }
    label->setText(line.label);
    // A line without a field shows just its label, in the warning ink.
    setInk(label, line.field ? &AppColors::ink : &AppColors::warn);
    fields_.value(line.orderItemId)->setVisible(line.field);
    QLabel* count = counts_.value(line.orderItemId);
    count->setText(line.scanned);
    count->setVisible(line.field);
    setTextStyle(count, &TextTheme::bodySmall);
    setInk(count, &AppColors::inkMuted);
  }
}

}  // namespace ivrelt

#include "moc_order_serials_card.cpp"
