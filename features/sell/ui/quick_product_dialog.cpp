#include "features/sell/ui/quick_product_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/problem_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/sell/ui/gadget_finder.h"
#include "features/till/public/money_input.h"
#include "features/till/public/till_widgets.h"

namespace ivrelt {

namespace {

constexpr int kQuickContentWidth = 560;
constexpr int kQuickMaxHeight = 760;

// Digits only; Bengali ones are shown as their Latin digit (one UTF-16 unit either way, so the
// cursor stays put).
class QuickQuantityValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = asciiDigits(input);
    for (const QChar c : input)
      if (c < u'0' || c > u'9') return Invalid;
    return Acceptable;
  }
};

QLabel* quickCaption(QWidget* parent) {
  QLabel* label = plainLabel(parent);
  setTextStyle(label, &TextTheme::labelMedium);
  return label;
}

QLabel* quickHint(QWidget* parent) {
  QLabel* label = plainLabel(parent);
  label->setWordWrap(true);
  setTextStyle(label, &TextTheme::bodySmall);
  return label;
}

}  // namespace

QuickProductDialog::QuickProductDialog(QWidget* parent, ProviderContainer& container, QString registerId, QString code,
                                       DialogAnswer* answer, std::shared_ptr<std::optional<api::CounterItemDto>> result)
    : Live<QDialog>(parent),
      container_(container),
      registerId_(std::move(registerId)),
      code_(std::move(code)),
      answer_(answer),
      result_(std::move(result)) {
  setObjectName(QStringLiteral("quickProductDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 16);
  outer->setSpacing(12);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  // The dialog's own background shows through, under the buttons as under the fields.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("quickContent"));
  content->setAutoFillBackground(false);
  content->setStyleSheet(QStringLiteral("QWidget#quickContent { background: transparent; }"));
  content->setFixedWidth(kQuickContentWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 8);
  column->setSpacing(8);

  title_ = plainLabel(content);
  title_->setObjectName(QStringLiteral("quickTitle"));
  setTextStyle(title_, &TextTheme::titleLarge);
  column->addWidget(title_);
  body_ = plainLabel(content);
  body_->setObjectName(QStringLiteral("quickBody"));
  body_->setWordWrap(true);
  column->addWidget(body_);
  column->addSpacing(6);
  finder_ = new GadgetFinder(
      container_, [this](std::optional<GadgetChoice> choice) { chooseGadget(std::move(choice)); }, content);
  column->addWidget(finder_);
  column->addSpacing(6);

  nameCaption_ = quickCaption(content);
  name_ = new QLineEdit(content);
  name_->setObjectName(QStringLiteral("quickName"));
  name_->setMaxLength(kQuickNameMax);
  column->addWidget(nameCaption_);
  column->addWidget(name_);

  auto* prices = new QHBoxLayout;
  prices->setSpacing(12);
  auto* priceColumn = new QVBoxLayout;
  priceColumn->setSpacing(4);
  priceCaption_ = quickCaption(content);
  price_ = new QLineEdit(content);
  price_->setObjectName(QStringLiteral("quickPrice"));
  price_->setValidator(moneyInput(price_));
  price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  priceColumn->addWidget(priceCaption_);
  priceColumn->addWidget(price_);
  priceColumn->addStretch(1);
  auto* costColumn = new QVBoxLayout;
  costColumn->setSpacing(4);
  costCaption_ = quickCaption(content);
  cost_ = new QLineEdit(content);
  cost_->setObjectName(QStringLiteral("quickCost"));
  cost_->setValidator(moneyInput(cost_));
  cost_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  costHint_ = quickHint(content);
  costColumn->addWidget(costCaption_);
  costColumn->addWidget(cost_);
  costColumn->addWidget(costHint_);
  prices->addLayout(priceColumn, 1);
  prices->addLayout(costColumn, 1);
  column->addLayout(prices);

  quantityCaption_ = quickCaption(content);
  quantity_ = new QLineEdit(form_.quantity, content);
  quantity_->setObjectName(QStringLiteral("quickQuantity"));
  quantity_->setValidator(new QuickQuantityValidator(quantity_));
  quantity_->setInputMethodHints(Qt::ImhDigitsOnly);
  quantityHint_ = quickHint(content);
  column->addWidget(quantityCaption_);
  column->addWidget(quantity_);
  column->addWidget(quantityHint_);

  problemLine_ = plainLabel(content);
  problemLine_->setObjectName(QStringLiteral("quickProblem"));
  problemLine_->setWordWrap(true);
  problemLine_->hide();
  column->addWidget(problemLine_);
  column->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  actions_ = new BusyActionRow(this, QStringLiteral("quickCancel"), QStringLiteral("quickSave"));
  actions_->setContentsMargins(24, 0, 24, 0);
  outer->addWidget(actions_);

  content_ = content;
  // Room for the scroll bar, so that it never covers the fields.
  setFixedWidth(kQuickContentWidth + scroll->verticalScrollBar()->sizeHint().width());

  connect(this, &QDialog::finished, this, [this](int) { finish(); });
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.name = text;
    refresh();
  });
  connect(price_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.price = text;
    refresh();
  });
  connect(cost_, &QLineEdit::textChanged, this, [this](const QString& text) { form_.cost = text; });
  connect(quantity_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.quantity = text;
    refresh();
  });
  // Enter saves as the button does: only when the form is ready, and not while a save runs.
  actions_->triggerOnEnter(quantity_);
  // The found view makes the content much taller: the dialog grows with it, up to its limit.
  connect(finder_->model(), &GadgetFinderModel::changed, this, [this] { fitSoon(); });
  name_->setFocus(Qt::OtherFocusReason);
  render();
}

void QuickProductDialog::fit() {
  content_->layout()->activate();
  const int buttons = actions_->sizeHint().height() + 16 + 12;
  const int wanted = content_->sizeHint().height() + buttons + 2;
  const QRect screen = this->screen() != nullptr ? this->screen()->availableGeometry() : QRect();
  const int limit = screen.isValid() ? std::min(kQuickMaxHeight, screen.height() - 40) : kQuickMaxHeight;
  resize(width(), std::min(wanted, limit));
}

QuickProductDialog::~QuickProductDialog() { finish(); }

BusyButton* QuickProductDialog::saveButton() const { return actions_->actionButton(); }

QPushButton* QuickProductDialog::cancelButton() const { return actions_->cancelButton(); }

QString QuickProductDialog::problemText() const { return problemLine_->isHidden() ? QString() : problemLine_->text(); }

void QuickProductDialog::render() {
  const PosStrings s = t(this);
  title_->setText(s("quick.title"));
  body_->setText(s("quick.body", {{QStringLiteral("code"), code_}}));
  nameCaption_->setText(s("quick.name"));
  priceCaption_->setText(s("quick.price"));
  costCaption_->setText(s("quick.cost"));
  costHint_->setText(s("quick.costHint"));
  setInk(costHint_, &AppColors::inkMuted);
  quantityCaption_->setText(s("quick.quantity"));
  quantityHint_->setText(s("quick.quantityHint"));
  setInk(quantityHint_, &AppColors::inkMuted);
  setInk(problemLine_, &AppColors::bad);
  actions_->setLabels(s("quick.cancel"), s("quick.save"));
  refresh();
}

void QuickProductDialog::refresh() {
  actions_->setAction(form_.ready() ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
  const QString line = problem_ ? describeProblem(t(this), *problem_) : QString();
  problemLine_->setText(line);
  problemLine_->setVisible(!line.isEmpty());
  fitSoon();
}

void QuickProductDialog::fitSoon() {
  // After the layouts took in the change.
  QTimer::singleShot(0, this, [this] { fit(); });
}

void QuickProductDialog::showEvent(QShowEvent* event) {
  Live<QDialog>::showEvent(event);
  fit();
}

void QuickProductDialog::chooseGadget(std::optional<GadgetChoice> choice) {
  const bool named = choice.has_value();
  form_.choose(std::move(choice));
  // The field follows the form; its change signal writes the same name back.
  if (named && name_->text() != form_.name) name_->setText(form_.name);
  refresh();
}

QCoro::Task<> QuickProductDialog::save() {
  QPointer<QuickProductDialog> self(this);
  const std::optional<api::QuickProductDto> body = form_.body(registerId_, code_);
  if (!body) co_return;
  problem_.reset();
  refresh();
  const std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
  const QString key = form_.key();
  const std::shared_ptr<std::optional<api::CounterItemDto>> result = result_;
  try {
    api::CounterItemDto item = co_await sendQuickProduct(client, *body, key);
    // Made on the service either way; the bill gets it only while the dialog stands.
    if (!self) co_return;
    *result = std::move(item);
    accept();
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    problem_ = problem;
    refresh();
  }
}

void QuickProductDialog::finish() {
  if (answered_) return;
  answered_ = true;
  if (answer_) emit answer_->answered(result_->has_value());
}

QCoro::Task<std::optional<api::CounterItemDto>> showQuickProduct(QWidget* context, ProviderContainer& container,
                                                                 QString registerId, QString code) {
  if (context == nullptr) co_return std::nullopt;
  // Outlives the dialog, so that a dialog taken down with its window still answers.
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<api::CounterItemDto>>();
  auto* dialog = new QuickProductDialog(context->window(), container, std::move(registerId), std::move(code),
                                        answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<api::CounterItemDto>(*result);
}

}  // namespace ivrelt
