/*
 * Builds and drives the modal dialog that compares scanned serials with the books and saves the
 * count. The dialog holds one shared model, and user actions change that model and then call
 * render(), which redraws the widgets from it. Text goes from the scan field through takeField()
 * into the model and comes back as chips; runCheck() fills in the result that the serial groups,
 * blocked rows and summary are drawn from; runSave() sends the choices and accepts the dialog.
 * While the model is frozen the inputs are locked and closing asks first. showSerialCountDialog()
 * turns the dialog's finish into one awaited bool.
 */
#include "features/inventory/ui/serial_count_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>

#include "core/async/async.h"
#include "core/providers.h"
#include "core/state/provider_container.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/form_dialog.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/problem_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/counter_stock/public/serial_count_launcher.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// Used both to fix the dialog's width and, in render(), to measure how tall the wrapped text gets.
// The two must agree, or the height is worked out for lines that break elsewhere.
constexpr int kSerialDialogWidth = 560;

// The Monospace hint lets Qt pick another fixed-width font when the named family is not installed,
// so serials still line up.
QFont serialFont() {
  QFont mono(QStringLiteral("GeistMono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(13);
  return mono;
}

// Selectable by mouse, so a serial can be copied out of the dialog.
QLabel* serialLabel(QWidget* parent) {
  QLabel* label = plainTextLabel(parent);
  label->setFont(serialFont());
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// One serial of a group: the serial, an optional second line, and the action or the choice made.
class SerialRow : public QWidget {
 public:
  explicit SerialRow(QWidget* parent = nullptr) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    serial_ = serialLabel(this);
    second_ = plainTextLabel(this);
    text->addWidget(serial_);
    text->addWidget(second_);
    row->addLayout(text, 1);
    chosen_ = plainTextLabel(this);
    chosen_->setObjectName(QStringLiteral("serialChosen"));
    row->addWidget(chosen_);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("serialAction"));
    row->addWidget(button_);
  }

  QPushButton* button() const { return button_; }
  QLabel* chosen() const { return chosen_; }

  // Sets each property for both outcomes, so a row that was chosen and then undone returns fully
  // to its first look. The danger colour moves with the choice: before it, the button carries it;
  // after it, the button becomes a plain "Undo" and the chosen text is drawn in bad ink instead.
  void show(const PosStrings& s, const QString& serial, const std::optional<QString>& second, bool chosen, bool danger,
            const QString& action, const QString& chosenText, bool frozen) {
    serial_->setText(serial);
    second_->setVisible(second.has_value());
    if (second) {
      second_->setText(*second);
      setTextStyle(second_, &TextTheme::bodySmall);
      setInk(second_, &AppColors::warn);
    }
    chosen_->setVisible(chosen);
    chosen_->setText(chosenText);
    setTextStyle(chosen_, &TextTheme::labelMedium);
    setInk(chosen_, danger ? &AppColors::bad : &AppColors::good);
    setUiRole(button_, chosen ? UiRole::textButton : UiRole::outlinedButton);
    button_->setText(buttonLabel(chosen ? s("sc.undo") : action));
    setDanger(button_, danger && !chosen);
    button_->setEnabled(!frozen);
  }

 private:
  QLabel* serial_;
  QLabel* second_;
  QLabel* chosen_;
  QPushButton* button_;
};

// A serial recorded somewhere else: the serial and why it cannot be counted here.
class BlockedRow : public QWidget {
 public:
  explicit BlockedRow(QWidget* parent = nullptr) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    serial_ = serialLabel(this);
    why_ = plainTextLabel(this);
    why_->setObjectName(QStringLiteral("serialBlockedWhy"));
    why_->setWordWrap(true);
    why_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(serial_);
    row->addWidget(why_, 1);
  }
  QLabel* why() const { return why_; }
  void show(const QString& serial, const QString& why) {
    serial_->setText(serial);
    why_->setText(why);
    setTextStyle(why_, &TextTheme::bodySmall);
    setInk(why_, &AppColors::warn);
  }

 private:
  QLabel* serial_;
  QLabel* why_;
};

// Sets word wrap and nothing about colour. Ink and text style are applied in show() or render(),
// which is why the problem line can use this too and still be drawn in bad ink.
QLabel* mutedLabel(QWidget* parent) {
  QLabel* label = plainTextLabel(parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The group changes no model itself. It emits toggled or toggledAll, and the dialog updates the
// model and renders again, which brings the new state back through show().
SerialGroup::SerialGroup(SerialChoice choice, bool danger, QWidget* parent)
    : QWidget(parent), choice_(choice), danger_(danger) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 4);
  column->setSpacing(4);
  auto* head = new QHBoxLayout;
  title_ = plainTextLabel(this);
  all_ = new QPushButton(this);
  all_->setObjectName(QStringLiteral("serialGroupAll"));
  setUiRole(all_, UiRole::textButton);
  head->addWidget(title_, 1);
  head->addWidget(all_);
  column->addLayout(head);
  hint_ = mutedLabel(this);
  column->addWidget(hint_);
  rows_ = new RowList(this);
  rows_->setSpacing(0);
  column->addWidget(rows_);
  connect(all_, &QPushButton::clicked, this, [this] { emit toggledAll(); });
}

// The cast holds because show() is the one place that fills rows_, and it creates SerialRow
// widgets. Adding another kind of row to this list would break it here and in chosenLabel().
QPushButton* SerialGroup::button(const QString& serial) const {
  QWidget* row = rows_->row(serial);
  return row ? static_cast<SerialRow*>(row)->button() : nullptr;
}

QLabel* SerialGroup::chosenLabel(const QString& serial) const {
  QWidget* row = rows_->row(serial);
  return row ? static_cast<SerialRow*>(row)->chosen() : nullptr;
}

// Hides the whole group when the model lists no serials for it. The index handed to `second` is a
// position in model.group(choice_), so a caller that looks up its own list with it needs that list
// in the same order and at least as long.
void SerialGroup::show(const PosStrings& s, const SerialCountModel& model, const QString& title, const QString& hint,
                       const QString& action, const QString& chosenText,
                       const std::function<std::optional<QString>(qsizetype)>& second) {
  const QStringList serials = model.group(choice_);
  setVisible(!serials.isEmpty());
  const QStringList& chosen = model.chosen(choice_);
  title_->setText(title + QStringLiteral(" (") + QString::number(serials.size()) + u')');
  setTextStyle(title_, &TextTheme::titleSmall);
  // True for an empty list as well, which does not show because the group is hidden then. With
  // three serials and two chosen the button offers the action for all; with all three chosen it
  // offers to undo them all.
  const bool every =
      std::all_of(serials.begin(), serials.end(), [&](const QString& serial) { return chosen.contains(serial); });
  // A single serial has its own row button, so the choose-all button appears from two serials up.
  all_->setVisible(serials.size() > 1);
  all_->setText(buttonLabel(every ? s("sc.undoAll") : s("sc.all", {{QStringLiteral("action"), action}})));
  all_->setEnabled(!model.frozen());
  hint_->setText(hint);
  setTextStyle(hint_, &TextTheme::bodySmall);
  setInk(hint_, &AppColors::inkMuted);
  // The click handler copies the serial, tying a row to the serial it was created for. The second
  // callback refers to locals and parameters of this call, so it must not be kept beyond it.
  rows_->sync<SerialRow>(
      serials,
      [this](const QString& serial) {
        auto* row = new SerialRow;
        connect(row->button(), &QPushButton::clicked, this, [this, serial] { emit toggled(serial); });
        return row;
      },
      [&](SerialRow* row, qsizetype i) {
        row->show(s, serials[i], second(i), chosen.contains(serials[i]), danger_, action, chosenText, model.frozen());
      });
}

// The model is shared rather than owned outright, so a check or save still under way keeps it
// alive after the dialog has gone. The dialog deletes itself on closing, so code that resumes
// after a wait must test for that first. The widget pointers have no initial values, so the first
// render() has to stay last.
SerialCountDialog::SerialCountDialog(QWidget* parent, ProviderContainer& container, api::StockLevelDto level)
    : Live<QDialog>(parent), container_(container), model_(std::make_shared<SerialCountModel>(std::move(level))) {
  setObjectName(QStringLiteral("serialCountDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("serialCountBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 24, 24, 12);
  column->setSpacing(10);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  intro_ = mutedLabel(body);
  column->addWidget(intro_);

  scanLabel_ = plainTextLabel(body);
  column->addWidget(scanLabel_);
  scan_ = new QPlainTextEdit(body);
  scan_->setObjectName(QStringLiteral("serialScan"));
  // Tab moves on to the next control instead of putting a tab character among the serials.
  scan_->setTabChangesFocus(true);
  scan_->setFont(serialFont());
  scan_->installEventFilter(this);
  column->addWidget(scan_);
  scanHint_ = mutedLabel(body);
  column->addWidget(scanHint_);
  connect(scan_, &QPlainTextEdit::textChanged, this, [this] {
    // A pasted list, or a scanner that ends each serial with a line feed.
    if (scan_->toPlainText().contains(u'\n')) takeField();
    // Measured after takeField(), whose clear() has already run this handler once from inside.
    // Pasting two lines gives two blocks, the field is emptied, and the count here is back to 1,
    // so the field stays one line tall. The clamp limits growth to four lines.
    const QFontMetrics metrics(scan_->font());
    const int lines = std::clamp(scan_->document()->blockCount(), 1, 4);
    scan_->setFixedHeight(metrics.lineSpacing() * lines + 34);
  });
  // No text has changed yet, so the handler above has not run; this is its height for one line.
  scan_->setFixedHeight(QFontMetrics(scan_->font()).lineSpacing() + 34);
  scan_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  chips_ = new QWidget(body);
  chips_->setObjectName(QStringLiteral("serialChips"));
  new FlowRow(6, chips_);
  column->addWidget(chips_);

  auto* checkRow = new QHBoxLayout;
  checkRow->addStretch(1);
  check_ = new QPushButton(body);
  check_->setObjectName(QStringLiteral("serialCheck"));
  setUiRole(check_, UiRole::outlinedButton);
  checkRow->addWidget(check_);
  column->addLayout(checkRow);
  connect(check_, &QPushButton::clicked, this, [this] { runDetached(runCheck()); });

  problem_ = mutedLabel(body);
  problem_->setObjectName(QStringLiteral("serialProblem"));
  column->addWidget(problem_);

  results_ = new QWidget(body);
  results_->setObjectName(QStringLiteral("serialResults"));
  auto* results = new QVBoxLayout(results_);
  results->setContentsMargins(0, 0, 0, 0);
  results->setSpacing(6);
  foundOf_ = mutedLabel(results_);
  results->addWidget(foundOf_);
  // Of the three groups, removal is the one built as dangerous, which gives its buttons and chosen
  // text the warning look.
  remove_ = new SerialGroup(SerialChoice::remove, true, results_);
  add_ = new SerialGroup(SerialChoice::add, false, results_);
  restore_ = new SerialGroup(SerialChoice::restore, false, results_);
  for (SerialGroup* group : {remove_, add_, restore_}) {
    results->addWidget(group);
    connect(group, &SerialGroup::toggled, this, [this, group](const QString& serial) {
      model_->toggle(group->choice(), serial);
      render();
    });
    connect(group, &SerialGroup::toggledAll, this, [this, group] {
      model_->toggleAll(group->choice());
      render();
    });
  }
  blocked_ = new QWidget(results_);
  auto* blocked = new QVBoxLayout(blocked_);
  blocked->setContentsMargins(0, 8, 0, 4);
  blocked->setSpacing(4);
  blockedTitle_ = plainTextLabel(blocked_);
  blockedHint_ = mutedLabel(blocked_);
  blockedRows_ = new RowList(blocked_);
  blockedRows_->setSpacing(0);
  blocked->addWidget(blockedTitle_);
  blocked->addWidget(blockedHint_);
  blocked->addWidget(blockedRows_);
  results->addWidget(blocked_);
  foundToggle_ = new QToolButton(results_);
  foundToggle_->setObjectName(QStringLiteral("serialFoundToggle"));
  foundToggle_->setCheckable(true);
  foundToggle_->setAutoRaise(true);
  foundToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  results->addWidget(foundToggle_, 0, Qt::AlignLeft);
  foundList_ = serialLabel(results_);
  foundList_->setObjectName(QStringLiteral("serialFoundList"));
  foundList_->setWordWrap(true);
  results->addWidget(foundList_);
  // Whether the list is open is kept in the button's checked state and not in the model. render()
  // reads that state and must not flip it, since flipping it would call render() again.
  connect(foundToggle_, &QToolButton::toggled, this, [this] { render(); });
  unnumbered_ = mutedLabel(results_);
  results->addWidget(unnumbered_);
  noteLabel_ = plainTextLabel(results_);
  note_ = new QLineEdit(results_);
  note_->setObjectName(QStringLiteral("serialNote"));
  note_->setMaxLength(kSerialNoteMost);
  results->addWidget(noteLabel_);
  results->addWidget(note_);
  summary_ = mutedLabel(results_);
  summary_->setObjectName(QStringLiteral("serialSummary"));
  results->addWidget(summary_);
  column->addWidget(results_);
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  // These buttons sit outside the scroll area, so Cancel and Save stay in view however long the
  // results get.
  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(24, 8, 24, 20);
  actions->addStretch(1);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("serialCancel"));
  setUiRole(cancel_, UiRole::textButton);
  // Created blank; render() gives it its label, action and visibility.
  save_ = new BusyButton({}, {}, {}, {}, this);
  save_->setObjectName(QStringLiteral("serialSave"));
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  outer->addLayout(actions);
  // Goes through the overridden reject(), as Escape and the window's close button do, so each of
  // them meets the same question while the model is frozen.
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

  setFixedWidth(kSerialDialogWidth);
  // A scanner that types like a keyboard can be used as soon as the dialog opens.
  scan_->setFocus(Qt::OtherFocusReason);
  render();
}

SerialGroup* SerialCountDialog::group(SerialChoice choice) const {
  switch (choice) {
    case SerialChoice::add:
      return add_;
    case SerialChoice::restore:
      return restore_;
    case SerialChoice::remove:
      break;
  }
  return remove_;
}

// Walks the layout rather than the child widgets, because chips replaced by syncChips() remain
// children until their delayed deletion but have already left the layout.
QList<QPushButton*> SerialCountDialog::chipButtons() const {
  QList<QPushButton*> out;
  QLayout* flow = chips_->layout();
  for (int i = 0; i < flow->count(); ++i) {
    if (auto* chip = qobject_cast<QPushButton*>(flow->itemAt(i)->widget())) out.push_back(chip);
  }
  return out;
}

QLabel* SerialCountDialog::blockedLine(qsizetype index) const {
  QWidget* row = blockedRows_->rowAt(index);
  return row ? static_cast<BlockedRow*>(row)->why() : nullptr;
}

// Swallows Return and Enter, so they neither add a line to the field nor reach the dialog, where
// they could press a default button. This holds while frozen too, when takeField() does nothing.
bool SerialCountDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scan_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      takeField();
      return true;
    }
  }
  return Live<QDialog>::eventFilter(watched, event);
}

// A frozen model takes no serials, and the field then keeps its text. Otherwise the text is read
// before the field is cleared, and the chips are rebuilt before render(), which sets their enabled
// state and tooltip.
void SerialCountDialog::takeField() {
  if (model_->frozen()) return;
  const QString text = scan_->toPlainText();
  model_->take(text);
  // Emptying the field changes it again; that change holds no line feed.
  scan_->clear();
  scan_->setFocus(Qt::OtherFocusReason);
  syncChips();
  render();
}

// Rebuilds the chips when the model's list differs from the one last drawn, and otherwise leaves
// them alone. chipped_ is that last drawn list, so it must change together with the widgets.
void SerialCountDialog::syncChips() {
  if (chipped_ == model_->scanned()) return;
  chipped_ = model_->scanned();
  QLayout* flow = chips_->layout();
  // takeAt() hands over the layout item, which has to be deleted here, while the widget is a
  // separate object. The widget is deleted later because this can run inside that chip's own click
  // handler, and deleting the sender at once would pull it away mid-signal.
  while (QLayoutItem* item = flow->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const QString& serial : chipped_) {
    auto* chip = new QPushButton(chips_);
    chip->setObjectName(QStringLiteral("serialChip"));
    chip->setFont(serialFont());
    chip->setText(serial);
    // The delete mark after the serial.
    chip->setLayoutDirection(Qt::RightToLeft);
    chip->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 14));
    flow->addWidget(chip);
    connect(chip, &QPushButton::clicked, this, [this, serial] {
      model_->drop(serial);
      syncChips();
      render();
    });
  }
}

// While frozen, closing needs an answer first. asking_ keeps repeated presses of Escape or Cancel
// from stacking up several questions.
void SerialCountDialog::reject() {
  if (!model_->frozen()) {
    QDialog::reject();
    return;
  }
  if (!asking_) runDetached(askToClose());
}

QCoro::Task<> SerialCountDialog::askToClose() {
  // A save whose answer was lost may be on record: closing is a choice made knowingly.
  QPointer<SerialCountDialog> self(this);
  asking_ = true;
  const PosStrings s = t(this);
  const bool close = co_await confirm(this, {.confirmLabel = s("form.closeUnknown"),
                                             .title = s("form.unknownTitle"),
                                             .body = s("form.unknownBody"),
                                             .danger = true});
  // The dialog may have been destroyed while the question was open, so no member may be touched
  // before this test.
  if (!self) co_return;
  asking_ = false;
  // Calls the base class directly; the override would find the model still frozen and ask again.
  if (close) QDialog::reject();
}

QCoro::Task<> SerialCountDialog::runCheck() {
  QPointer<SerialCountDialog> self(this);
  const std::shared_ptr<SerialCountModel> model = model_;
  if (!model->canCheck()) co_return;
  // A QCoro task starts running when it is called, so the render() before the wait shows whatever
  // state the check has set by then. Awaiting it on this line would leave the dialog undrawn until
  // the answer came.
  const auto checking = SerialCountModel::check(model, container_.read(apiProvider));
  render();
  co_await checking;
  if (!self) co_return;
  render();
}

// An empty result means the count was not saved: the dialog stays open and render() shows the
// model's new state. On success the toast goes to the parent, because this dialog is about to
// close, and accept() is what makes the awaiting caller receive true.
QCoro::Task<> SerialCountDialog::runSave() {
  QPointer<SerialCountDialog> self(this);
  const std::shared_ptr<SerialCountModel> model = model_;
  const std::optional<int> saved =
      co_await SerialCountModel::save(model, keyedSender(container_.read(apiProvider)->httpClient()), note_->text());
  if (!self) co_return;
  if (!saved) {
    render();
    co_return;
  }
  showToast(parentWidget(), t(this)("sc.saved", {{QStringLiteral("count"), *saved}}), ToastTone::good);
  QDialog::accept();
}

// Can be called at any time after construction, as it derives texts, visibility and enabled states
// from the model afresh. It does not create or remove chips; a change to the scanned list needs
// syncChips() first.
void SerialCountDialog::render() {
  const PosStrings s = t(this);
  const SerialCountModel& m = *model_;
  const api::StockLevelDto& level = m.level();
  header_->setTitle(s("sc.title"));
  header_->setBody(level.variantName && !level.variantName->isEmpty()
                       ? level.productName + QStringLiteral(" · ") + *level.variantName
                       : level.productName);
  intro_->setText(s("sc.intro"));
  setTextStyle(intro_, &TextTheme::bodyMedium);
  setInk(intro_, &AppColors::inkMuted);
  scanLabel_->setText(s("sc.scanned"));
  setTextStyle(scanLabel_, &TextTheme::labelLarge);
  scan_->setPlaceholderText(s("sc.placeholder"));
  scan_->setReadOnly(m.frozen());
  scanHint_->setText(m.scanned().isEmpty() ? s("sc.scanHint")
                                           : s("sc.scannedCount", {{QStringLiteral("count"), m.scanned().size()}}));
  setTextStyle(scanHint_, &TextTheme::bodySmall);
  setInk(scanHint_, &AppColors::inkMuted);
  chips_->setVisible(!m.scanned().isEmpty());
  for (QPushButton* chip : chipButtons()) {
    chip->setEnabled(!m.frozen());
    setPlainTip(chip, s("m.a11yRemove"));
  }
  check_->setText(buttonLabel(m.result() ? s("sc.checkAgain") : s("sc.check")));
  check_->setEnabled(m.canCheck());
  problem_->setVisible(m.problem().has_value());
  if (m.problem()) problem_->setText(describeProblem(s, *m.problem()));
  setTextStyle(problem_, &TextTheme::bodyMedium);
  setInk(problem_, &AppColors::bad);

  const std::optional<api::SerialCountCheckResultDto>& result = m.result();
  results_->setVisible(result.has_value());
  if (result) {
    // The total is what was found plus what was not scanned: 8 found and 2 not scanned reads as 8
    // of 10.
    foundOf_->setText(
        s("sc.foundOf", {{QStringLiteral("found"), qint64(result->found.size())},
                         {QStringLiteral("total"), qint64(result->found.size() + result->notScanned.size())}}));
    setTextStyle(foundOf_, &TextTheme::bodyMedium);
    setInk(foundOf_, &AppColors::ink);
    const auto none = [](qsizetype) { return std::optional<QString>(); };
    remove_->show(s, m, s("sc.missingTitle"), s("sc.missingHint"), s("sc.remove"), s("sc.willRemove"), none);
    add_->show(s, m, s("sc.newTitle"), s("sc.newHint"), s("sc.add"), s("sc.willAdd"), none);
    // Paired by position with the serials of the restore group, so the model must list that group
    // in the order of result->restorable. A different order would put the repair or damaged line
    // under the wrong serial.
    const std::vector<api::SerialCountRestorableDto> restorable = result->restorable;
    restore_->show(s, m, s("sc.restoreTitle"), s("sc.restoreHint"), s("sc.restore"), s("sc.restore"),
                   [&](qsizetype i) -> std::optional<QString> {
                     return restorable[std::size_t(i)].status == api::SerialCountRestorableDtoStatus::rma
                                ? s("sc.repair")
                                : s("sc.damaged");
                   });
    blocked_->setVisible(!result->blocked.empty());
    blockedTitle_->setText(s("sc.blockedTitle"));
    setTextStyle(blockedTitle_, &TextTheme::titleSmall);
    blockedHint_->setText(s("sc.blockedHint"));
    setTextStyle(blockedHint_, &TextTheme::bodySmall);
    setInk(blockedHint_, &AppColors::inkMuted);
    // The position goes in front of the serial so that keys stay distinct even if one serial is
    // listed twice: "A1" at positions 0 and 1 gives two keys, each with its own row and reason.
    QStringList keys;
    for (std::size_t i = 0; i < result->blocked.size(); ++i)
      keys.push_back(QString::number(i) + u'\t' + result->blocked[i].serial);
    blockedRows_->sync<BlockedRow>(
        keys, [](const QString&) { return new BlockedRow; },
        [&](BlockedRow* row, qsizetype i) {
          const api::SerialCountBlockedDto& b = result->blocked[std::size_t(i)];
          row->show(b.serial, blockedText(s, b));
        });
    foundToggle_->setVisible(!result->found.empty());
    foundToggle_->setText(s("sc.inStock", {{QStringLiteral("count"), qint64(result->found.size())}}));
    foundToggle_->setArrowType(foundToggle_->isChecked() ? Qt::DownArrow : Qt::RightArrow);
    QStringList found;
    for (const api::SerialCountUnitDto& unit : result->found) found.push_back(unit.serial);
    foundList_->setText(found.join(QStringLiteral(", ")));
    foundList_->setVisible(!result->found.empty() && foundToggle_->isChecked());
    const int unnumbered = result->unnumbered.toInt();
    unnumbered_->setVisible(unnumbered > 0);
    unnumbered_->setText(s("sc.unnumbered", {{QStringLiteral("count"), unnumbered}}));
    setTextStyle(unnumbered_, &TextTheme::bodyMedium);
    setInk(unnumbered_, &AppColors::warn);
    noteLabel_->setText(s("sc.note"));
    setTextStyle(noteLabel_, &TextTheme::labelLarge);
    note_->setPlaceholderText(s("sc.notePlaceholder"));
    note_->setReadOnly(m.frozen());
    const bool nothing = m.chosen(SerialChoice::add).isEmpty() && m.chosen(SerialChoice::remove).isEmpty() &&
                         m.chosen(SerialChoice::restore).isEmpty();
    // The reserved warning replaces the before-and-after line rather than joining it, so the
    // remark about nothing being chosen is left out in that case.
    if (m.belowReserved()) {
      summary_->setText(
          s("sc.reserved", {{QStringLiteral("reserved"), m.reserved()}, {QStringLiteral("after"), m.after()}}));
      setInk(summary_, &AppColors::bad);
    } else {
      QString text = s("sc.goesTo", {{QStringLiteral("before"), m.onHand()}, {QStringLiteral("after"), m.after()}});
      if (nothing) text += u' ' + s("sc.nothing");
      summary_->setText(text);
      setInk(summary_, &AppColors::ink);
    }
    setTextStyle(summary_, &TextTheme::titleSmall);
  }

  cancel_->setText(buttonLabel(s("desk.cancel")));
  save_->setVisible(result.has_value());
  save_->setLabel(m.frozen() ? s("form.tryAgain") : s("sc.save"));
  // The action is kept while a save is running even if canSave() has turned false, so a render in
  // the middle does not take it from the busy button. Otherwise an empty action is set.
  save_->setAction(m.canSave() || save_->busy() ? BusyButton::Action([this] { return runSave(); })
                                                : BusyButton::Action());
  // As tall as what it shows, up to the window it opens over; taller content scrolls.
  QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
  // Under a window 900 high the room is 860: content wanting 700 gets 700, and content wanting
  // 1000 gets 860 and scrolls. A window 200 high leaves 160, so the upper bound is raised to 240,
  // because std::clamp requires that it not be below the lower one.
  const int room = over ? over->height() - 40 : 760;
  // Finds the body by the object name given in the constructor. The result is used without a null
  // test, so the two names must change together.
  const QLayout* body = findChild<QWidget*>(QStringLiteral("serialCountBody"))->layout();
  // Wrapped labels get taller as the width shrinks, so the height is asked for at the dialog's
  // real width when the layout supports that. A body 500 high gives 596.
  const int want =
      (body->hasHeightForWidth() ? body->totalHeightForWidth(kSerialDialogWidth) : body->totalSizeHint().height()) + 96;
  resize(kSerialDialogWidth, std::clamp(want, 240, std::max(240, room)));
}

// Without a context there is nothing to open over, and the answer is false straight away. The
// dialog's parent is the context's window, which render() also measures against and the saved
// toast is shown on.
QCoro::Task<bool> showSerialCountDialog(QWidget* context, ProviderContainer& container, api::StockLevelDto level) {
  if (context == nullptr) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new SerialCountDialog(context->window(), container, std::move(level));
  // The answer object lives in this coroutine and the dialog may outlast it. The guarded pointer
  // becomes null if the coroutine is destroyed first, and the finish is then not reported.
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier](int code) {
    if (carrier) emit carrier->answered(code == QDialog::Accepted);
  });
  // open() returns at once, so the wait is for the signal below. finished is emitted for accept
  // and reject alike, so cancelling also resumes the caller, with false.
  dialog->open();
  const bool saved = co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return saved;
}

// The function handed over captures nothing, so it depends on no object's lifetime; the context
// and container arrive with each call.
void installSerialCountLauncher() {
  setSerialCountLauncher([](QWidget* context, ProviderContainer& container, api::StockLevelDto level) {
    return inventory::showSerialCountDialog(context, container, std::move(level));
  });
}

}  // namespace ivrelt::inventory

#include "moc_serial_count_dialog.cpp"
