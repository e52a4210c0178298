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

#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/format/money_input.h"
#include "core/platform/stall_phase.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/kept_dialog.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/sell/ui/gadget_finder.h"
#include "features/till/public/till_widgets.h"

namespace ivrelt {

namespace {

constexpr int kQuickContentWidth = 560;
constexpr int kQuickMaxHeight = 760;
// The parts in the order they are built; from kWhole on the whole dialog is readied for its show.
enum QuickPart : int {
  kFrame,
  kFinder,
  kRows,
  kQuantity,
  kTail,
  kWhole,
  kPolish = kWhole,
  kLayOut,
  kWindow,
  kStore,
  kReady
};
// Ahead of the first opening: how long the till is left to settle after its first frame, and the
// gap between two parts, so that the till's own work comes between them.
constexpr int kAheadPauseMs = 400;
constexpr int kAheadGapMs = 15;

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

// The kit's row, its input named for the dialog's tests and style.
FormRow* quickRow(FormDraft* draft, const char* key, const char* inputName, int maxLength, QWidget* parent) {
  auto* row = new FormRow(draft, QString::fromLatin1(key), {.maxLength = maxLength}, parent);
  row->input()->setObjectName(QString::fromLatin1(inputName));
  return row;
}

}  // namespace

QuickProductDialog::QuickProductDialog(QWidget* parent, ProviderContainer& container, QString registerId, QString code,
                                       DialogAnswer* answer, std::shared_ptr<std::optional<api::CounterItemDto>> result)
    : QuickProductDialog(parent, container, Ahead{}) {
  registerId_ = std::move(registerId);
  code_ = std::move(code);
  answer_ = answer;
  result_ = std::move(result);
  buildRest();
}

QuickProductDialog::QuickProductDialog(QWidget* parent, ProviderContainer& container, Ahead)
    : FormDialog(parent),
      container_(container),
      commands_(container),
      result_(std::make_shared<std::optional<api::CounterItemDto>>()) {
  setObjectName(QStringLiteral("quickProductDialog"));
  setModal(true);
  draft_.addField(QStringLiteral("name"), "");
  draft_.addField(QStringLiteral("price"), "");
  draft_.addField(QStringLiteral("cost"), "");
  draft_.addField(QStringLiteral("quantity"), form_.quantity.toStdString());
}

bool QuickProductDialog::buildStep() {
  // Shown, its show polished and laid it out.
  if (isVisible() || built_ >= kReady) return false;
  const platform::StallPhase phase("till.quickProduct");
  switch (built_++) {
    case kFrame:
      buildFrame();
      break;
    case kFinder:
      finder_ = makeFinder();
      column_->addWidget(finder_);
      column_->addSpacing(6);
      break;
    case kRows:
      buildRows();
      break;
    case kQuantity:
      buildQuantity();
      break;
    case kTail:
      buildTail();
      break;
    case kPolish:
      // Mostly done already: the rows' size hints polish what they measure.
      ensurePolished();
      break;
    case kLayOut:
      fit();
      break;
    case kWindow:
      // The window system's window, made by the first show otherwise.
      create();
      break;
    case kStore:
      readyWindowStore(this, heightLimit());
      break;
    default:
      break;
  }
  return built_ < kReady;
}

bool QuickProductDialog::readied() const { return built_ >= kReady; }

void QuickProductDialog::buildRest() {
  if (built_ >= kWhole) return;
  const platform::StallPhase phase("till.quickProduct");
  while (built_ < kWhole) buildStep();
}

void QuickProductDialog::buildFrame() {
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
  scroll_ = scroll;
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("quickContent"));
  content->setAutoFillBackground(false);
  content->setStyleSheet(QStringLiteral("QWidget#quickContent { background: transparent; }"));
  content->setFixedWidth(kQuickContentWidth);
  content_ = content;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 8);
  column->setSpacing(8);

  header_ = new DialogHeader(this);
  header_->setParent(content);
  header_->titleLine()->setObjectName(QStringLiteral("quickTitle"));
  header_->bodyLine()->setObjectName(QStringLiteral("quickBody"));
  column->addWidget(header_);
  column->addSpacing(6);
  column_ = column;
}

void QuickProductDialog::buildRows() {
  name_ = quickRow(&draft_, "name", "quickName", kQuickNameMax, content_);
  column_->addWidget(name_);

  auto* prices = new QHBoxLayout;
  prices->setSpacing(12);
  price_ = quickRow(&draft_, "price", "quickPrice", 0, content_);
  price_->input()->setValidator(moneyInput(price_->input()));
  price_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  cost_ = quickRow(&draft_, "cost", "quickCost", 0, content_);
  cost_->input()->setValidator(moneyInput(cost_->input()));
  cost_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  prices->addWidget(price_, 1, Qt::AlignTop);
  prices->addWidget(cost_, 1, Qt::AlignTop);
  column_->addLayout(prices);
}

void QuickProductDialog::buildQuantity() {
  quantity_ = quickRow(&draft_, "quantity", "quickQuantity", 0, content_);
  quantity_->input()->setValidator(new QuickQuantityValidator(quantity_->input()));
  quantity_->input()->setInputMethodHints(Qt::ImhDigitsOnly);
  column_->addWidget(quantity_);
  column_->addStretch(1);
  scroll_->setWidget(content_);
  static_cast<QVBoxLayout*>(layout())->addWidget(scroll_, 1);
}

void QuickProductDialog::buildTail() {
  tail_ = new DialogTail(this, QStringLiteral("quickCancel"), QStringLiteral("quickSave"));
  tail_->problemLine()->setObjectName(QStringLiteral("quickProblem"));
  tail_->setContentsMargins(24, 0, 24, 0);
  layout()->addWidget(tail_);
  guardClose(&draft_, tail_);

  // Room for the scroll bar, so that it never covers the fields.
  setFixedWidth(kQuickContentWidth + scroll_->verticalScrollBar()->sizeHint().width());

  connect(this, &QDialog::finished, this, [this](int) { finish(); });
  connect(&draft_, &FormDraft::changed, this, [this] {
    form_.name = draft_.text(QStringLiteral("name"));
    form_.price = draft_.text(QStringLiteral("price"));
    form_.cost = draft_.text(QStringLiteral("cost"));
    form_.quantity = draft_.text(QStringLiteral("quantity"));
    refresh();
  });
  // Enter saves as the button does: only when the form is ready, and not while a save runs.
  tail_->triggerOnEnter(quantity_->input());
  name_->input()->setFocus(Qt::OtherFocusReason);
  render();
}

GadgetFinder* QuickProductDialog::makeFinder() {
  finderClient_ = container_.read(posApiProvider);
  auto* finder = new GadgetFinder(
      container_, [this](std::optional<GadgetChoice> choice) { chooseGadget(std::move(choice)); }, content_);
  // The found view makes the content much taller: the dialog grows with it, up to its limit.
  connect(finder->model(), &GadgetFinderModel::changed, this, [this] { fitSoon(); });
  return finder;
}

bool QuickProductDialog::finderUsed() const {
  const GadgetFinderModel* model = finder_->model();
  return model->phase() != GadgetPhase::idle || !model->brand().isEmpty() || !model->model().isEmpty() ||
         !finder_->errorLine().isEmpty() || finder_->findButton()->busy() || finder_->sourceButton() != nullptr;
}

void QuickProductDialog::reopen(QString registerId, QString code, DialogAnswer* answer,
                                std::shared_ptr<std::optional<api::CounterItemDto>> result) {
  const platform::StallPhase phase("till.quickProduct");
  registerId_ = std::move(registerId);
  code_ = std::move(code);
  answer_ = answer;
  answered_ = false;
  result_ = std::move(result);
  // The client follows the shop: one made since (a shop switch) is the one this opening uses.
  const std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
  commands_ = QuickProductCommands(container_);
  // A finder that was used is made anew: a search of the last opening, its timers and its
  // late answers go with it. An untouched one costs nothing to keep.
  if (finderUsed() || client != finderClient_) {
    GadgetFinder* fresh = makeFinder();
    delete column_->replaceWidget(finder_, fresh);
    delete finder_;
    finder_ = fresh;
  }
  form_ = QuickProductForm();
  // The key, the problem line, the frozen inputs and the draft (whose change fills the form).
  FormDialog::reopen();
  scroll_->verticalScrollBar()->setValue(0);
  name_->input()->setFocus(Qt::OtherFocusReason);
  render();
}

void QuickProductDialog::fit() {
  content_->layout()->activate();
  const int buttons = tail_->sizeHint().height() + 16 + 12;
  const int wanted = content_->sizeHint().height() + buttons + 2;
  resize(width(), std::min(wanted, heightLimit()));
}

int QuickProductDialog::heightLimit() const {
  const QRect screen = this->screen() != nullptr ? this->screen()->availableGeometry() : QRect();
  return screen.isValid() ? std::min(kQuickMaxHeight, screen.height() - 40) : kQuickMaxHeight;
}

QuickProductDialog::~QuickProductDialog() { finish(); }

BusyButton* QuickProductDialog::saveButton() const { return tail_->actionButton(); }

QPushButton* QuickProductDialog::cancelButton() const { return tail_->cancelButton(); }

QLineEdit* QuickProductDialog::nameField() const { return name_->input(); }

QLineEdit* QuickProductDialog::priceField() const { return price_->input(); }

QLineEdit* QuickProductDialog::costField() const { return cost_->input(); }

QLineEdit* QuickProductDialog::quantityField() const { return quantity_->input(); }

QString QuickProductDialog::problemText() const { return tail_->problemText(); }

void QuickProductDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("quick.title"));
  header_->setBody(s("quick.body", {{QStringLiteral("code"), code_}}));
  name_->setLabel(s("quick.name"));
  price_->setLabel(s("quick.price"));
  cost_->setLabel(s("quick.cost"));
  cost_->setHint(s("quick.costHint"));
  quantity_->setLabel(s("quick.quantity"));
  quantity_->setHint(s("quick.quantityHint"));
  tail_->setLabels(s("quick.cancel"), s("quick.save"));
  refresh();
}

void QuickProductDialog::refresh() {
  tail_->setAction(form_.ready() || frozen() ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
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
  // What went out while the outcome is unknown stays what the dialog shows.
  if (frozen()) return;
  const bool named = choice.has_value();
  form_.choose(std::move(choice));
  // The row follows the draft.
  if (named) draft_.setText(QStringLiteral("name"), form_.name);
  refresh();
}

QCoro::Task<> QuickProductDialog::save() {
  QPointer<QuickProductDialog> self(this);
  const int opening = this->opening();
  const std::optional<api::QuickProductDto> body = form_.body(registerId_, code_);
  if (!body && !frozen()) co_return;
  // While an earlier attempt's outcome is unknown the kit sends its bytes, whatever is made here.
  const KeyedRequest made = body ? quickProductRequest(*body) : KeyedRequest{};
  const std::shared_ptr<std::optional<api::CounterItemDto>> result = result_;
  const std::optional<Json> record = co_await attemptWrite(commands_.write(code_, registerId_), made);
  // Made on the service either way; the bill gets it only while the dialog stands for this
  // opening (a later one is under a key of its own).
  if (!self || self->opening() != opening) co_return;
  refresh();
  if (!record) co_return;
  *result = counterItemOf(*record);
  accept();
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
  // Built once per window and kept hidden: a scan of an unknown code then only shows it. While
  // it is open for another code, this opening gets one of its own.
  const KeptDialog<QuickProductDialog> got = keptDialog<QuickProductDialog>(
      context->window(),
      [&](QWidget* window) {
        return new QuickProductDialog(window, container, registerId, code, answer.get(), result);
      },
      [&](const QuickProductDialog& kept) { return &kept.container() == &container; });
  QuickProductDialog* dialog = got.dialog;
  if (got.reopened) {
    // Made ahead and not whole yet: the rest now, in this turn.
    dialog->buildRest();
    dialog->reopen(std::move(registerId), std::move(code), answer.get(), result);
  }
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<api::CounterItemDto>(*result);
}

void prepareQuickProduct(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) return;
  QTimer::singleShot(kAheadPauseMs, context, [context, &container] {
    QWidget* window = context->window();
    if (keptOf<QuickProductDialog>(window) != nullptr) return;
    auto* dialog = new QuickProductDialog(window, container, QuickProductDialog::Ahead{});
    stepAhead(
        dialog, [dialog] { return dialog->buildStep(); }, kAheadGapMs);
  });
}

}  // namespace ivrelt

#include "moc_quick_product_dialog.cpp"
