/*
 * Edits a product's options and variants: lines of options with their value chips above, a table
 * with cells edited in place below. VariantsPanelModel holds the data and the unsaved edits; the
 * classes here keep little more than what they last drew. A cell edit goes through the table
 * model's setData() into the panel model, and its rowChanged and changed signals come back to
 * repaint one row or the whole panel. Dialogs are opened by coroutines that wait on a
 * DialogAnswer, so each dialog has to answer once however it ends, or its coroutine would wait for
 * good.
 */
#include "features/products/ui/variants_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>

#include "core/async/async.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/ui/busy_button.h"
#include "core/ui/cell_edit_delegate.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/form_dialog.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/products/ui/ai_studio_dialog.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Used for the row height and again in render() to size the table, and the two have to agree
// because the table has no vertical scroll bar.
constexpr int kRowHeight = 44;

// Indexed by column number, so the order must follow the table model's columns. The first is empty
// because headerData() draws a box there.
const char* const kHeaderKeys[] = {"",
                                   "desk.products.variant",
                                   "m.skuLabel",
                                   "m.priceLabel",
                                   "m.compareAtLabel",
                                   "m.costLabel",
                                   "m.available",
                                   "m.activeLabel"};

// Tells which columns hold typed text. data(), flags() and setData() all ask it, so a new text
// column becomes shown, editable and stored by one case here. The tick, name, stock and active
// columns give nothing.
std::optional<VariantColumn> fieldOf(int column) {
  switch (column) {
    case VariantsTableModel::sku:
      return VariantColumn::sku;
    case VariantsTableModel::price:
      return VariantColumn::price;
    case VariantsTableModel::compareAt:
      return VariantColumn::compareAt;
    case VariantsTableModel::cost:
      return VariantColumn::cost;
    default:
      return std::nullopt;
  }
}

// The button is made without a parent; the caller places it in a dialog frame or a panel.
QPushButton* headerButton(const char* name, UiRole role) {
  auto* button = new QPushButton;
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, role);
  return button;
}

// The bulk dialog: three money fields and a choice, each "keep as it is" unless filled in.
class BulkDialog : public Live<QDialog> {
 public:
  // The dialog deletes itself on closing, so the values go into a shared result that outlives it.
  // The reply object belongs to the waiting coroutine and is only borrowed.
  BulkDialog(QWidget* parent, int count, DialogAnswer* reply, std::shared_ptr<std::optional<BulkVariantValues>> result)
      : Live<QDialog>(parent), count_(count), answer_(reply), result_(std::move(result)) {
    setObjectName(QStringLiteral("variantsBulkDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    frame_ = new ScrollDialogFrame(this, {.width = 428, .spacing = 10});
    body_ = plainTextLabel(frame_->body());
    body_->setWordWrap(true);
    frame_->bodyColumn()->addWidget(body_);
    // The positions carry meaning: 0 is the price, 1 the compare-at price and 2 the cost, both in
    // render() and in respond().
    for (int i = 0; i < 3; ++i) {
      labels_[i] = plainTextLabel(frame_->body());
      fields_[i] = new QLineEdit(frame_->body());
      fields_[i]->setObjectName(QStringLiteral("bulkField%1").arg(i));
      fields_[i]->setValidator(moneyInputValidator());
      frame_->bodyColumn()->addWidget(labels_[i]);
      frame_->bodyColumn()->addWidget(fields_[i]);
    }
    activeLabel_ = plainTextLabel(frame_->body());
    active_ = new QComboBox(frame_->body());
    active_->setObjectName(QStringLiteral("bulkActive"));
    // The entries exist before their texts, because setItemText() changes only an entry that is
    // there. It also leaves the current index alone, so a later render keeps the user's choice.
    active_->addItems({QString(), QString(), QString()});
    frame_->bodyColumn()->addWidget(activeLabel_);
    frame_->bodyColumn()->addWidget(active_);
    cancel_ = headerButton("bulkCancel", UiRole::textButton);
    save_ = headerButton("bulkSave", UiRole::filledButton);
    frame_->addButton(cancel_);
    frame_->addButton(save_);
    connect(cancel_, &QPushButton::clicked, this, [this] { respond(false); });
    connect(save_, &QPushButton::clicked, this, [this] { respond(true); });
    // Covers closing by Escape or by the window's own button.
    connect(this, &QDialog::finished, this, [this] { respond(false); });
    render();
  }
  // A dialog destroyed with its parent sends no finished signal, so the waiting coroutine is
  // released from here.
  ~BulkDialog() override { respond(false); }

 protected:
  void render() override {
    const PosStrings strings = t(this);
    frame_->setTitle(strings("desk.products.bulkTitle", {{QStringLiteral("count"), QString::number(count_)}}));
    body_->setText(strings("desk.products.bulkBody"));
    setTextStyle(body_, &TextTheme::bodySmall);
    const char* keys[] = {"m.priceLabel", "m.compareAtLabel", "m.costLabel"};
    for (int i = 0; i < 3; ++i) {
      labels_[i]->setText(strings(keys[i]));
      fields_[i]->setPlaceholderText(strings("m.keepAsIs"));
    }
    activeLabel_->setText(strings("m.activeLabel"));
    active_->setItemText(0, strings("m.keepAsIs"));
    active_->setItemText(1, strings("desk.products.on"));
    active_->setItemText(2, strings("desk.products.off"));
    cancel_->setText(buttonLabel(strings("desk.cancel")));
    save_->setText(buttonLabel(strings("desk.save")));
  }

 private:
  // Reached from both buttons, from finished and from the destructor, and only the first call
  // counts. The flag is set before anything else because close() below emits finished and so
  // enters this method again.
  void respond(bool saved) {
    if (answered_) return;
    answered_ = true;
    if (saved) {
      BulkVariantValues values;
      const auto given = [](QLineEdit* f) -> std::optional<QString> {
        // A text that is no amount counts as not filled in, which covers one left half typed. An
        // accepted one is passed on as typed, not as the parsed number.
        if (!parseMoneyInput(f->text())) return std::nullopt;
        return f->text();
      };
      values.price = given(fields_[0]);
      values.compareAt = given(fields_[1]);
      values.cost = given(fields_[2]);
      // Index 1 switches the variants on and 2 switches them off; index 0 leaves the value unset.
      if (active_->currentIndex() > 0) values.active = active_->currentIndex() == 1;
      *result_ = values;
    }
    QList<QObject*> texts;
    // Without a parent the fields are no longer deleted along with the dialog;
    // disposeAfterDialog() takes them over.
    for (QLineEdit* f : fields_) {
      f->setParent(nullptr);
      texts << f;
    }
    disposeAfterDialog(texts);
    // The result is stored before this signal because the coroutine reads it once woken. The reply
    // object ends with that coroutine, so it is not touched afterwards.
    if (answer_ != nullptr) emit answer_->answered(saved);
    // After finished, and in the destructor of a closed dialog, the window is already hidden and
    // needs no second close.
    if (isVisible()) close();
  }

  int count_;
  ScrollDialogFrame* frame_;
  QLabel* body_;
  QLabel* labels_[3];
  QLineEdit* fields_[3];
  QLabel* activeLabel_;
  QComboBox* active_;
  QPushButton* cancel_;
  QPushButton* save_;
  DialogAnswer* answer_;
  std::shared_ptr<std::optional<BulkVariantValues>> result_;
  bool answered_ = false;
};

// The add-option and add-value dialogs: each sends its create itself under the key of its
// opening and stays open until it is known to be stored, frozen while its outcome is unknown.
class VariantCreateDialog : public FormDialog {
 public:
  // Made anew from the strings at each render, so the wording follows the language.
  struct Texts {
    QString title;
    QString firstLabel;  // empty: no caption
    QString secondLabel;
    QString hint;
  };
  using Made = std::function<std::optional<KeyedRequest>(const QString& first, const QString& second)>;

  // The prefix names the parts: "option" with two fields gives optionName, optionValues,
  // optionCancel and optionSave, while "value" with one gives valueText, valueCancel and
  // valueSave.
  VariantCreateDialog(QWidget* parent, VariantsPanelModel* model, const char* prefix, bool twoFields, Made made,
                      std::function<Texts(const PosStrings&)> texts, DialogAnswer* reply)
      : FormDialog(parent), model_(model), made_(std::move(made)), texts_(std::move(texts)), answer_(reply) {
    const QString name = QString::fromLatin1(prefix);
    setObjectName(name == u"option" ? QStringLiteral("addOptionDialog") : QStringLiteral("addValueDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    frame_ = new ScrollDialogFrame(this, {.width = 428, .spacing = 10});
    firstLabel_ = plainTextLabel(frame_->body());
    first_ = new QLineEdit(frame_->body());
    first_->setObjectName(name + (twoFields ? QStringLiteral("Name") : QStringLiteral("Text")));
    frame_->bodyColumn()->addWidget(firstLabel_);
    frame_->bodyColumn()->addWidget(first_);
    if (twoFields) {
      secondLabel_ = plainTextLabel(frame_->body());
      second_ = new QLineEdit(frame_->body());
      second_->setObjectName(name + QStringLiteral("Values"));
      hint_ = plainTextLabel(frame_->body());
      for (QWidget* w :
           {static_cast<QWidget*>(secondLabel_), static_cast<QWidget*>(second_), static_cast<QWidget*>(hint_)})
        frame_->bodyColumn()->addWidget(w);
    }
    tail_ = new DialogTail(this, name + QStringLiteral("Cancel"), name + QStringLiteral("Save"));
    frame_->addFoot(tail_);
    guardClose(nullptr, tail_);
    tail_->setAction([this] { return trySave(); });
    // Enter sends from the last field, which is the second one if there are two.
    tail_->triggerOnEnter(second_ != nullptr ? second_ : first_);
    connect(this, &QDialog::finished, this, [this] { respond(); });
    first_->setFocus();
    render();
  }
  // Answers for a dialog that is destroyed without having finished.
  ~VariantCreateDialog() override { respond(); }

 protected:
  void render() override {
    const PosStrings strings = t(this);
    const Texts texts = texts_(strings);
    frame_->setTitle(texts.title);
    firstLabel_->setText(texts.firstLabel);
    // An empty caption is hidden so that it takes no room in the column.
    firstLabel_->setVisible(!texts.firstLabel.isEmpty());
    if (second_ != nullptr) {
      secondLabel_->setText(texts.secondLabel);
      hint_->setText(texts.hint);
      setTextStyle(hint_, &TextTheme::bodySmall);
      setInk(hint_, &AppColors::inkMuted);
    }
    // While an outcome is unknown the button offers another try instead of a save.
    tail_->setLabels(strings("desk.cancel"), frozen() ? strings("form.tryAgain") : strings("desk.save"));
  }

 private:
  // Runs as the tail's action and may outlive the dialog, so after the wait self is tested before
  // any member. The dialog closes only when there was nothing to send or a record came back;
  // otherwise it stays open with what was typed.
  QCoro::Task<> trySave() {
    QPointer<VariantCreateDialog> self(this);
    if (!model_) co_return;
    const std::optional<KeyedRequest> made = made_(first_->text(), second_ != nullptr ? second_->text() : QString());
    // A blank answer sends nothing; a retry of a write whose outcome is unknown sends what went out.
    if (!made && !frozen()) {
      accept();
      co_return;
    }
    const KeyedWrite write = model_->productWrite();
    // Empty only in the frozen case, since a blank answer has returned above.
    const KeyedRequest request = made.value_or(KeyedRequest{});
    const std::optional<Json> record = co_await attemptWrite(write, request);
    if (!self || !record) co_return;
    // The panel model may have gone during the write, so its pointer is tested again.
    if (model_) model_->created();
    accept();
  }

  // finished and the destructor both end here. The dialog's result is set before finished is
  // emitted, so it can be read at this point.
  void respond() {
    if (answered_) return;
    answered_ = true;
    if (answer_ != nullptr) emit answer_->answered(result() == QDialog::Accepted);
  }

  QPointer<VariantsPanelModel> model_;
  Made made_;
  std::function<Texts(const PosStrings&)> texts_;
  ScrollDialogFrame* frame_;
  QLabel* firstLabel_;
  QLineEdit* first_;
  QLabel* secondLabel_ = nullptr;
  QLineEdit* second_ = nullptr;
  QLabel* hint_ = nullptr;
  DialogTail* tail_;
  DialogAnswer* answer_;
  bool answered_ = false;
};

// The answer object lives in this coroutine's frame while the dialog holds a bare pointer to it.
// That holds because the dialog uses the pointer once, in the very call that wakes this coroutine.
QCoro::Task<> awaitCreate(QWidget* window, VariantsPanelModel* model, const char* prefix, bool twoFields,
                          VariantCreateDialog::Made made,
                          std::function<VariantCreateDialog::Texts(const PosStrings&)> texts) {
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog =
      new VariantCreateDialog(window, model, prefix, twoFields, std::move(made), std::move(texts), answer.get());
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

}  // namespace

VariantsTableModel::VariantsTableModel(VariantsPanelModel* panel, QObject* parent)
    : QAbstractTableModel(parent), panel_(panel) {
  // The count is a copy, not a live look at the panel model. A view must be told before the number
  // of rows changes, so the copy moves only inside the reset in reload().
  rows_ = int(panel_->rowIds().size());
}

// Cells have no children, so a valid parent gives no rows.
int VariantsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int VariantsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count; }

QVariant VariantsTableModel::data(const QModelIndex& index, int role) const {
  // Tested against the live list, which can already be shorter than rows_ until reload() has run.
  if (!index.isValid() || index.row() >= int(panel_->rowIds().size())) return {};
  const QString& id = panel_->rowIds()[std::size_t(index.row())];
  const VariantRowEdit* r = panel_->row(id);
  if (!r) return {};
  const AppColors& colors = themeColorsOrLight();
  const int column = index.column();
  // Unsaved edits tint the whole row, not just the changed cell.
  if (role == Qt::BackgroundRole && r->dirty()) return colors.brandTint;
  if (role == Qt::CheckStateRole) {
    // The selection box is there only for those who may edit. The active box is shown to everyone,
    // and flags() decides whether it can be changed.
    if (column == select && panel_->canEdit()) return panel_->isSelected(id) ? Qt::Checked : Qt::Unchecked;
    if (column == active) return r->active ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    if (const std::optional<VariantColumn> field = fieldOf(column)) {
      const QString& text = r->text(*field);
      // The editor gets the bare text, or the currency symbol would end up in the typed value. A
      // price of "12.50" is shown as the symbol, a space and "12.50", but is edited as "12.50"; an
      // empty price stays empty, without a lone symbol.
      if (role == Qt::EditRole || *field == VariantColumn::sku || text.isEmpty()) return text;
      return currencySymbol(panel_->product().currency) + u' ' + text;
    }
    if (column == label) {
      const QString name = variantLabel(r->variant);
      // A row's error stands on a second line under its name.
      return r->error ? name + u'\n' + t(this)(*r->error) : name;
    }
    if (column == available) {
      // An unknown quantity shows a dash in normal ink. A known one of 0 or less shows its number,
      // coloured as bad further down.
      return r->variant.availableQuantity ? QString::number(r->variant.availableQuantity->toInt64())
                                          : QStringLiteral("—");
    }
    return {};
  }
  if (role == Qt::ForegroundRole) {
    if (column == label && r->error) return colors.bad;
    if (column == available && r->variant.availableQuantity && r->variant.availableQuantity->toInt64() <= 0)
      return colors.bad;
  }
  // Relies on price, compare-at, cost and available being neighbours in the column order.
  if (role == Qt::TextAlignmentRole && column >= price && column <= available)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant VariantsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= count) return {};
  // The first header is a box drawn as text: ticked for all rows, filled for some and empty for
  // none.
  if (section != select) return t(this)(kHeaderKeys[section]);
  switch (panel_->selection()) {
    case SelectionState::all:
      return QStringLiteral("☑");
    case SelectionState::some:
      return QStringLiteral("▣");
    case SelectionState::none:
      break;
  }
  return QStringLiteral("☐");
}

Qt::ItemFlags VariantsTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  // Without the right to edit, cells stay enabled and readable but take neither text nor ticks.
  if (!panel_->canEdit()) return f;
  if (fieldOf(index.column())) f |= Qt::ItemIsEditable | Qt::ItemIsSelectable;
  if (index.column() == select || index.column() == active) f |= Qt::ItemIsUserCheckable;
  return f;
}

// Stores the change in the panel model and leaves repainting to that model's signals, which
// VariantsPanel connects to reload() and rowChanged(). Text is not checked here.
bool VariantsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || !panel_->canEdit() || index.row() >= int(panel_->rowIds().size())) return false;
  // Copied, because the calls below change the panel model the list belongs to.
  const QString id = panel_->rowIds()[std::size_t(index.row())];
  if (role == Qt::CheckStateRole) {
    // Only a full tick counts as on.
    const bool on = value.toInt() == Qt::Checked;
    if (index.column() == select) panel_->setSelected(id, on);
    if (index.column() == active) panel_->setActive(id, on);
    return true;
  }
  if (role == Qt::EditRole) {
    if (const std::optional<VariantColumn> field = fieldOf(index.column())) {
      panel_->setText(id, *field, value.toString());
      return true;
    }
  }
  return false;
}

// A reset makes the view drop its open editor and current cell, so it is kept for a changed row
// count. With the same count the cells are repainted in place, which is enough even for other
// variants, since data() looks up each id by its position.
void VariantsTableModel::reload() {
  const int now = int(panel_->rowIds().size());
  if (now != rows_) {
    beginResetModel();
    rows_ = now;
    endResetModel();
    return;
  }
  // An empty table has no valid corner cells to report.
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, count - 1));
  // The header's box depends on the selection, which dataChanged does not cover.
  emit headerDataChanged(Qt::Horizontal, select, select);
}

// Repaints one row across its columns; an id that is not listed repaints nothing.
void VariantsTableModel::rowChanged(const QString& id) {
  const auto& ids = panel_->rowIds();
  for (int i = 0; i < int(ids.size()); ++i)
    if (ids[std::size_t(i)] == id) emit dataChanged(index(i, 0), index(i, count - 1));
}

VariantsPanel::VariantsPanel(VariantsPanelModel* model, QWidget* parent)
    : Live<QWidget>(parent), model_(model), rows_(new VariantsTableModel(model, this)) {
  setObjectName(QStringLiteral("variantsPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  addOption_ = headerButton("addOption", UiRole::outlinedButton);
  options_ = new QWidget;
  optionsColumn_ = new QVBoxLayout(options_);
  optionsColumn_->setContentsMargins(0, 0, 0, 0);
  optionsColumn_->setSpacing(10);
  optionsBody_ = plainTextLabel(options_);
  optionsBody_->setWordWrap(true);
  optionsColumn_->addWidget(optionsBody_);
  // The title stays empty here because render() writes it in the current language, as it does for
  // the other card.
  optionsCard_ = new Panel(options_, {.title = QString(), .actions = {addOption_}});
  optionsCard_->setObjectName(QStringLiteral("optionsCard"));
  column->addWidget(optionsCard_);
  connect(addOption_, &QPushButton::clicked, this, [this] { runDetached(askAddOption()); });

  bulk_ = headerButton("variantsBulk", UiRole::outlinedButton);
  discard_ = headerButton("variantsDiscard", UiRole::textButton);
  save_ = new BusyButton({}, [this] { return model_->saveRows(); });
  save_->setObjectName(QStringLiteral("variantsSave"));
  connect(bulk_, &QPushButton::clicked, this, [this] { runDetached(askBulk()); });
  connect(discard_, &QPushButton::clicked, this, [this] { model_->discardRows(); });

  auto* variantsBody = new QWidget;
  auto* variantsColumn = new QVBoxLayout(variantsBody);
  variantsColumn->setContentsMargins(0, 0, 0, 0);
  variantsColumn->setSpacing(6);
  table_ = new QTableView(variantsBody);
  table_->setObjectName(QStringLiteral("variantsTable"));
  table_->setModel(rows_);
  auto* delegate = new CellEditDelegate(table_);
  table_->setItemDelegate(delegate);
  // The SKU is limited by length alone, while the money columns take the money validator and the
  // same symbol that data() puts before the amount.
  delegate->setRule(VariantsTableModel::sku, {kVariantSkuMax, nullptr, QString()});
  const QString symbol = currencySymbol(model_->product().currency) + u' ';
  for (int c : {int(VariantsTableModel::price), int(VariantsTableModel::compareAt), int(VariantsTableModel::cost)})
    delegate->setRule(c, {0, moneyInputValidator(), symbol});
  // Any trigger opens a cell's editor, including a plain move of the current cell, so the table
  // can be filled in without double clicks.
  table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  table_->setWordWrap(true);
  // render() makes the table as tall as its rows, so there is nothing to scroll vertically.
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  // The name column takes the width left over. The widths below are starting values that
  // fitHeaders() adjusts in each render.
  header->setSectionResizeMode(VariantsTableModel::label, QHeaderView::Stretch);
  header->resizeSection(VariantsTableModel::select, 36);
  for (int c : {int(VariantsTableModel::sku), int(VariantsTableModel::price), int(VariantsTableModel::compareAt),
                int(VariantsTableModel::cost)})
    header->resizeSection(c, 104);
  header->resizeSection(VariantsTableModel::available, 80);
  header->resizeSection(VariantsTableModel::active, 72);
  // The header's box: all, some or none of the rows selected.
  connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
    if (section == VariantsTableModel::select && model_->canEdit()) model_->toggleAll();
  });
  variantsColumn->addWidget(table_);
  errors_ = plainTextLabel(variantsBody);
  errors_->hide();
  variantsColumn->addWidget(errors_);
  variantsCard_ = new Panel(variantsBody, {.title = QString(), .actions = {bulk_, discard_, save_}});
  variantsCard_->setObjectName(QStringLiteral("variantsCard"));
  column->addWidget(variantsCard_);

  // A single row's change repaints that row without touching the buttons. On the wider signal the
  // table reloads first, because render() takes the new row count for the table's height.
  connect(model_, &VariantsPanelModel::rowChanged, this, [this](const QString& id) { rows_->rowChanged(id); });
  connect(model_, &VariantsPanelModel::changed, this, [this] {
    rows_->reload();
    render();
  });
  // Records what was drawn, so the render that follows finds no difference and does not build the
  // lines twice.
  rebuildOptions();
  render();
}

void VariantsPanel::rebuildOptions() {
  // Options change only after a re-read: their few lines are made again then.
  while (optionsColumn_->count() > 1) {
    // Item 0 is the explaining text and stays. Each removal moves the next line to index 1. The
    // widgets go by deleteLater() because the rebuild may come from a click on one of their own
    // buttons, while the layout items can go at once.
    QLayoutItem* item = optionsColumn_->takeAt(1);
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const PosStrings strings = t(this);
  const bool canEdit = model_->canEdit();
  QPointer<VariantsPanel> self(this);
  for (const api::ProductOptionDto& option : model_->product().options) {
    auto* line = new QWidget(options_);
    line->setObjectName(QStringLiteral("optionLine"));
    auto* lineColumn = new QVBoxLayout(line);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    lineColumn->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* name = plainTextLabel(line);
    name->setText(option.name);
    setTextStyle(name, &TextTheme::titleSmall);
    head->addWidget(name, 1);
    // Copies for the click handlers, as option refers into the product, which a re-read may
    // replace.
    const QString optionId = option.id;
    const QString optionName = option.name;
    if (canEdit) {
      auto* rename = new QToolButton(line);
      rename->setObjectName(QStringLiteral("renameOption"));
      rename->setText(QStringLiteral("✎"));
      rename->setToolTip(strings("desk.products.renameOption"));
      rename->setAutoRaise(true);
      auto* remove = new QToolButton(line);
      remove->setObjectName(QStringLiteral("removeOption"));
      remove->setText(QStringLiteral("✕"));
      remove->setToolTip(strings("m.a11yRemove"));
      remove->setAutoRaise(true);
      head->addWidget(rename);
      head->addWidget(remove);
      connect(rename, &QToolButton::clicked, this, [self, optionId, optionName] {
        if (!self) return;
        // The lambda captures nothing and gets its values as parameters: a coroutine keeps its
        // parameters in its own frame, while captures would vanish with the temporary lambda at
        // the first wait.
        runDetached([](QPointer<VariantsPanel> panel, QString id, QString initial) -> QCoro::Task<> {
          const std::optional<QString> answer =
              co_await promptText(panel, t(panel)("desk.products.renameOption"), initial);
          // The panel may have gone while the prompt was open. The answer is passed on even when
          // it is empty.
          if (panel) co_await panel->model_->renameOption(id, answer);
        }(self, optionId, optionName));
      });
      connect(remove, &QToolButton::clicked, this, [self, optionId] {
        if (self) runDetached(self->model_->removeOption(optionId));
      });
    }
    lineColumn->addLayout(head);
    auto* chipsHost = new QWidget(line);
    auto* chips = new FlowRow(8, chipsHost);
    for (const api::OptionValueDto& value : option.values) {
      auto* chip = new QToolButton(chipsHost);
      chip->setObjectName(QStringLiteral("valueChip"));
      chip->setText(value.value);
      // Without the right to edit, a chip still shows its value but takes no click.
      chip->setEnabled(canEdit);
      chips->addWidget(chip);
      const QString valueId = value.id;
      const QString valueText = value.value;
      if (canEdit) {
        chip->setToolTip(strings("desk.products.renameValue"));
        connect(chip, &QToolButton::clicked, this, [self, optionId, valueId, valueText] {
          if (!self) return;
          // Takes parameters instead of captures for the same reason as the renaming of an option
          // above.
          runDetached([](QPointer<VariantsPanel> panel, QString o, QString v, QString initial) -> QCoro::Task<> {
            const std::optional<QString> answer =
                co_await promptText(panel, t(panel)("desk.products.renameValue"), initial);
            if (panel) co_await panel->model_->renameValue(o, v, answer);
          }(self, optionId, valueId, valueText));
        });
        auto* drop = new QToolButton(chipsHost);
        drop->setObjectName(QStringLiteral("removeValue"));
        drop->setText(QStringLiteral("✕"));
        drop->setToolTip(strings("m.a11yRemove"));
        drop->setAutoRaise(true);
        chips->addWidget(drop);
        connect(drop, &QToolButton::clicked, this, [self, optionId, valueId] {
          if (self) runDetached(self->model_->removeValue(optionId, valueId));
        });
      }
    }
    if (canEdit) {
      auto* add = new QToolButton(chipsHost);
      add->setObjectName(QStringLiteral("addValue"));
      add->setText(QStringLiteral("+ ") + strings("desk.products.addValue"));
      chips->addWidget(add);
      const QString addTitle = optionName + QStringLiteral(": ") + strings("desk.products.addValue");
      connect(add, &QToolButton::clicked, this, [self, optionId, addTitle] {
        if (!self) return;
        QPointer<VariantsPanelModel> model(self->model_);
        const VariantCreateDialog::Made made = [model, optionId](const QString& value, const QString&) {
          // The dialog may outlive the panel's model; then there is no request to make.
          return model ? model->valueRequest(optionId, value) : std::nullopt;
        };
        const std::function<VariantCreateDialog::Texts(const PosStrings&)> texts = [addTitle](const PosStrings&) {
          // Only the title is given: the caption is hidden when empty, and with one field the
          // other two texts are not used.
          return VariantCreateDialog::Texts{addTitle, QString(), QString(), QString()};
        };
        runDetached(awaitCreate(self->window(), self->model_, "value", false, made, texts));
      });
    }
    lineColumn->addWidget(chipsHost);
    optionsColumn_->addWidget(line);
  }
  // render() compares against these two. The editing right is among them because the buttons exist
  // only with it.
  shownOptions_ = model_->product().options;
  shownEditable_ = canEdit;
}

QCoro::Task<> VariantsPanel::askAddOption() {
  QPointer<VariantsPanelModel> model(model_);
  const VariantCreateDialog::Made made = [model](const QString& name, const QString& values) {
    return model ? model->optionRequest(name, values) : std::nullopt;
  };
  const std::function<VariantCreateDialog::Texts(const PosStrings&)> texts = [](const PosStrings& strings) {
    return VariantCreateDialog::Texts{strings("m.addOption"), strings("m.optionNameLabel"),
                                      strings("m.optionValuesLabel"), strings("desk.products.commaHint")};
  };
  // The panel itself is not used after this wait, so it needs no guard of its own.
  co_await awaitCreate(window(), model_, "option", true, made, texts);
}

QCoro::Task<> VariantsPanel::askBulk() {
  QPointer<VariantsPanel> self(this);
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<BulkVariantValues>>();
  // The count in the title is the selection at the moment of opening.
  auto* dialog = new BulkDialog(window(), int(model_->selected().size()), answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  // Cancelling leaves the result empty. Saving with every field left as it is still stores a set
  // of values, only an empty one, and that does reach bulkSet().
  if (!self || !*result) co_return;
  co_await self->model_->bulkSet(**result);
}

void VariantsPanel::fitHeaders() {
  // A column is at least as wide as its header's text in the shown language and font, so that
  // "Compare-at price" or a Bengali header is never cut; the stretched name column takes the rest.
  QHeaderView* header = table_->horizontalHeader();
  const QFontMetrics metrics(header->font());
  for (const auto& [column, least] :
       {std::pair{int(VariantsTableModel::sku), 104}, std::pair{int(VariantsTableModel::price), 104},
        std::pair{int(VariantsTableModel::compareAt), 104}, std::pair{int(VariantsTableModel::cost), 104},
        std::pair{int(VariantsTableModel::available), 80}, std::pair{int(VariantsTableModel::active), 72}}) {
    const QString text = rows_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The widest of three wins. A header text of 130 px gives 130 + 28 = 158 and beats the least
    // width of 104; one of 40 px in the active column gives 68, so 72 stays unless the style asks
    // for more.
    header->resizeSection(column,
                          std::max({least, metrics.horizontalAdvance(text) + 28, header->sectionSizeHint(column)}));
  }
}

void VariantsPanel::render() {
  const PosStrings strings = t(this);
  const bool canEdit = model_->canEdit();
  // The lines are rebuilt only for changed options or rights, not at every edit in the table.
  if (shownOptions_ != model_->product().options || shownEditable_ != canEdit) rebuildOptions();
  optionsCard_->setTitle(strings("m.optionsTitle"));
  addOption_->setText(buttonLabel(QStringLiteral("+ ") + strings("m.addOption")));
  addOption_->setVisible(canEdit);
  optionsBody_->setText(strings("m.optionsBody"));
  // The explanation stands in for the lines while the product has no options.
  optionsBody_->setVisible(model_->product().options.empty());
  setTextStyle(optionsBody_, &TextTheme::bodySmall);
  setInk(optionsBody_, &AppColors::inkMuted);

  variantsCard_->setVisible(model_->variantsShown());
  fitHeaders();
  variantsCard_->setTitle(strings("m.variantsTitle"));
  const int selected = int(model_->selected().size());
  const int dirty = model_->dirtyCount();
  bulk_->setText(buttonLabel(strings("desk.products.bulkSet", {{QStringLiteral("count"), QString::number(selected)}})));
  bulk_->setVisible(canEdit && selected > 0);
  discard_->setText(buttonLabel(strings("m.discard")));
  discard_->setVisible(canEdit && dirty > 0);
  // One edited row takes the singular text. Zero would take the plural, but the button is hidden
  // then.
  save_->setLabel(strings(dirty == 1 ? "desk.products.saveVariant" : "desk.products.saveVariants",
                          {{QStringLiteral("count"), QString::number(dirty)}}));
  save_->setVisible(canEdit && dirty > 0);
  table_->setColumnHidden(VariantsTableModel::select, !canEdit);
  const int rows = rows_->rowCount();
  // With a header of 30 px and 3 rows this gives 30 + 3 × 44 + 4 = 166 px.
  table_->setFixedHeight(table_->horizontalHeader()->height() + rows * kRowHeight + 4);
}

}  // namespace ivrelt

#include "features/products/ui/moc_variants_panel.cpp"
