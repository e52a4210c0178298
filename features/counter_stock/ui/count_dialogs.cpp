/*
 * Runs the two modal count dialogs and lets the caller await their result. Each show function owns
 * a DialogAnswer and a shared saved flag, opens a dialog that deletes itself on close, and resumes
 * when the dialog emits answered. The constructors build the widgets without their texts; render()
 * fills those in, once at the end of construction and again when the model object signals a
 * change. Input goes the other way, from field or button into StockCommands or ScanCount. A
 * successful save sets the flag first and then accepts the dialog.
 */
#include "features/counter_stock/ui/count_dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/problem_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr char kScannerIcon[] =
    "M 4 7 L 4 4 L 7 4 M 17 4 L 20 4 L 20 7 M 20 17 L 20 20 L 17 20 M 7 20 L 4 20 L 4 17 M 8 8 L 8 16 M 11 8 L 11 "
    "16 M 14 8 L 14 16 M 16 8 L 16 16";

// Plain text format keeps product names and server messages literal; Qt would otherwise guess, and
// render a name containing tags as rich text.
QLabel* countLabel(QWidget* parent, TextStyle TextTheme::*style) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  return label;
}

QPushButton* countButton(const char* name, UiRole role, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  // Push buttons in a QDialog are auto-default, so Enter in a line edit could press one. With a
  // scanner ending each code with Enter, that could close the dialog in the middle of a count.
  button->setAutoDefault(false);
  setUiRole(button, role);
  return button;
}

// The client is fetched anew for each request instead of being held. The container, invalidator
// and feedback are only borrowed; each dialog owns its own invalidator and feedback and passes
// them in here.
StockCommands::Deps countDeps(ProviderContainer& container, Invalidator& invalidator, Feedback& feedback) {
  return {
      .client = [&container] { return container.read(apiProvider); }, .invalidator = invalidator, .feedback = feedback};
}

// One scanned item: its name, SKU and recorded quantity, − the count +.
class ScanLine : public QWidget {
 public:
  explicit ScanLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scanLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 4, 6);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    name_ = new ElidedLabel(QString(), this);
    setTextStyle(name_, &TextTheme::bodyMedium);
    detail_ = countLabel(this, &TextTheme::bodySmall);
    setInk(detail_, &AppColors::inkMuted);
    text->addWidget(name_);
    text->addWidget(detail_);
    row->addLayout(text, 1);
    minus_ = new QToolButton(this);
    minus_->setObjectName(QStringLiteral("scanMinus"));
    minus_->setText(QStringLiteral("−"));
    setPlainTip(minus_, QStringLiteral("−"));
    counted_ = countLabel(this, &TextTheme::titleMedium);
    counted_->setObjectName(QStringLiteral("scanCounted"));
    counted_->setWordWrap(false);
    counted_->setMinimumWidth(36);
    counted_->setAlignment(Qt::AlignCenter);
    plus_ = new QToolButton(this);
    plus_->setObjectName(QStringLiteral("scanPlus"));
    plus_->setText(QStringLiteral("+"));
    setPlainTip(plus_, QStringLiteral("+"));
    row->addWidget(minus_);
    row->addWidget(counted_);
    row->addWidget(plus_);
    // Reads count_ and variantId_ at the time of the click, so a row that is refilled for a new
    // state acts on its present item. Both are unset until set() has run.
    connect(minus_, &QToolButton::clicked, this, [this] { count_->minus(variantId_); });
    connect(plus_, &QToolButton::clicked, this, [this] { count_->plus(variantId_); });
  }

  // Called for the rows on every render, so it must write everything that can differ between two
  // lines, the id used by the buttons included.
  void set(const PosStrings& s, ScanCount* count, const ScanCount::Line& line) {
    count_ = count;
    variantId_ = line.variantId;
    name_->setFullText(line.name);
    detail_->setText(line.sku + QStringLiteral(" · ") + s("stock.wasRecorded", {{"count", line.before}}));
    counted_->setText(QString::number(line.counted));
  }

 private:
  ScanCount* count_ = nullptr;
  QString variantId_;
  ElidedLabel* name_;
  QLabel* detail_;
  QToolButton* minus_;
  QLabel* counted_;
  QToolButton* plus_;
};

}  // namespace

// Gives false without opening anything when there is no context widget. The level is taken by
// value because the coroutine outlives the call that started it.
QCoro::Task<bool> showSetCountDialog(QWidget* context, ProviderContainer& container, api::StockLevelDto level) {
  if (context == nullptr) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  // Shared with the dialog, so the result can still be read here after the dialog has deleted
  // itself.
  auto saved = std::make_shared<bool>(false);
  auto* dialog = new SetCountDialog(context->window(), container, std::move(level), answer.get(), saved);
  // open() returns at once, and the wait below begins before the event loop can deliver a click,
  // so the answer cannot be missed.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return *saved;
}

// Same hand-over as showSetCountDialog: the answer object lives in this coroutine until the dialog
// has emitted on it.
QCoro::Task<bool> showScanCountDialog(QWidget* context, ProviderContainer& container, QString locationId) {
  if (context == nullptr) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  auto saved = std::make_shared<bool>(false);
  auto* dialog = new ScanCountDialog(context->window(), container, std::move(locationId), answer.get(), saved);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return *saved;
}

SetCountDialog::SetCountDialog(QWidget* parent, ProviderContainer& container, api::StockLevelDto level,
                               DialogAnswer* answer, std::shared_ptr<bool> saved)
    : Live<QDialog>(parent),
      level_(std::move(level)),
      answer_(answer),
      saved_(std::move(saved)),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("setCountDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(380);
  // Needs invalidator_ and feedback_, which the initialiser list has already made, and must exist
  // before render(), which reads its failure.
  commands_ = new StockCommands(countDeps(container, *invalidator_, *feedback_), this);
  connect(commands_, &StockCommands::failureChanged, this, [this] { render(); });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(10);
  title_ = countLabel(this, &TextTheme::titleLarge);
  column->addWidget(title_);
  label_ = countLabel(this, &TextTheme::labelLarge);
  column->addWidget(label_);
  // The field starts with the recorded quantity, fully selected, so the first digit typed replaces
  // it. kept_ mirrors the last accepted text and is what a refused edit returns to.
  kept_ = QString::number(level_.quantity.toInt());
  field_ = new QLineEdit(kept_, this);
  field_->setObjectName(QStringLiteral("setCountField"));
  field_->setMaxLength(kCountDigitsMax);
  field_->selectAll();
  // Digits only, Bengali ones folded as typed; anything else leaves the text as it was.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString accepted = acceptCountEdit(kept_, text);
    // setText does not emit textEdited, so this correction does not call the handler again. It is
    // skipped for unchanged text because setText also moves the cursor to the end.
    if (accepted != text) field_->setText(accepted);
    kept_ = accepted;
  });
  column->addWidget(field_);
  problem_ = countLabel(this, &TextTheme::bodySmall);
  problem_->setObjectName(QStringLiteral("setCountProblem"));
  setInk(problem_, &AppColors::bad);
  column->addWidget(problem_);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_ = countButton("setCountCancel", UiRole::textButton, this);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel_);
  save_ = new BusyButton(
      QString(), [this] { return save(); }, {}, {}, this);
  save_->setObjectName(QStringLiteral("setCountSave"));
  save_->setAutoDefault(false);
  setUiRole(save_, UiRole::filledButton);
  actions->addWidget(save_);
  column->addLayout(actions);
  // Enter goes through the button instead of calling save() directly, so both ways of saving take
  // the same path.
  connect(field_, &QLineEdit::returnPressed, save_, &QPushButton::click);
  // Runs for accept and reject alike, with the flag still false unless a save succeeded. Clearing
  // answer_ afterwards keeps the destructor from answering twice through a pointer whose owner may
  // be gone.
  connect(this, &QDialog::finished, this, [this](int) {
    if (answer_) emit answer_->answered(*saved_);
    answer_ = nullptr;
  });
  field_->setFocus();
  render();
}

// Covers a dialog destroyed without finishing, for instance together with its parent window;
// without an answer the waiting coroutine would never resume.
SetCountDialog::~SetCountDialog() {
  if (answer_) emit answer_->answered(*saved_);
}

QCoro::Task<> SetCountDialog::save() {
  const std::optional<int> counted = parseCount(field_->text());
  // An empty field sends nothing and leaves the dialog open.
  if (!counted) co_return;
  // The dialog may be deleted while the request runs, so it is checked before any member is used
  // again.
  QPointer<SetCountDialog> self(this);
  const bool done = co_await commands_->setCount(level_, *counted);
  if (!self || !done) co_return;
  *saved_ = true;
  // Comes after the flag is set, because accept() emits finished and the handler there sends the
  // flag's value on.
  accept();
}

// Leaves the text of field_ alone, so a refused save shows its problem without losing the number
// typed.
void SetCountDialog::render() {
  const PosStrings s = t(this);
  title_->setText(levelName(level_));
  setWindowTitle(title_->text());
  label_->setText(s("stock.onShelf"));
  const std::optional<ApiProblem>& failure = commands_->failure();
  problem_->setText(failure ? describeProblem(s, *failure) : QString());
  problem_->setVisible(failure.has_value());
  cancel_->setText(buttonLabel(s("desk.cancel")));
  save_->setLabel(buttonLabel(s("stock.save")));
}

ScanCountDialog::ScanCountDialog(QWidget* parent, ProviderContainer& container, QString locationId,
                                 DialogAnswer* answer, std::shared_ptr<bool> saved)
    : Live<QDialog>(parent),
      answer_(answer),
      saved_(std::move(saved)),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("scanCountDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedSize(480, 560);
  // Created before the signal connection and the closing render() call, which both use it.
  count_ = new ScanCount(countDeps(container, *invalidator_, *feedback_), std::move(locationId), this);
  connect(count_, &ScanCount::changed, this, [this] { render(); });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(8);
  title_ = countLabel(this, &TextTheme::titleLarge);
  column->addWidget(title_);
  body_ = countLabel(this, &TextTheme::bodySmall);
  setInk(body_, &AppColors::inkMuted);
  column->addWidget(body_);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("scanField"));
  field_->addAction(QIcon(paintedPixmap(18, 2.0,
                                        [](QPainter& p, const QRectF& box) {
                                          paintGlyphPath(p, kScannerIcon, box, themeColorsOrLight().inkMuted);
                                        })),
                    QLineEdit::LeadingPosition);
  // A barcode scanner types the code and Enter into this field like a keyboard.
  connect(field_, &QLineEdit::returnPressed, this, [this] { scan(); });
  column->addWidget(field_);
  note_ = countLabel(this, &TextTheme::bodySmall);
  note_->setObjectName(QStringLiteral("scanNote"));
  setInk(note_, &AppColors::warn);
  column->addWidget(note_);
  problem_ = countLabel(this, &TextTheme::bodySmall);
  problem_->setObjectName(QStringLiteral("scanProblem"));
  setInk(problem_, &AppColors::bad);
  column->addWidget(problem_);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, 0, 0, 0);
  lines_ = new RowList;
  lines_->setSpacing(0);
  holderColumn->addWidget(lines_);
  empty_ = countLabel(holder, &TextTheme::bodyMedium);
  empty_->setObjectName(QStringLiteral("scanEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  setInk(empty_, &AppColors::inkMuted);
  holderColumn->addStretch(1);
  holderColumn->addWidget(empty_);
  holderColumn->addStretch(1);
  scroll->setWidget(holder);
  column->addWidget(scroll, 1);
  totals_ = countLabel(this, &TextTheme::labelLarge);
  totals_->setObjectName(QStringLiteral("scanTotals"));
  column->addWidget(totals_);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_ = countButton("scanCancel", UiRole::textButton, this);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel_);
  // Starts without an action; render() gives it one as soon as there is a line to save.
  save_ = new BusyButton(QString(), {}, {}, {}, this);
  save_->setObjectName(QStringLiteral("scanSave"));
  // Enter from the scanner must only submit the code, never press Save.
  save_->setAutoDefault(false);
  setUiRole(save_, UiRole::filledButton);
  actions->addWidget(save_);
  column->addLayout(actions);
  connect(this, &QDialog::finished, this, [this](int) {
    if (answer_) emit answer_->answered(*saved_);
    answer_ = nullptr;
  });
  // The first scan has to land in the field without a click.
  field_->setFocus();
  render();
}

ScanCountDialog::~ScanCountDialog() {
  if (answer_) emit answer_->answered(*saved_);
}

void ScanCountDialog::scan() {
  const QString code = field_->text();
  // Cleared at once: a fast scanner may send the next code before this look-up answers.
  field_->clear();
  // Takes the focus back, so the next code goes into the field again.
  field_->setFocus();
  // Not awaited, so look-ups can overlap; ScanCount::apply merges answers that turn out to be the
  // same item.
  runDetached(count_->scan(code));
}

// Closes only after a successful save. On a failure ScanCount emits changed, render() shows the
// problem, and the lines stay for another try.
QCoro::Task<> ScanCountDialog::save() {
  QPointer<ScanCountDialog> self(this);
  const bool done = co_await count_->save();
  if (!self || !done) co_return;
  *saved_ = true;
  accept();
}

// Redraws everything from count_, which holds the state; the dialog keeps no copy of the lines,
// note or problem.
void ScanCountDialog::render() {
  const PosStrings s = t(this);
  title_->setText(s("stock.scanTitle"));
  setWindowTitle(title_->text());
  body_->setText(s("stock.scanBody"));
  field_->setPlaceholderText(s("stock.scanHere"));
  note_->setText(count_->note());
  note_->setVisible(!count_->note().isEmpty());
  const std::optional<ApiProblem>& problem = count_->problem();
  problem_->setText(problem ? describeProblem(s, *problem) : QString());
  problem_->setVisible(problem.has_value());
  const std::vector<ScanCount::Line>& lines = count_->lines();
  // Variant ids serve as row keys. They are unique because ScanCount keeps one line per variant,
  // and they are in the same order as lines, so index i below names the same item in both.
  QStringList keys;
  for (const ScanCount::Line& line : lines) keys.push_back(line.variantId);
  lines_->sync<ScanLine>(
      keys, [this](const QString&) { return new ScanLine(lines_); },
      [&](ScanLine* row, qsizetype i) { row->set(s, count_, lines[size_t(i)]); });
  empty_->setText(s("stock.scanEmpty"));
  empty_->setVisible(lines.empty());
  // Lines are distinct items and units the sum of their counts: counts of 3 and 1 show 2 lines and
  // 4 units.
  totals_->setText(s("stock.scanTotal", {{"lines", int(lines.size())}, {"units", count_->units()}}));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  save_->setLabel(buttonLabel(s("stock.saveCount")));
  // Decided anew on each render: taking away the last unit of the only line empties the list, and
  // the button loses its action, so an empty count is not sent.
  save_->setAction(count_->canSave() ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
}

}  // namespace ivrelt

#include "moc_count_dialogs.cpp"
