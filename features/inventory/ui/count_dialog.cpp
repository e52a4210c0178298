/*
 * Runs a stock count in a modal dialog. A search text goes through find(), which looks it up, lets
 * the user choose when the answer is ambiguous, and either opens the serial count or puts a line
 * into the shared StockCountModel. Typing in a row writes back to that model by the line's key,
 * and render() rebuilds what is shown from the model, so widgets are a view and never the source
 * of a count. applyCount() sends the lines and closes the dialog once none are left. The waiting
 * methods are coroutines, so each checks that the dialog still exists before touching it again.
 */
#include "features/inventory/ui/count_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/provider_container.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/ui/serial_count_dialog.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// One line of the count. The constructor only lays out widgets without text; show() fills in
// everything from a CountLine and can be called again for the same row. The row holds no count of
// its own and connects no signals: CountDialog::render() wires the field and the remove button
// when it creates the row.
class CountLineRow : public QWidget {
 public:
  explicit CountLineRow(QWidget* parent = nullptr) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    auto* text = new QVBoxLayout;
    title_ = plainTextLabel(this);
    title_->setWordWrap(true);
    title_->setMaximumHeight(44);
    sub_ = plainTextLabel(this);
    sub_->setObjectName(QStringLiteral("countLineSub"));
    sub_->setWordWrap(true);
    text->addWidget(title_);
    text->addWidget(sub_);
    row->addLayout(text, 1);
    record_ = plainTextLabel(this);
    row->addWidget(record_);
    auto* field = new QVBoxLayout;
    label_ = plainTextLabel(this);
    counted_ = new QLineEdit(this);
    counted_->setObjectName(QStringLiteral("countCounted"));
    counted_->setFixedWidth(110);
    counted_->setAlignment(Qt::AlignRight);
    counted_->setMaxLength(kCountDigits);
    // ASCII digits only, typed or pasted: a Bengali digit is dropped.
    counted_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), counted_));
    field->addWidget(label_);
    field->addWidget(counted_);
    row->addLayout(field);
    badge_ = new StatusBadge({}, Tone::info, this);
    badge_->setFixedWidth(150);
    // Its place kept without a difference, so the fields of every line stand in one column.
    QSizePolicy kept = badge_->sizePolicy();
    // A hidden widget normally gives up its space in a layout. Retaining it matters because show()
    // hides the badge whenever the difference is 0.
    kept.setRetainSizeWhenHidden(true);
    badge_->setSizePolicy(kept);
    row->addWidget(badge_);
    remove_ = new QPushButton(this);
    remove_->setObjectName(QStringLiteral("countRemove"));
    setUiRole(remove_, UiRole::textButton);
    row->addWidget(remove_);
  }

  QLineEdit* counted() const { return counted_; }
  QPushButton* remove() const { return remove_; }

  void show(const PosStrings& s, const CountLine& line) {
    title_->setText(stockRowTitle(line.level));
    setTextStyle(title_, &TextTheme::titleSmall);
    // The order decides which message wins: a line that was skipped and is also empty shows the
    // reason for the skip, while its field is still marked as an error further down, because that
    // mark depends on empty() alone.
    if (line.skipped) {
      sub_->setText(s("m.countSkipped", {{QStringLiteral("reason"), *line.skipped}}));
      setInk(sub_, &AppColors::bad);
    } else if (line.empty()) {
      sub_->setText(s("m.countEmpty"));
      setInk(sub_, &AppColors::bad);
    } else {
      sub_->setText(line.level.sku + QStringLiteral(" · ") + line.level.locationName);
      setInk(sub_, &AppColors::inkMuted);
    }
    setTextStyle(sub_, &TextTheme::bodySmall);
    record_->setText(s("desk.inventory.onRecord", {{QStringLiteral("count"), line.onHand()}}));
    setInk(record_, &AppColors::inkMuted);
    label_->setText(s("m.countedLabel"));
    setTextStyle(label_, &TextTheme::labelSmall);
    // Written only when it differs, because setText() moves the cursor to the end and clears the
    // undo history. This runs after every keystroke, so without the test, typing in the middle of
    // a number would throw the cursor to its end.
    if (counted_->text() != line.counted) counted_->setText(line.counted);
    setInputError(counted_, line.empty());
    const int delta = line.delta();
    badge_->setVisible(delta != 0);
    // QString::number() gives a minus sign but no plus, so the plus is added here: 3 becomes "+3"
    // and -2 stays "-2". A difference of 0 gets a label too, but its badge is hidden.
    const QString signedDelta = delta > 0 ? u'+' + QString::number(delta) : QString::number(delta);
    badge_->setLabel(s("m.difference", {{QStringLiteral("delta"), signedDelta}}));
    badge_->setTone(delta < 0 ? Tone::warn : Tone::info);
    remove_->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 18));
    setPlainTip(remove_, s("m.a11yRemove"));
  }

 private:
  QLabel* title_;
  QLabel* sub_;
  QLabel* record_;
  QLabel* label_;
  QLineEdit* counted_;
  StatusBadge* badge_;
  QPushButton* remove_;
};

// The picker over a look-up's results; none when dismissed.
QCoro::Task<std::optional<api::StockLevelDto>> pickLevel(QWidget* parent, std::vector<api::StockLevelDto> results) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("countPicker"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  const PosStrings s = t(parent);
  dialog->setWindowTitle(s("m.findItem"));
  auto* column = new QVBoxLayout(dialog);
  auto* list = new QListWidget(dialog);
  for (const api::StockLevelDto& level : results) {
    list->addItem(stockRowTitle(level) + u'\n' + level.sku + QStringLiteral(" · ") + level.locationName +
                  QStringLiteral("    ") + QString::number(level.quantity.toInt64()));
  }
  column->addWidget(list);
  // Shared between the click handlers and this coroutine, so it can be read after the dialog is
  // gone. It stays -1 when the dialog is dismissed, and the range check at the end turns that into
  // none.
  auto chosen = std::make_shared<int>(-1);
  // Activation covers the keyboard, and the click handler below makes a single click enough. Both
  // store the row before accept(), since accept() emits finished, which wakes the coroutine that
  // reads it.
  QObject::connect(list, &QListWidget::itemActivated, dialog, [dialog, list, chosen](QListWidgetItem* item) {
    *chosen = list->row(item);
    dialog->accept();
  });
  QObject::connect(list, &QListWidget::itemClicked, dialog, [dialog, list, chosen](QListWidgetItem* item) {
    *chosen = list->row(item);
    dialog->accept();
  });
  auto answer = std::make_unique<DialogAnswer>();
  // The answer belongs to the coroutine's frame, not to the dialog. The guarded pointer keeps the
  // finished handler from emitting on an answer that has already been destroyed with that frame.
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier](int) {
    if (carrier) emit carrier->answered(true);
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  if (*chosen < 0 || *chosen >= int(results.size())) co_return std::nullopt;
  co_return std::optional<api::StockLevelDto>(results[std::size_t(*chosen)]);
}

}  // namespace

// Builds the widgets without their texts, which render() sets. The container is kept by reference
// and must outlive the dialog. The location passed in is the starting choice and limits look-ups
// until the user picks another.
CountDialog::CountDialog(QWidget* parent, ProviderContainer& container, std::optional<QString> locationId)
    : Live<QDialog>(parent), container_(container), locationId_(std::move(locationId)) {
  setObjectName(QStringLiteral("countDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  // Less the side margins of 24 each, the width of 868 leaves 820 for the content.
  resize(820 + 48, 560 + 48);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  header_ = new DialogHeader(this);
  column->addWidget(header_);

  auto* search = new QHBoxLayout;
  search->setSpacing(10);
  auto* picker = new QWidget(this);
  auto* pickerColumn = new QVBoxLayout(picker);
  pickerColumn->setContentsMargins(0, 0, 0, 0);
  locationLabel_ = plainTextLabel(picker);
  locations_ = new QComboBox(picker);
  locations_->setObjectName(QStringLiteral("countLocation"));
  locations_->setFixedWidth(200);
  pickerColumn->addWidget(locationLabel_);
  pickerColumn->addWidget(locations_);
  search->addWidget(picker, 0, Qt::AlignBottom);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("countSearch"));
  search->addWidget(search_, 1, Qt::AlignBottom);
  find_ = new QPushButton(this);
  find_->setObjectName(QStringLiteral("countFind"));
  setUiRole(find_, UiRole::outlinedButton);
  search->addWidget(find_, 0, Qt::AlignBottom);
  column->addLayout(search);
  connect(search_, &QLineEdit::returnPressed, this, [this] { runDetached(find()); });
  connect(find_, &QPushButton::clicked, this, [this] { runDetached(find()); });
  // activated is emitted only for a choice made by the user, so render() can set the current index
  // without coming back here. The entry for all locations carries no data; its invalid QVariant
  // becomes an empty locationId_.
  connect(locations_, &QComboBox::activated, this, [this](int index) {
    const QVariant value = locations_->itemData(index);
    locationId_ = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
  });

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  rows_ = new RowList(body);
  rows_->setObjectName(QStringLiteral("countRows"));
  empty_ = new EmptyState({}, glyphIcon(Glyph::document, themeColorsOrLight().brandInk, 48), {}, body);
  bodyColumn->addWidget(rows_);
  bodyColumn->addWidget(empty_);
  bodyColumn->addStretch(1);
  scroll->setWidget(body);
  column->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("countCancel"));
  setUiRole(cancel_, UiRole::textButton);
  apply_ = new BusyButton({}, {}, {}, {}, this);
  apply_->setObjectName(QStringLiteral("countApply"));
  actions->addWidget(cancel_);
  actions->addWidget(apply_);
  column->addLayout(actions);
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

  watch_ = new Watch(this, container_);
  watch_->on(
      locationsProvider, [this](const auto&) { render(); }, false);
  search_->setFocus(Qt::OtherFocusReason);
  // Must come last: render() uses nearly every widget created above.
  render();
}

// Returns null when no row has this key. The cast holds because render() fills rows_ with
// CountLineRow widgets only.
QLineEdit* CountDialog::countedField(const QString& key) const {
  QWidget* row = rows_->row(key);
  return row ? static_cast<CountLineRow*>(row)->counted() : nullptr;
}

// Cancel, the Escape key and the window's close button all arrive here. Without lines the dialog
// closes at once; otherwise the user is asked first, and asking_ stops a second Escape from
// opening another question on top of the first.
void CountDialog::reject() {
  if (model_->lines().empty()) {
    QDialog::reject();
    return;
  }
  if (!asking_) runDetached(askToClose());
}

QCoro::Task<> CountDialog::askToClose() {
  QPointer<CountDialog> self(this);
  asking_ = true;
  const PosStrings s = t(this);
  const bool drop =
      co_await confirm(this, {.confirmLabel = s("m.discard"), .title = s("m.unsavedChanges"), .danger = true});
  // The dialog may have been destroyed while the question was open, so no member may be touched
  // before this test.
  if (!self) co_return;
  asking_ = false;
  // Calls the base class directly. The override would find the lines still there and ask again.
  if (drop) QDialog::reject();
}

// Looks up the search text and turns the answer into a line, a serial count or a message. It does
// nothing for blank text, during another look-up, or while the model is pending. finding_ is set
// before the first wait and cleared at the end, so the paths that return early in between are only
// those where the dialog no longer exists.
QCoro::Task<> CountDialog::find() {
  // A copy, because the box stays editable during the look-up: the choice and the "no match"
  // message must refer to the text that was sent.
  const QString text = search_->text().trimmed();
  if (text.isEmpty() || finding_ || model_->pending()) co_return;
  QPointer<CountDialog> self(this);
  ProviderContainer* container = &container_;
  finding_ = true;
  render();
  try {
    const std::vector<api::StockLevelDto> results =
        co_await lookupCode(container->read(apiProvider), text, locationId_);
    if (!self) co_return;
    // Three outcomes: none shows a message and leaves the text in the box, pick asks the user, and
    // otherwise the choice already carries its level. A dismissed picker leaves level empty, so
    // neither branch below runs and the text stays.
    const FindChoice choice = chooseFound(results, text);
    std::optional<api::StockLevelDto> level = choice.level;
    if (choice.kind == FindChoice::Kind::none) {
      showToast(this, t(this)("m.noMatchForCode", {{QStringLiteral("code"), text}}), ToastTone::bad);
    } else if (choice.kind == FindChoice::Kind::pick) {
      level = co_await pickLevel(this, results);
      if (!self) co_return;
    }
    if (level && level->trackSerials) {
      search_->clear();
      co_await inventory::showSerialCountDialog(this, *container, *level);
      if (!self) co_return;
    } else if (level) {
      const std::size_t at = model_->take(*level);
      search_->clear();
      // Has to run before countedField(), since the row widget of a new line is only created by
      // the sync in render().
      render();
      if (QLineEdit* field = countedField(model_->lines()[at].key())) field->selectAll();
    }
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    showProblem(this, problem);
  }
  // Reached after success, no match, a dismissed picker and a reported problem alike. The render
  // enables the button again, and focus returns to the search box for the next item.
  finding_ = false;
  render();
  search_->setFocus(Qt::OtherFocusReason);
}

// Sends the count and reports the result. The model and the invalidator are held through shared
// pointers and handed to a static method, so the work does not depend on the dialog's lifetime; if
// the dialog is gone afterwards, nothing more is shown.
QCoro::Task<> CountDialog::applyCount() {
  QPointer<CountDialog> self(this);
  const PosStrings s = t(this);
  const std::shared_ptr<StockCountModel> model = model_;
  const std::shared_ptr<Invalidator> invalidator = std::make_shared<ContainerInvalidator>(container_);
  const CountApplied applied = co_await StockCountModel::apply(
      model, keyedSender(container_.read(apiProvider)->httpClient()), invalidator, s("desk.inventory.countReason"));
  if (!self) co_return;
  render();
  if (applied.problem) showProblem(this, *applied.problem);
  // A count that counted nothing says nothing and stays.
  if (applied.total == 0) co_return;
  // Shown on the parent because this dialog may close on the next line. It closes through
  // accept(), which skips the question in reject(), and only when no lines remain; lines left over
  // keep it open.
  showToast(parentWidget(), s("m.countApplied", {{QStringLiteral("count"), applied.total}}), ToastTone::good);
  if (model_->lines().empty()) QDialog::accept();
}

// Brings every widget in line with the model, the locations and the flags finding_ and pending().
// It is called after each change, so it has to be repeatable and must not start work itself.
void CountDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("m.stockCount"));
  header_->setBody(s("desk.inventory.countBody"));
  const AsyncValue<std::vector<api::LocationDto>>& value = container_.read(locationsProvider);
  // While the list reloads, the previous one is used; after an error there is none. The picker is
  // shown only for two or more locations, since with one there is nothing to choose.
  const std::vector<api::LocationDto>* listed = value.hasError() ? nullptr : value.valueOrPrevious();
  const bool several = listed != nullptr && listed->size() > 1;
  locationLabel_->parentWidget()->setVisible(several);
  locationLabel_->setText(s("desk.inventory.location"));
  // The extra 1 is the entry for all locations, which is added first and without data: three
  // locations make four entries.
  if (several && locations_->count() != int(listed->size()) + 1) {
    locations_->clear();
    locations_->addItem(s("desk.inventory.allLocations"));
    for (const api::LocationDto& l : *listed) locations_->addItem(l.name, l.id);
  }
  if (several) {
    // findData() gives -1 for an id that is not listed, and the picker then shows entry 0.
    // locationId_ itself is not changed by this and still limits the look-ups.
    const int at = locationId_ ? locations_->findData(*locationId_) : 0;
    locations_->setCurrentIndex(std::max(0, at));
  }
  search_->setPlaceholderText(s("desk.inventory.countSearch"));
  find_->setText(buttonLabel(s("m.findItem")));
  // While a location's outcome is unknown its bytes are held: nothing may change what they say.
  const bool frozen = model_->pending();
  find_->setEnabled(!finding_ && !frozen);
  search_->setReadOnly(frozen);
  locations_->setEnabled(!frozen);
  cancel_->setText(buttonLabel(s("desk.cancel")));
  const std::vector<CountLine>& lines = model_->lines();
  // The apply button is the one way forward while frozen: it then offers to try again instead of
  // naming the number of lines.
  apply_->setLabel(frozen ? s("form.tryAgain")
                          : s("desk.inventory.applyCount", {{QStringLiteral("count"), qint64(lines.size())}}));
  // The action is kept while the button is busy, even if canApply() has turned false during the
  // run.
  apply_->setAction(model_->canApply() || apply_->busy() ? BusyButton::Action([this] { return applyCount(); })
                                                         : BusyButton::Action());
  empty_->setTitle(s("m.stockCount"));
  empty_->setBody(s("desk.inventory.countEmpty"));
  empty_->setVisible(lines.empty());
  // Keys are pushed in the order of the lines, which lets the update function below use a row's
  // position as its index into lines.
  QStringList keys;
  for (const CountLine& line : lines) keys.push_back(line.key());
  rows_->sync<CountLineRow>(
      keys,
      [this](const QString& key) {
        auto* row = new CountLineRow;
        // The handlers capture the key and not the position, because removing a line shifts the
        // positions of those after it. textEdited is emitted for the user's edits but not for
        // setText(), so the text written by show() does not loop back into the model.
        connect(row->counted(), &QLineEdit::textEdited, this, [this, key](const QString& text) {
          model_->setCounted(key, text);
          render();
        });
        connect(row->counted(), &QLineEdit::returnPressed, this, [this] { search_->setFocus(Qt::OtherFocusReason); });
        connect(row->remove(), &QPushButton::clicked, this, [this, key] {
          model_->drop(key);
          render();
        });
        return row;
      },
      [&](CountLineRow* row, qsizetype i) {
        row->show(s, lines[std::size_t(i)]);
        row->counted()->setReadOnly(frozen);
        row->remove()->setEnabled(!frozen);
      });
}

// Opens the dialog over the window of the given widget and completes when it finishes, whether
// accepted or rejected. It returns no result; applied counts reach the rest of the program through
// the invalidator in applyCount(). A context that is already gone means no dialog.
QCoro::Task<> showCountDialog(QPointer<QWidget> context, ProviderContainer& container,
                              std::optional<QString> locationId) {
  if (!context) co_return;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new CountDialog(context->window(), container, std::move(locationId));
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier](int) {
    if (carrier) emit carrier->answered(true);
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

}  // namespace ivrelt::inventory

#include "moc_count_dialog.cpp"
