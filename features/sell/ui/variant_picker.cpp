/*
 * Lets the cashier pick one variant out of a product group in a modal dialog and hands the choice
 * back to a waiting coroutine. The coroutine opens the dialog and sleeps until a separate answer
 * object signals, while the chosen item travels beside it in a shared optional that is filled
 * before the dialog closes. The dialog signals once, either when it finishes or when it is
 * destroyed unfinished. Button texts are worked out apart from the widgets, from the item, the
 * bill's quantities and whether costs are revealed, and are then painted by hand.
 */
#include "features/sell/ui/variant_picker.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

#include "core/money/money.h"
#include "core/ui/feedback.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kPickerWidth = 520;
constexpr int kPickerGap = 8;
constexpr int kPickerPadding = 24;
constexpr int kPickerColumns = 3;

// One variant's button: its lines painted, each cut with an ellipsis to the button's width
// (four label rows would not fit a button 1.9 times as wide as high).
// A plain abstract button: the style sheet's push-button height rules do not apply to it.
class VariantPickerButton : public QAbstractButton {
 public:
  explicit VariantPickerButton(QWidget* parent) : QAbstractButton(parent) {
    // Has Qt repaint the button when the pointer enters or leaves, which the underMouse() border
    // in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  }
  // Takes the new texts and repaints; unlike QWidget::show, whose name it hides, it does not
  // change visibility. The lines are painted rather than held in labels, so they are also exposed
  // as accessible texts and properties, and the tip carries the label uncut.
  void show(const VariantButtonText& text) {
    text_ = text;
    setAccessibleName(text.label);
    // simplified() removes the double space left when the cost is empty.
    setAccessibleDescription(QStringList({text.price, text.cost, text.status}).join(u' ').simplified());
    setProperty("status", text.status);
    setProperty("cost", text.cost);
    setPlainTip(this, text.label);
    update();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Enter clicks on the key press and stops here, so it does not travel on to the dialog; other
    // keys keep the base behaviour.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    const AppColors& colors = themeColorsOrLight();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = hasFocus() || underMouse();
    p.setPen(QPen(lit ? colors.brand : colors.border, lit ? 2 : 1));
    p.setBrush(isDown() ? colors.brandTint : colors.surface);
    // The inset of 1 keeps the 2 pixel focus border inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    const int x = 10;
    const int w = width() - 20;
    int y = 7;
    const auto line = [&](const QString& text, int size, int weight, const QColor& ink) {
      // An empty line takes no height: without a cost, the status moves up to sit right under the
      // price.
      if (text.isEmpty()) return;
      QFont font = this->font();
      font.setPixelSize(size);
      font.setWeight(QFont::Weight(weight));
      const QFontMetrics metrics(font);
      p.setFont(font);
      p.setPen(ink);
      p.drawText(QRect(x, y, w, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 metrics.elidedText(text, Qt::ElideRight, w));
      y += metrics.height();
    };
    line(text_.label, 13, QFont::DemiBold, colors.ink);
    line(text_.price, 13, QFont::Normal, colors.ink);
    line(text_.cost, 11, QFont::Normal, colors.inkSoft);
    line(text_.status, 11, QFont::Normal, colors.inkMuted);
  }

 private:
  VariantButtonText text_;
};

}  // namespace

// Falls back to the SKU when the label is missing or empty, and leaves the cost empty unless it is
// revealed.
VariantButtonText variantButtonText(const api::CounterItemDto& item, const VariantPickerInput& input,
                                    const PosStrings& strings) {
  VariantButtonText out;
  out.label = item.label && !item.label->isEmpty() ? *item.label : item.sku;
  out.price = money(parseMoney(item.price), input.currency);
  if (input.costRevealed) out.cost = strings("products.cost") + QStringLiteral(": ") + costText({item}, input.currency);
  QStringList parts;
  // Untracked items get no stock part. For tracked ones a missing stock value differs from zero:
  // none gives "notHere", 0 or less gives "out", and 3 gives the stock text with count 3.
  if (item.tracked) {
    if (!item.stockHere) {
      parts.append(strings("products.notHere"));
    } else if (item.stockHere->toDouble() <= 0) {
      parts.append(strings("products.out"));
    } else {
      parts.append(strings("products.stock", {{QStringLiteral("count"), item.stockHere->toString()}}));
    }
  }
  // A variant that is not on the bill yields 0 and adds nothing.
  const int onBill = input.billQuantities.value(item.variantId);
  if (onBill > 0) parts.append(strings("products.onBill", {{QStringLiteral("count"), onBill}}));
  out.status = parts.join(QStringLiteral(" · "));
  return out;
}

QCoro::Task<std::optional<api::CounterItemDto>> showVariantPicker(QWidget* context, VariantPickerInput input) {
  // An empty group must stop here, because render() reads the group's first item.
  if (context == nullptr || input.group.variants.isEmpty()) co_return std::nullopt;
  // Outlives the dialog, so that a dialog taken down with its window still answers.
  auto answer = std::make_unique<DialogAnswer>();
  auto chosen = std::make_shared<std::optional<api::CounterItemDto>>();
  // The window owns the dialog and WA_DeleteOnClose deletes it, so after the wait the result is
  // read from the shared optional, never from the dialog.
  auto* dialog = new VariantPicker(context->window(), std::move(input), answer.get(), chosen);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<api::CounterItemDto>(*chosen);
}

VariantPicker::VariantPicker(QWidget* parent, VariantPickerInput input, DialogAnswer* answer,
                             std::shared_ptr<std::optional<api::CounterItemDto>> result)
    : Live<QDialog>(parent),
      input_(std::move(input)),
      answer_(answer),
      result_(std::move(result)),
      title_(new QLabel(this)),
      subtitle_(new QLabel(this)),
      cancel_(new QPushButton(this)) {
  setObjectName(QStringLiteral("variantPicker"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(kPickerWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPickerPadding, kPickerPadding, kPickerPadding, 20);
  column->setSpacing(12);
  title_->setObjectName(QStringLiteral("variantPickerTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  setTextStyle(title_, &TextTheme::titleLarge);
  subtitle_->setTextFormat(Qt::PlainText);
  setTextStyle(subtitle_, &TextTheme::bodyMedium);
  setInk(subtitle_, &AppColors::inkMuted);
  auto* heading = new QVBoxLayout;
  heading->setSpacing(2);
  heading->addWidget(title_);
  heading->addWidget(subtitle_);
  column->addLayout(heading);

  auto* grid = new QGridLayout;
  grid->setSpacing(kPickerGap);
  // (520 - 48 - 16) / 3 gives 152 pixels a button, and 152 / 1.9 a height of 80.
  const int buttonWidth = (kPickerWidth - 2 * kPickerPadding - (kPickerColumns - 1) * kPickerGap) / kPickerColumns;
  const int buttonHeight = int(buttonWidth / 1.9);
  for (int i = 0; i < input_.group.variants.size(); ++i) {
    auto* button = new VariantPickerButton(this);
    button->setObjectName(QStringLiteral("variant%1").arg(i));
    button->setFixedSize(buttonWidth, buttonHeight);
    connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
    // Fills row by row: index 4 lands in row 1, column 1.
    grid->addWidget(button, i / kPickerColumns, i % kPickerColumns);
    buttons_.append(button);
  }
  // Reserves the columns that have no button, so one or two variants keep their places at the
  // left.
  for (int c = 0; c < kPickerColumns; ++c) grid->setColumnMinimumWidth(c, buttonWidth);
  column->addLayout(grid);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_->setObjectName(QStringLiteral("variantPickerCancel"));
  cancel_->setAutoDefault(false);
  setUiRole(cancel_, UiRole::textButton);
  actions->addWidget(cancel_);
  column->addLayout(actions);

  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Accepting and rejecting both end here. The flag is set before the signal, so the destructor
  // does not answer a second time.
  connect(this, &QDialog::finished, this, [this](int) {
    if (answered_) return;
    answered_ = true;
    if (answer_) emit answer_->answered(chosen_.has_value());
  });
  render();
}

// Reached unanswered when the dialog is destroyed without finishing, for example along with its
// parent window; without this signal the coroutine would wait forever.
VariantPicker::~VariantPicker() {
  if (!answered_ && answer_) {
    answered_ = true;
    emit answer_->answered(false);
  }
}

void VariantPicker::render() {
  const PosStrings strings = t(this);
  title_->setText(input_.group.first().name);
  setWindowTitle(input_.group.first().name);
  subtitle_->setText(strings("products.pick"));
  cancel_->setText(buttonLabel(strings("desk.cancel")));
  for (int i = 0; i < buttons_.size(); ++i) {
    // The cast holds because the constructor puts nothing but VariantPickerButton into buttons_,
    // in the order of the variants.
    static_cast<VariantPickerButton*>(buttons_[i])->show(variantButtonText(input_.group.variants[i], input_, strings));
  }
}

void VariantPicker::showEvent(QShowEvent* event) {
  Live<QDialog>::showEvent(event);
  // Focus on the first button lets Enter pick the first variant straight away.
  if (!buttons_.isEmpty()) buttons_.front()->setFocus(Qt::OtherFocusReason);
}

void VariantPicker::choose(int index) {
  if (index < 0 || index >= input_.group.variants.size()) return;
  chosen_ = input_.group.variants[index];
  // Must come before accept(), which emits finished and so can wake the coroutine that reads this
  // value.
  if (result_) *result_ = chosen_;
  accept();
}

}  // namespace ivrelt

#include "moc_variant_picker.cpp"
