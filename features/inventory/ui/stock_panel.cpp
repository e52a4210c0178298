/*
 * Builds the panel once in the constructor, with its texts still empty, and fills it in render(),
 * which rewrites texts, inks and visibility from level_, currency_ and the providers each time it
 * runs. setLevel() is the way in: it stores the level, points the movements watch at another pair
 * through follow() when the pair differs, and renders. The two watches call render() again when
 * access or movements change. The write buttons go through runWrite(), which waits for a dialog
 * and passes the result to setup_.onChange. The panel does not store that result itself, so the
 * new figures show once the owner calls setLevel() with them.
 */
#include "features/inventory/ui/stock_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

#include "app/router/routes.h"
#include "core/async/async.h"
#include "core/state/provider_container.h"
#include "core/state/watch.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/picture_thumb.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "core/ui/tone.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/model/stock_rows.h"
#include "features/inventory/ui/stock_dialogs.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// The number of info rows made up front. render() hides the ones it has no line for, and a line
// from panelInfo() past this number would have no row to show it.
constexpr int kInfoLines = 7;
// Handed to runWrite() as an int, where whatever is not one of the first two opens the transfer
// dialog.
enum PanelWrite { adjustWrite, thresholdWrite, transferWrite };

// One movement: its kind, price and when/who/why on the left, the change and what it left on
// the right.
class MovementRow : public QWidget {
 public:
  explicit MovementRow(QWidget* parent = nullptr) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    title_ = plainTextLabel(this);
    bought_ = plainTextLabel(this);
    meta_ = plainTextLabel(this);
    meta_->setWordWrap(true);
    left->addWidget(title_);
    left->addWidget(bought_);
    left->addWidget(meta_);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    quantity_ = plainTextLabel(this);
    quantity_->setObjectName(QStringLiteral("movementQuantity"));
    quantity_->setAlignment(Qt::AlignRight);
    after_ = plainTextLabel(this);
    after_->setAlignment(Qt::AlignRight);
    right->addWidget(quantity_);
    right->addWidget(after_);
    right->addStretch(1);
    row->addLayout(left, 1);
    row->addLayout(right);
  }

  // Sets each text, the price's visibility and the quantity's ink on each call, so a row that is
  // filled a second time keeps nothing of the line it showed before.
  void show(const MovementLine& line) {
    title_->setText(line.title);
    // A hidden label takes no room in a Qt layout, so a movement without a price closes up instead
    // of leaving a gap.
    bought_->setVisible(line.boughtAt.has_value());
    bought_->setText(line.boughtAt.value_or(QString()));
    meta_->setText(line.meta);
    quantity_->setText(line.quantity);
    after_->setText(line.after);
    setTextStyle(bought_, &TextTheme::bodySmall);
    setInk(bought_, &AppColors::inkMuted);
    setTextStyle(meta_, &TextTheme::bodySmall);
    setInk(meta_, &AppColors::inkMuted);
    setTextStyle(after_, &TextTheme::bodySmall);
    setInk(quantity_, line.negative ? &AppColors::bad : &AppColors::ink);
  }

 private:
  QLabel* title_;
  QLabel* bought_;
  QLabel* meta_;
  QLabel* quantity_;
  QLabel* after_;
};

// The button comes back without text or icon. render() sets those, so they follow the current
// language and theme.
QPushButton* panelButton(QWidget* parent, const char* name, UiRole role) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, role);
  return button;
}

}  // namespace

StockPanel::StockPanel(ProviderContainer& container, ImageLoader* pictures, StockPanelSetup setup, QWidget* parent)
    : Live<QWidget>(parent), container_(container), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("stockPanel"));
  setFixedWidth(420);
  auto* card = new QWidget;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new Panel(card, {}, this));

  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  thumb_ = new PictureThumb(pictures, 56, card);
  title_ = plainTextLabel(card);
  title_->setObjectName(QStringLiteral("stockPanelTitle"));
  title_->setWordWrap(true);
  close_ = panelButton(card, "stockPanelClose", UiRole::textButton);
  // Calling an empty std::function throws, so each callback of the setup is tested first and the
  // owner may leave it unset.
  connect(close_, &QPushButton::clicked, this, [this] {
    if (setup_.onClose) setup_.onClose();
  });
  head->addWidget(thumb_, 0, Qt::AlignTop);
  head->addWidget(title_, 1);
  head->addWidget(close_, 0, Qt::AlignTop);
  column->addLayout(head);
  where_ = plainTextLabel(card);
  column->addWidget(where_);

  auto* figures = new QHBoxLayout;
  // The index ties a label, its value and its object name together: 0 is on hand, 1 reserved and 2
  // available. render() fills them by the same index, so a change of order has to be made in both
  // places.
  for (int i = 0; i < 3; ++i) {
    auto* box = new QVBoxLayout;
    QLabel* label = plainTextLabel(card);
    QLabel* value = plainTextLabel(card);
    value->setObjectName(QStringLiteral("stockPanelFigure%1").arg(i));
    box->addWidget(label);
    box->addWidget(value);
    figures->addLayout(box, 1);
    figureLabels_.push_back(label);
    figures_.push_back(value);
  }
  column->addLayout(figures);
  for (int i = 0; i < kInfoLines; ++i) {
    auto* row = new InfoRow({}, {}, false, card);
    info_.push_back(row);
    column->addWidget(row);
  }

  auto* buttons = new FlowRow(10);
  adjust_ = panelButton(card, "stockPanelAdjust", UiRole::filledButton);
  threshold_ = panelButton(card, "stockPanelThreshold", UiRole::outlinedButton);
  transfer_ = panelButton(card, "stockPanelTransfer", UiRole::outlinedButton);
  open_ = panelButton(card, "stockPanelOpen", UiRole::textButton);
  for (QPushButton* b : {adjust_, threshold_, transfer_, open_}) buttons->addWidget(b);
  column->addLayout(buttons);
  // A slot cannot wait for a coroutine, so the task is handed to runDetached() and the click
  // returns. The dialog's outcome comes back inside runWrite().
  connect(adjust_, &QPushButton::clicked, this, [this] { runDetached(runWrite(adjustWrite)); });
  connect(threshold_, &QPushButton::clicked, this, [this] { runDetached(runWrite(thresholdWrite)); });
  connect(transfer_, &QPushButton::clicked, this, [this] { runDetached(runWrite(transferWrite)); });
  // Reads level_ at the time of the click, so the button opens the product now shown. Before the
  // first setLevel() there is none and the click does nothing.
  connect(open_, &QPushButton::clicked, this, [this] {
    if (level_ && setup_.open) setup_.open(Routes::product(level_->productId));
  });

  auto* movementsHead = new QHBoxLayout;
  movementsTitle_ = plainTextLabel(card);
  refresh_ = panelButton(card, "stockPanelMovementsRefresh", UiRole::textButton);
  // Invalidates the pair on display when clicked, not one fixed at construction. The movements
  // watch follows that same pair, so the reloaded list reaches render().
  connect(refresh_, &QPushButton::clicked, this, [this] {
    if (level_) container_.invalidate(movementsProvider(pairOf(*level_)));
  });
  movementsHead->addWidget(movementsTitle_, 1);
  movementsHead->addWidget(refresh_);
  column->addLayout(movementsHead);
  auto* list = new QWidget;
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  // The empty text and the rows sit together in the widget given to PageStates. PageStates is told
  // whether to show loading, failure or content, and render() decides within the content whether
  // the empty text is visible.
  noMovements_ = plainTextLabel(list);
  noMovements_->setObjectName(QStringLiteral("stockPanelNoMovements"));
  movements_ = new RowList(list);
  movements_->setObjectName(QStringLiteral("stockPanelMovements"));
  listColumn->addWidget(noMovements_);
  listColumn->addWidget(movements_);
  states_ = new PageStates(list, {.onRetry = [this] {
                             if (level_) container_.invalidate(movementsProvider(pairOf(*level_)));
                           }});
  column->addWidget(states_);

  accessWatch_ = new Watch(this, container_);
  movementsWatch_ = new Watch(this, container_);
  // Access decides whether the three write buttons show, so a change of it must render again. This
  // watch is set once, while movementsWatch_ gets its provider in follow().
  accessWatch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
}

void StockPanel::setLevel(const api::StockLevelDto& level, const QString& currency) {
  // Compared before level_ is overwritten, since afterwards both sides would be the same level.
  // New figures for the same pair, as after an adjustment, keep the running watch, and only
  // another pair calls follow().
  const bool samePair = level_ && pairOf(*level_) == pairOf(level);
  level_ = level;
  currency_ = currency;
  if (!samePair) follow();
  render();
}

// Clears the old watch before adding the new one. Without that, each pair shown earlier would go
// on calling render() when its movements change.
void StockPanel::follow() {
  movementsWatch_->clear();
  if (!level_) return;
  movementsWatch_->on(
      movementsProvider(pairOf(*level_)), [this](const auto&) { render(); }, false);
}

QCoro::Task<> StockPanel::runWrite(int which) {
  if (!level_) co_return;
  // The panel can be destroyed while the dialog is open. The QPointer then turns null, which a
  // plain this would not reveal after the wait.
  QPointer<StockPanel> self(this);
  // A copy, because setLevel() may replace level_ during the wait. The dialog keeps working on the
  // level it was opened for.
  const api::StockLevelDto level = *level_;
  std::optional<api::StockLevelDto> changed;
  if (which == adjustWrite) {
    changed = co_await showAdjustDialog(self.data(), container_, level);
  } else if (which == thresholdWrite) {
    changed = co_await showThresholdDialog(self.data(), container_, level);
  } else {
    changed = co_await showTransferDialog(self.data(), container_, level);
  }
  // self is tested before setup_ is touched, since setup_ belongs to the panel. An empty result
  // means the dialog gave no new figures, so the owner is not called.
  if (!self || !changed) co_return;
  if (setup_.onChange) setup_.onChange(*changed);
}

// Safe to call at any time: without a level it leaves the panel as it is, which also covers an
// access change that arrives before the first setLevel().
void StockPanel::render() {
  if (!level_) return;
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  const api::StockLevelDto& level = *level_;
  thumb_->setUrl(level.imageUrl);
  title_->setText(stockRowTitle(level));
  setTextStyle(title_, &TextTheme::titleMedium);
  close_->setIcon(glyphIcon(Glyph::close, colors.inkMuted));
  setPlainTip(close_, s("desk.close"));
  where_->setText(level.sku + QStringLiteral(" · ") + level.locationName);
  setTextStyle(where_, &TextTheme::bodySmall);
  setInk(where_, &AppColors::inkMuted);

  const std::array<const char*, 3> labels{"m.onHand", "m.reserved", "m.available"};
  const std::array<qint64, 3> values{level.quantity.toInt64(), level.reserved.toInt64(), level.available.toInt64()};
  for (std::size_t i = 0; i < 3; ++i) {
    figureLabels_[i]->setText(s(labels[i]));
    setTextStyle(figureLabels_[i], &TextTheme::labelMedium);
    setInk(figureLabels_[i], &AppColors::inkMuted);
    figures_[i]->setText(QString::number(values[i]));
    setTextStyle(figures_[i], &TextTheme::headlineSmall);
  }
  // Reserved stock stands out only when there is some: 0 is drawn in the normal ink, 2 in the info
  // ink.
  setInk(figures_[1], level.reserved.toInt64() > 0 ? &AppColors::info : &AppColors::ink);
  // Only the bad and warn tones change the colour of the available figure, and any other tone
  // falls back to the normal ink.
  const Tone tone = availableTone(level);
  setInk(figures_[2], tone == Tone::bad ? &AppColors::bad : tone == Tone::warn ? &AppColors::warn : &AppColors::ink);

  const std::vector<InfoLine> lines = panelInfo(s, level);
  // With five lines, rows 0 to 4 are shown and rows 5 and 6 hidden. The continue keeps a hidden
  // row from reading past the end of lines.
  for (std::size_t i = 0; i < info_.size(); ++i) {
    info_[i]->setVisible(i < lines.size());
    if (i >= lines.size()) continue;
    info_[i]->setLabel(lines[i].label);
    info_[i]->setValue(lines[i].value);
  }

  // Hides the three writes from a member who may not adjust stock. open_ is left out, as looking
  // at the product changes nothing.
  const bool may = mayAdjustStock(container_);
  adjust_->setVisible(may);
  threshold_->setVisible(may);
  transfer_->setVisible(may);
  adjust_->setText(buttonLabel(s("m.adjustStock")));
  threshold_->setText(buttonLabel(s("m.lowStockAlert")));
  transfer_->setText(buttonLabel(s("m.transferStock")));
  open_->setText(buttonLabel(s("desk.inventory.openProduct")));

  movementsTitle_->setText(s("m.movementsTitle"));
  setTextStyle(movementsTitle_, &TextTheme::titleSmall);
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted, 18));
  setPlainTip(refresh_, s("desk.refresh"));
  noMovements_->setText(s("m.noMovements"));
  setTextStyle(noMovements_, &TextTheme::bodySmall);
  setInk(noMovements_, &AppColors::inkMuted);

  const AsyncValue<std::vector<api::MovementDto>>& moves = container_.read(movementsProvider(pairOf(level)));
  const std::vector<api::MovementDto>* held = moves.valueOrPrevious();
  // The error is tested first, so a failed load shows as failed even when an earlier list is still
  // held. Loading appears only while there is no list at all, so a held list stays on screen.
  if (moves.hasError()) {
    states_->setState(PageState::failed, moves.error());
  } else if (held == nullptr) {
    states_->setState(PageState::loading);
  } else {
    states_->setState(PageState::content);
  }
  const std::vector<api::MovementDto> none;
  // Both branches are const lvalues, so this binds to the held list without copying it, and none
  // has to live as long as shown. After an error the rows are emptied.
  const std::vector<api::MovementDto>& shown = held && !moves.hasError() ? *held : none;
  // Needs a held list, so the panel does not say there are no movements while the first load is
  // still running.
  noMovements_->setVisible(held != nullptr && shown.empty());
  QStringList keys;
  // Keys are pushed in the order of shown and stop at kMovementsLimit. Key i therefore belongs to
  // shown[i], which the fill function below relies on.
  for (std::size_t i = 0; i < shown.size() && i < std::size_t(kMovementsLimit); ++i) keys.push_back(shown[i].id);
  movements_->sync<MovementRow>(
      keys, [](const QString&) { return new MovementRow; },
      [&](MovementRow* row, qsizetype i) { row->show(movementLine(s, shown[std::size_t(i)], currency_)); });
}

}  // namespace ivrelt::inventory

#include "moc_stock_panel.cpp"
