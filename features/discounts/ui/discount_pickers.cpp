/*
 * Lets the user tick the products or categories of a discount: products in a modal search dialog,
 * categories in a frame that sits in a form. Both fill a PickRowsModel drawn by one shared
 * delegate, and ticks travel in a loop: a click reaches the row model's setData, which just
 * reports the id, the holder of the selection decides, and fresh rows come back through setRows.
 * Each render picks the loading, failed, empty or list state again. The category frame stays
 * without a list until follow is called, while pickDiscountProducts wraps the dialog in a
 * coroutine that ends with a selection or none.
 */
#include "features/discounts/ui/discount_pickers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>

#include "core/api/api_problem.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/plain_text.h"
#include "core/ui/problem_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/discounts/model/discount_form.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Pixels per level of depth, so a row at depth 2 starts 40 px in. Painting and click handling both
// apply it and have to agree.
constexpr int kPickIndent = 20;
// An upper bound, not a fixed height: rows are at least 30 px high, so about seven show before the
// list scrolls.
constexpr int kCategoryListHeight = 220;

// A tick row shifted right by its depth, with its muted line under the name.
class PickRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The base class draws the tick box and the name, and the second line is drawn by hand below
  // them. In a 44 px row half is 22: the name gets the top 26 px and the muted line the 20 px that
  // start at 22.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.adjust(index.data(PickRowsModel::pickDepthRole).toInt() * kPickIndent, 0, 0, 0);
    const QString sub = index.data(PickRowsModel::pickSubRole).toString();
    if (sub.isEmpty()) {
      QStyledItemDelegate::paint(painter, shifted, index);
      return;
    }
    const int half = shifted.rect.height() / 2;
    QStyleOptionViewItem top(shifted);
    top.rect.setHeight(half + 4);
    QStyledItemDelegate::paint(painter, top, index);
    // Under the name, where the style puts the name's text beside the tick box.
    QStyleOptionViewItem probe(top);
    // The base paint fills its own copy of the option, so top still knows nothing of the tick box.
    // The probe has to be filled here for the style to leave room for the box when it places the
    // text.
    initStyleOption(&probe, index);
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    const int textLeft = style->subElementRect(QStyle::SE_ItemViewItemText, &probe, option.widget).left();
    // The view uses the same painter for the rows that follow; without the save and restore the
    // small font and muted pen would carry over to them.
    painter->save();
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter->setFont(small);
    painter->setPen(themeColorsOrLight().inkMuted);
    painter->drawText(QRect(textLeft, shifted.rect.top() + half, shifted.rect.right() - textLeft, half - 2),
                      Qt::AlignLeft | Qt::AlignVCenter, sub);
    painter->restore();
  }

  // Sets a floor, not a fixed height: 30 px for a name alone, 44 px with a second line, and more
  // when the style asks for it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const bool twoLines = !index.data(PickRowsModel::pickSubRole).toString().isEmpty();
    size.setHeight(std::max(size.height(), twoLines ? 44 : 30));
    return size;
  }

  // The base class looks for the tick box inside the rectangle it is given, so it needs the same
  // shift as paint. Without it a row at depth 2 would react 40 px to the left of its drawn box. A
  // hit ends in the model's setData.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.adjust(index.data(PickRowsModel::pickDepthRole).toInt() * kPickIndent, 0, 0, 0);
    return QStyledItemDelegate::editorEvent(event, model, shifted, index);
  }
};

// Rows can be neither selected nor edited as text. Ticks still work, because the view offers mouse
// events to the delegate before it looks at the edit triggers. The list is the delegate's parent
// because setItemDelegate takes no ownership.
QListView* pickList(QWidget* parent, PickRowsModel* model, const QString& name) {
  auto* list = new QListView(parent);
  list->setObjectName(name);
  list->setModel(model);
  list->setItemDelegate(new PickRowDelegate(list));
  // Rows with and without a second line differ in height, so the view has to measure each one.
  list->setUniformItemSizes(false);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}

QLabel* pickerLabel(QWidget* parent, const QString& name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

}  // namespace

PickRowsModel::PickRowsModel(QObject* parent) : QAbstractListModel(parent) {}

void PickRowsModel::setRows(std::vector<Row> rows) {
  // The same ids in the same order: only the ticks and the states change, and the view keeps
  // its scroll position.
  const bool sameIds =
      rows.size() == rows_.size() &&
      std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row& a, const Row& b) { return a.id == b.id; });
  if (sameIds) {
    // This also catches two empty lists, so the range below is never built from row 0 to row -1.
    if (rows == rows_) return;
    rows_ = std::move(rows);
    // No roles are named, so views refresh the rows completely. With three rows the range runs
    // from 0 to 2.
    emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
    return;
  }
  // Other ids, another order or another count: a reset makes views drop the indexes they hold,
  // which could now point at a different item.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// A linear search that gives the first match, or -1 for an id that is not listed.
int PickRowsModel::rowOf(const QString& id) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int PickRowsModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a row never has children, and depth is mere data that the delegate turns
  // into an indent.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PickRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return row.name;
    case Qt::ToolTipRole:
      return plainTip(row.name);
    case Qt::CheckStateRole:
      // Stored as a plain number, which the delegate and setData read back with toInt.
      return static_cast<int>(row.checked ? Qt::Checked : Qt::Unchecked);
    case pickIdRole:
      return row.id;
    case pickSubRole:
      return row.sub;
    case pickDepthRole:
      return row.depth;
    default:
      return {};
  }
}

Qt::ItemFlags PickRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  // Selection is left out on purpose of the tick being the only state. A row that is not enabled
  // still shows its box, but the delegate ignores clicks on it.
  Qt::ItemFlags out = Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
  if (row.enabled) out |= Qt::ItemIsEnabled;
  return out;
}

// Treats a tick as a request. A disabled row, another role or a state the row already has is
// refused with false, so toggled goes out for a real flip only.
bool PickRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) return false;
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  if (!row.enabled) return false;
  const bool wanted = value.toInt() == Qt::Checked;
  if (wanted == row.checked) return false;
  // The owner decides and hands the rows back; the model changes nothing by itself.
  emit toggled(row.id);
  return true;
}

ProductPickerDialog::ProductPickerDialog(QWidget* parent, std::shared_ptr<api::AppClient> client,
                                         std::shared_ptr<Scheduler> scheduler, ProductSelection initial)
    : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("productPickerDialog"));
  setModal(true);
  setFixedSize(520, 460);
  // The callback draws on widgets that are created further down, so nothing that could trigger it
  // may run before they all exist. That is why the search starts at the very end.
  model_ = std::make_unique<ProductPickerModel>(std::move(client), std::move(scheduler), std::move(initial),
                                                [this] { render(); });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(10);
  title_ = pickerLabel(this, QStringLiteral("productPickerTitle"));
  setTextStyle(title_, &TextTheme::titleMedium);
  column->addWidget(title_);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("productPickerSearch"));
  search_->setClearButtonEnabled(true);
  column->addWidget(search_);
  states_ = new QStackedWidget(this);
  states_->setObjectName(QStringLiteral("productPickerStates"));
  spinner_ = new QWidget(states_);
  auto* spin = new QVBoxLayout(spinner_);
  spin->addWidget(new Spinner(spinner_, 24), 0, Qt::AlignCenter);
  states_->addWidget(spinner_);
  // The retry runs the same search as the first opening. No error is given yet; render sets one
  // before it shows this page.
  error_ = new ErrorState(
      nullptr, [this] { runDetached(model_->search()); }, states_);
  states_->addWidget(error_);
  none_ = pickerLabel(states_, QStringLiteral("productPickerNone"));
  none_->setAlignment(Qt::AlignCenter);
  states_->addWidget(none_);
  rows_ = new PickRowsModel(this);
  list_ = pickList(states_, rows_, QStringLiteral("productPickerList"));
  states_->addWidget(list_);
  column->addWidget(states_, 1);
  count_ = pickerLabel(this, QStringLiteral("productPickerCount"));
  setTextStyle(count_, &TextTheme::bodySmall);
  setInk(count_, &AppColors::inkMuted);
  column->addWidget(count_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("productPickerCancel"));
  setUiRole(cancel_, UiRole::textButton);
  done_ = new QPushButton(this);
  done_->setObjectName(QStringLiteral("productPickerDone"));
  setUiRole(done_, UiRole::filledButton);
  buttons->addWidget(cancel_);
  buttons->addWidget(done_);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(done_, &QPushButton::clicked, this, &QDialog::accept);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->typed(text); });
  connect(rows_, &PickRowsModel::toggled, this, [this](const QString& id) { model_->toggle(id); });
  // The constructor leaves labels and buttons without text, so this fills them and chooses the
  // first page before the search begins.
  render();
  search_->setFocus(Qt::OtherFocusReason);
  runDetached(model_->search());
}

// The model's callback captures this dialog, so the model is cancelled while the dialog's members
// are still there.
ProductPickerDialog::~ProductPickerDialog() { model_->cancel(); }

// Redraws the dialog from the model. A problem wins over results, and results win over the
// spinner. Texts and the count are set before the early returns, so they are current on whichever
// page is shown.
void ProductPickerDialog::render() {
  const PosStrings s = t(this);
  setWindowTitle(s("desk.discounts.chooseProducts"));
  title_->setText(s("desk.discounts.chooseProducts"));
  search_->setPlaceholderText(s("m.searchProducts"));
  none_->setText(s("m.noMatches"));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  done_->setText(buttonLabel(s("desk.discounts.done")));
  count_->setText(s("desk.discounts.chosenCount", {{QStringLiteral("count"), qlonglong(model_->picked().size())},
                                                   {QStringLiteral("max"), kDiscountPickLimit}}));
  if (model_->problem()) {
    // The error page takes an exception pointer, so the stored problem is wrapped in one without
    // being thrown.
    error_->setError(std::make_exception_ptr(*model_->problem()));
    states_->setCurrentWidget(error_);
    return;
  }
  if (!model_->results()) {
    states_->setCurrentWidget(spinner_);
    return;
  }
  std::vector<PickRowsModel::Row> rows;
  for (const ProductPick& p : *model_->results()) {
    // A product that is not active carries its status as the second line, which also makes its row
    // taller.
    rows.push_back({.id = p.id,
                    .name = p.name,
                    .sub = p.status == u"ACTIVE" ? QString() : p.status,
                    .checked = model_->isPicked(p.id),
                    .enabled = model_->enabled(p.id)});
  }
  rows_->setRows(std::move(rows));
  // The cast gives both branches a common type; a label pointer and a list pointer have none that
  // the conditional could find.
  states_->setCurrentWidget(rows_->rowCount() == 0 ? static_cast<QWidget*>(none_) : list_);
}

// Completes with none on cancel or without a parent widget. Done with nothing ticked still gives a
// selection, so a caller can tell clearing the products from cancelling.
QCoro::Task<std::optional<ProductSelection>> pickDiscountProducts(QWidget* over, ProviderContainer& container,
                                                                  ProductSelection initial) {
  if (over == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new ProductPickerDialog(over, container.read(apiProvider), container.read(screenSchedulerProvider),
                                         std::move(initial));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The answer object lives in this coroutine and goes away with it. The guarded pointer then
  // turns null, so a signal the dialog sends later finds nobody to notify.
  QPointer<DialogAnswer> carrier(answer.get());
  auto picked = std::make_shared<std::optional<ProductSelection>>();
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, picked, carrier](int result) {
    // The selection is copied before the signal goes out, because that signal can resume the
    // coroutine, which reads it. The dialog deletes itself after closing, so it could not be asked
    // later.
    if (result == QDialog::Accepted) *picked = dialog->selection();
    if (carrier) emit carrier->answered(result == QDialog::Accepted);
  });
  // A picker taken down with its window answers nothing rather than never.
  QObject::connect(dialog, &QObject::destroyed, answer.get(), [carrier] {
    if (carrier) emit carrier->answered(false);
  });
  // Returns at once instead of blocking; the user's answer comes from a later event, when the
  // await below is already listening.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<ProductSelection>(*picked);
}

CategoryPicker::CategoryPicker(ProviderContainer& container, std::function<void(const QStringList&)> onChanged,
                               QWidget* parent)
    : Live<QFrame>(parent), container_(container), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("categoryPicker"));
  setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  label_ = pickerLabel(this, QStringLiteral("categoryPickerLabel"));
  column->addWidget(label_);
  errorLine_ = pickerLabel(this, QStringLiteral("categoryPickerError"));
  setTextStyle(errorLine_, &TextTheme::bodySmall);
  setInk(errorLine_, &AppColors::bad);
  errorLine_->hide();
  column->addWidget(errorLine_);
  loading_ = new QProgressBar(this);
  loading_->setObjectName(QStringLiteral("categoryPickerLoading"));
  // An empty range makes the bar show endless motion, as no percentage is known.
  loading_->setRange(0, 0);
  loading_->setTextVisible(false);
  loading_->setFixedHeight(3);
  column->addWidget(loading_);
  problem_ = pickerLabel(this, QStringLiteral("categoryPickerProblem"));
  setInk(problem_, &AppColors::bad);
  column->addWidget(problem_);
  retry_ = new QPushButton(this);
  retry_->setObjectName(QStringLiteral("categoryPickerRetry"));
  setUiRole(retry_, UiRole::textButton);
  // Invalidating the provider asks for the tree anew; the outcome reaches this frame through the
  // watch set up in follow.
  connect(retry_, &QPushButton::clicked, this, [this] { container_.invalidate(categoriesProvider); });
  column->addWidget(retry_, 0, Qt::AlignLeft);
  panel_ = new QWidget(this);
  auto* inner = new QVBoxLayout(panel_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(6);
  filter_ = new QLineEdit(panel_);
  filter_->setObjectName(QStringLiteral("categoryPickerFilter"));
  filter_->setClearButtonEnabled(true);
  inner->addWidget(filter_);
  rows_ = new PickRowsModel(this);
  list_ = pickList(panel_, rows_, QStringLiteral("categoryPickerList"));
  list_->setMaximumHeight(kCategoryListHeight);
  // Category rows have no second line and so share one height, which lets the view skip measuring
  // each of them.
  list_->setUniformItemSizes(true);
  inner->addWidget(list_);
  none_ = pickerLabel(panel_, QStringLiteral("categoryPickerNone"));
  setInk(none_, &AppColors::inkMuted);
  inner->addWidget(none_);
  column->addWidget(panel_);
  count_ = pickerLabel(this, QStringLiteral("categoryPickerCount"));
  setTextStyle(count_, &TextTheme::bodySmall);
  setInk(count_, &AppColors::inkMuted);
  column->addWidget(count_);
  connect(filter_, &QLineEdit::textChanged, this, [this] { refilter(); });
  connect(rows_, &PickRowsModel::toggled, this, [this](const QString& id) {
    // Works on a copy and leaves selected_ alone: with a and b chosen, a click on a proposes b,
    // and a click on c proposes a, b, c. The tick changes once the owner passes the new list to
    // setSelected. Starting from the whole selection keeps choices that the filter hides.
    QStringList next = selected_;
    if (next.contains(id))
      next.removeAll(id);
    else
      next.append(id);
    if (onChanged_) onChanged_(next);
  });
  render();
}

// Starts reading the categories; until then the provider is not touched and the frame shows its
// label and count. Further calls do nothing. The render at the end shows whatever state the
// provider already holds.
void CategoryPicker::follow() {
  if (watch_ != nullptr) return;
  watch_ = new Watch(this, container_);
  watch_->on(
      categoriesProvider, [this](const auto&) { render(); }, false);
  render();
}

// The comparison minds order, so the same ids in another order count as a change. Before follow
// the ids are just kept, and the first list built later shows them ticked.
void CategoryPicker::setSelected(const QStringList& ids) {
  if (ids == selected_) return;
  selected_ = ids;
  refilter();
  render();
}

void CategoryPicker::setError(const std::optional<QString>& text) {
  errorLine_->setText(text.value_or(QString()));
  errorLine_->setVisible(text.has_value());
}

// Rebuilds the rows from the tree, the filter text and the selection. With no tree loaded the list
// is emptied. The filter decides which rows are listed, not what is chosen.
void CategoryPicker::refilter() {
  if (watch_ == nullptr) return;
  const AsyncValue<std::vector<api::CategoryTreeDto>>& tree = container_.read(categoriesProvider);
  const std::vector<api::CategoryTreeDto>* value = tree.valueOrPrevious();
  std::vector<PickRowsModel::Row> rows;
  if (value != nullptr) {
    const std::vector<FlatCategory> flat = categoryPickRows(*value, filter_->text());
    rows.reserve(flat.size());
    for (const FlatCategory& entry : flat) {
      rows.push_back({.id = entry.category->id,
                      .name = entry.category->name,
                      .depth = entry.depth,
                      .checked = selected_.contains(entry.category->id)});
    }
  }
  rows_->setRows(std::move(rows));
}

void CategoryPicker::render() {
  const PosStrings s = t(this);
  label_->setText(s("desk.discounts.categoriesLabel"));
  filter_->setPlaceholderText(s("desk.search"));
  none_->setText(s("desk.discounts.noCategories"));
  retry_->setText(buttonLabel(s("desk.gate.retry")));
  count_->setText(s("desk.discounts.chosenCount", {{QStringLiteral("count"), qlonglong(selected_.size())},
                                                   {QStringLiteral("max"), kDiscountPickLimit}}));
  if (watch_ == nullptr) {
    loading_->hide();
    problem_->hide();
    retry_->hide();
    panel_->hide();
    return;
  }
  const AsyncValue<std::vector<api::CategoryTreeDto>>& tree = container_.read(categoriesProvider);
  const std::vector<api::CategoryTreeDto>* value = tree.valueOrPrevious();
  // An error counts only when there is no tree to show. If a reload fails after an earlier
  // success, the previous tree stays usable.
  const bool failed = value == nullptr && tree.hasError();
  loading_->setVisible(value == nullptr && !failed);
  problem_->setVisible(failed);
  retry_->setVisible(failed);
  if (failed) problem_->setText(describeProblem(s, tree.error()));
  panel_->setVisible(value != nullptr);
  if (value == nullptr) return;
  // Judged on the whole tree, not on the filtered rows, so a filter text that matches nothing does
  // not hide the field needed to change it.
  const bool empty = value->empty();
  filter_->setVisible(!empty);
  list_->setVisible(!empty);
  none_->setVisible(empty);
  refilter();
}

}  // namespace ivrelt

#include "moc_discount_pickers.cpp"
