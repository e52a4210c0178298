/*
 * Shows a bill's discount in one of two faces: a tinted strip with a remove button, or a small
 * editor with a percent/amount choice and a value field. setBill() brings in the bill's side,
 * while the chosen type and the typed text belong to the widget; render() derives what is visible
 * from both. Applying and removing do not write discount_: they only call onApply_, and the face
 * switches when setBill() is next called with the changed discount.
 */
#include "features/till/ui/inline_discount.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/ui/glyphs.h"
#include "core/ui/own_style_sheet.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/till/model/bill_panel_model.h"
#include "features/till/ui/till_widgets.h"

namespace ivrelt {

InlineDiscount::InlineDiscount(Apply apply, QWidget* parent) : Live<QWidget>(parent), onApply_(std::move(apply)) {
  setObjectName(QStringLiteral("inlineDiscount"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  applied_ = new QFrame(this);
  applied_->setObjectName(QStringLiteral("discountApplied"));
  auto* appliedRow = new QHBoxLayout(applied_);
  appliedRow->setContentsMargins(10, 4, 4, 4);
  appliedText_ = plainLabel(applied_);
  remove_ = new QToolButton(applied_);
  remove_->setAutoRaise(true);
  // An empty optional tells the callback to take the discount off; the strip stays until setBill()
  // comes without one.
  connect(remove_, &QToolButton::clicked, this, [this] { onApply_(std::nullopt); });
  appliedRow->addWidget(appliedText_, 1);
  appliedRow->addWidget(remove_);
  column->addWidget(applied_);

  editor_ = new QWidget(this);
  auto* editorRow = new QHBoxLayout(editor_);
  editorRow->setContentsMargins(0, 0, 0, 0);
  editorRow->setSpacing(6);
  percent_ = new QPushButton(QStringLiteral("%"), editor_);
  amount_ = new QPushButton(QStringLiteral("৳"), editor_);
  for (QPushButton* b : {percent_, amount_}) {
    b->setCheckable(true);
    b->setFixedWidth(36);
    editorRow->addWidget(b);
  }
  // A click flips a checkable button by itself, so render() sets both from type_ again. Clicking
  // the checked one therefore leaves it checked, and exactly one of the two is on.
  connect(percent_, &QPushButton::clicked, this, [this] {
    type_ = DiscountType::percent;
    render();
  });
  connect(amount_, &QPushButton::clicked, this, [this] {
    type_ = DiscountType::amount;
    render();
  });
  field_ = new QLineEdit(editor_);
  field_->setObjectName(QStringLiteral("discountField"));
  field_->setValidator(moneyInput(field_));
  connect(field_, &QLineEdit::textEdited, this, [this] { render(); });
  // Enter can arrive while the button is disabled, which is why applyTyped() repeats the check.
  connect(field_, &QLineEdit::returnPressed, this, [this] { applyTyped(); });
  editorRow->addWidget(field_, 1);
  apply_ = new QPushButton(editor_);
  apply_->setObjectName(QStringLiteral("discountApply"));
  connect(apply_, &QPushButton::clicked, this, [this] { applyTyped(); });
  editorRow->addWidget(apply_);
  column->addWidget(editor_);

  capped_ = plainLabel(this);
  capped_->setWordWrap(true);
  setTextStyle(capped_, &TextTheme::bodySmall);
  column->addWidget(capped_);
  render();
}

// All four values are replaced before render(), so the typed text is not checked against a new
// base with an old cap.
void InlineDiscount::setBill(QString currency, Decimal base, std::optional<int> cap,
                             std::optional<CartDiscount> discount) {
  currency_ = std::move(currency);
  base_ = std::move(base);
  cap_ = cap;
  discount_ = std::move(discount);
  render();
}

void InlineDiscount::applyTyped() {
  const DiscountCheck check = checkDiscount(field_->text(), type_, base_, cap_);
  if (!check.valid) return;
  const CartDiscount discount{type_, *check.value};
  // The discount is already held in a local, so the field can be emptied first; a setBill() made
  // from within the callback then finds no leftover text.
  field_->clear();
  onApply_(discount);
}

void InlineDiscount::render() {
  const PosStrings s = t(this);
  const AppColors& c = themeColorsOrLight();
  applied_->setVisible(discount_.has_value());
  editor_->setVisible(!discount_);
  if (discount_) {
    const QString value = discount_->type == DiscountType::percent ? discount_->value.toString() + QStringLiteral("%")
                                                                   : money(discount_->value, currency_);
    appliedText_->setText(s("bill.billDiscount") + QStringLiteral(" · ") + value);
    setToneInk(appliedText_, Tone::good);
    // The selector names the object because QLabel is a QFrame too: a bare QFrame rule would also
    // draw the background on the text inside.
    setOwnStyleSheet(
        applied_,
        QStringLiteral("QFrame#discountApplied { background: %1; border-radius: 8px; }").arg(c.goodSoft.name()));
    remove_->setIcon(glyphIcon(Glyph::close, c.goodInk));
    remove_->setToolTip(s("discount.remove"));
    // This label is a child of the whole widget, not of editor_, so hiding the editor does not
    // hide it.
    capped_->hide();
    return;
  }
  percent_->setChecked(type_ == DiscountType::percent);
  amount_->setChecked(type_ == DiscountType::amount);
  field_->setPlaceholderText(s("bill.addDiscount"));
  apply_->setText(buttonLabel(s("discount.apply")));
  // The same check as in applyTyped(), so the button is enabled just when a click would go
  // through. Only a value over the cap gets a message; other invalid input merely disables the
  // button.
  const DiscountCheck check = checkDiscount(field_->text(), type_, base_, cap_);
  apply_->setEnabled(check.valid);
  capped_->setVisible(check.overCap);
  if (check.overCap && cap_) capped_->setText(s("line.capped", {{QStringLiteral("cap"), *cap_}}));
  setToneInk(capped_, Tone::bad);
}

}  // namespace ivrelt

#include "moc_inline_discount.cpp"
