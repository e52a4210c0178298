/*
 * Shows the item part of an order: a product search with its results, the chosen lines with their
 * quantities, and the sums below them. Typed text passes through a pause to the PhoneOrderModel,
 * and the panel then watches the search provider for the text the model holds. Presses on rows go
 * to the model as well, and rows do not change their own data. refresh rebuilds the view from the
 * model and the provider, reusing row widgets where it can, so it can be run again at any time
 * after construction. Pictures arrive later through a shared ImageLoader, and each thumbnail
 * repaints itself when its own one comes.
 */
#include "features/orders/ui/order_items_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/list/debounce.h"
#include "core/money/money.h"
#include "core/state/provider_container.h"
#include "core/state/watch.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/plain_text.h"
#include "core/ui/problem_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/orders/model/order_items.h"
#include "features/orders/model/phone_order.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kThumb = 36;
// Three times the 36 pixels shown, so the picture has enough detail for screens with a scale of up
// to 3.
constexpr int kThumbDecodeWidth = 108;
constexpr int kResultsMaxHeight = 320;

// Drawn at 18 pixels with a fixed pixel ratio of 2, so the icon does not depend on the screen the
// widget is on. The colour is painted in, which is why setLine makes the icons again.
QIcon strokeIcon(const char* path, const QColor& color) {
  return QIcon(paintedPixmap(18, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, path, box, color); }));
}

constexpr const char* kMinusPath = "M 6 12 L 18 12";
constexpr const char* kPlusPath = "M 12 6 L 12 18 M 6 12 L 18 12";
constexpr const char* kRemovePath = "M 7 7 L 17 17 M 17 7 L 7 17";

QToolButton* stepButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setFixedSize(28, 28);
  return button;
}

// A long title wraps and is cut after two lines. The height is worked out from the label's font,
// so the text style has to be set first: with a line spacing of 18 the limit is 18 * 2 + 2 = 38
// pixels.
QLabel* titleLabel(QWidget* parent) {
  auto* label = plainTextLabel(parent);
  label->setWordWrap(true);
  setTextStyle(label, &TextTheme::bodyMedium);
  label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
  return label;
}

QLabel* smallLabel(QWidget* parent) {
  auto* label = plainTextLabel(parent);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

// One search result: a press adds it, unless nothing of it is left to sell.
class PickResultRow : public QFrame {
 public:
  // The row knows nothing of the model; it passes its pick to the callback it was given.
  PickResultRow(ImageLoader* pictures, std::function<void(const api::AppVariantPickDto&)> onPick, QWidget* parent)
      : QFrame(parent), onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("pickResult"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    thumb_ = new PickThumb(pictures, this);
    row->addWidget(thumb_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    title_ = titleLabel(this);
    sub_ = smallLabel(this);
    texts->addWidget(title_);
    texts->addWidget(sub_);
    row->addLayout(texts, 1);
    price_ = plainTextLabel(this);
    setTextStyle(price_, &TextTheme::labelLarge);
    row->addWidget(price_);
  }
  // Fills the row, which may have shown something else before. The pick is copied because a later
  // press hands it on, when the list it came from may be gone.
  void setPick(const PosStrings& strings, const api::AppVariantPickDto& pick) {
    pick_ = pick;
    thumb_->setUrl(pick.thumbUrl);
    title_->setText(pickTitle(pick));
    sub_->setText(pickResultSubtitle(strings, pick));
    price_->setText(pickPrice(pick));
    // A pick that cannot be sold stays in the list but is disabled, and its subtitle turns to the
    // warning ink, so the user sees why a press does nothing.
    setEnabled(pickSellable(pick));
    setInk(sub_, pickSellable(pick) ? &AppColors::inkMuted : &AppColors::bad);
  }

 protected:
  // Acts on release and only while the pointer is still inside, so pressing and then sliding off
  // the row cancels the choice, as with a button.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->pos())) onPick_(pick_);
  }

 private:
  std::function<void(const api::AppVariantPickDto&)> onPick_;
  api::AppVariantPickDto pick_;
  PickThumb* thumb_;
  QLabel* title_;
  QLabel* sub_;
  QLabel* price_;
};

// One line: the variant, its quantity between minus and plus, its total and a remove button.
class OrderLineRow : public QFrame {
 public:
  OrderLineRow(ImageLoader* pictures, PhoneOrderModel* model, QWidget* parent) : QFrame(parent), model_(model) {
    setObjectName(QStringLiteral("orderLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    thumb_ = new PickThumb(pictures, this);
    row->addWidget(thumb_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    title_ = titleLabel(this);
    sub_ = smallLabel(this);
    texts->addWidget(title_);
    texts->addWidget(sub_);
    row->addLayout(texts, 1);
    less_ = stepButton("lineLess", this);
    quantity_ = plainTextLabel(this);
    quantity_->setObjectName(QStringLiteral("lineQuantity"));
    quantity_->setMinimumWidth(28);
    quantity_->setAlignment(Qt::AlignCenter);
    more_ = stepButton("lineMore", this);
    total_ = plainTextLabel(this);
    total_->setObjectName(QStringLiteral("lineTotal"));
    total_->setMinimumWidth(90);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextStyle(total_, &TextTheme::labelLarge);
    remove_ = stepButton("lineRemove", this);
    row->addWidget(less_);
    row->addWidget(quantity_);
    row->addWidget(more_);
    row->addWidget(total_);
    row->addWidget(remove_);
    // The buttons send the model a wanted quantity, not a step. Minus at quantity 1 asks for 0,
    // the same request the remove button makes. The number on screen changes only when setLine is
    // called with the new line.
    connect(less_, &QToolButton::clicked, this, [this] { model_->setQuantity(line_.pick, line_.quantity - 1); });
    connect(more_, &QToolButton::clicked, this, [this] { model_->setQuantity(line_.pick, line_.quantity + 1); });
    connect(remove_, &QToolButton::clicked, this, [this] { model_->setQuantity(line_.pick, 0); });
  }
  // Keeps a copy of the line, which the three buttons use to work out their requests, so it must
  // be called before a press can mean anything.
  void setLine(const PosStrings& strings, const OrderLine& line) {
    line_ = line;
    const AppColors& colors = themeColorsOrLight();
    thumb_->setUrl(line.pick.thumbUrl);
    title_->setText(pickTitle(line.pick));
    sub_->setText(pickLineSubtitle(line.pick));
    quantity_->setText(QString::number(line.quantity));
    total_->setText(formatMoney(lineTotal(line), line.pick.currency));
    less_->setIcon(strokeIcon(kMinusPath, colors.inkSoft));
    more_->setIcon(strokeIcon(kPlusPath, colors.inkSoft));
    remove_->setIcon(strokeIcon(kRemovePath, colors.inkMuted));
    setPlainTip(less_, strings("m.a11yLess"));
    setPlainTip(more_, strings("m.a11yMore"));
    setPlainTip(remove_, strings("m.a11yRemove"));
    // No limit means plus stays enabled. With a limit of 5, quantity 4 still allows plus and 5
    // disables it; a quantity already above the limit disables it too, while minus keeps working.
    const std::optional<qint64> limit = availableUnits(line.pick);
    more_->setEnabled(!limit || line.quantity < *limit);
  }

 private:
  PhoneOrderModel* model_;
  OrderLine line_;
  PickThumb* thumb_;
  QLabel* title_;
  QLabel* sub_;
  QToolButton* less_;
  QLabel* quantity_;
  QToolButton* more_;
  QLabel* total_;
  QToolButton* remove_;
};

}  // namespace

// The loader may be null, in which case only the placeholder is drawn. It is shared by many
// thumbnails, so each arrival is compared with this one's own address before repainting.
PickThumb::PickThumb(ImageLoader* loader, QWidget* parent) : QWidget(parent), loader_(loader) {
  setFixedSize(kThumb, kThumb);
  if (loader_) {
    connect(loader_, &ImageLoader::arrived, this, [this](const QString& url) {
      if (url_ && *url_ == url) update();
    });
  }
}

void PickThumb::setUrl(const std::optional<QString>& url) {
  // An unchanged address causes no repaint, which matters because rows are filled again on each
  // refresh.
  if (url == url_) return;
  url_ = url;
  update();
}

// Asks the loader for the picture while painting, so only thumbnails that are really drawn request
// one. If there is nothing to paint yet, the placeholder is drawn and the arrived signal brings a
// second paint.
void PickThumb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF square(0, 0, kThumb, kThumb);
  if (url_ && !url_->isEmpty() && loader_) {
    const QImage image = loader_->image(*url_, kThumbDecodeWidth);
    if (paintCoverPicture(painter, image, square, 6)) return;
  }
  paintPicturePlaceholder(painter, square, 6);
}

// Builds the widgets from top to bottom, then connects the search field, the pause and the model,
// and last calls render, which needs all of them.
OrderItemsPanel::OrderItemsPanel(ProviderContainer& container, PhoneOrderModel* model, ImageLoader* pictures,
                                 QWidget* parent)
    : Live<QWidget>(parent), container_(container), model_(model), pictures_(pictures) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  search_ = new QLineEdit(body);
  search_->setObjectName(QStringLiteral("pickSearch"));
  search_->setClearButtonEnabled(true);
  search_->addAction(glyphIcon(Glyph::search, themeColorsOrLight().inkMuted, 18), QLineEdit::LeadingPosition);
  column->addWidget(search_);
  hint_ = smallLabel(body);
  hint_->setWordWrap(true);
  column->addWidget(hint_);

  resultNote_ = plainTextLabel(body);
  resultNote_->setObjectName(QStringLiteral("pickResultNote"));
  resultNote_->setWordWrap(true);
  column->addWidget(resultNote_);
  progress_ = new QProgressBar(body);
  // A range from 0 to 0 makes Qt show a moving busy bar with no percentage, as the length of a
  // search is not known.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(3);
  column->addWidget(progress_);
  resultScroll_ = new QScrollArea(body);
  resultScroll_->setObjectName(QStringLiteral("pickResults"));
  resultScroll_->setWidgetResizable(true);
  resultScroll_->setMaximumHeight(kResultsMaxHeight);
  results_ = new RowList;
  resultScroll_->setWidget(results_);
  column->addWidget(resultScroll_);

  empty_ = plainTextLabel(body);
  empty_->setObjectName(QStringLiteral("itemsEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(56);
  column->addWidget(empty_);
  lines_ = new RowList(body);
  column->addWidget(lines_);
  divider_ = new QFrame(body);
  divider_->setFrameShape(QFrame::HLine);
  column->addWidget(divider_);
  // Starts empty; refresh adds rows to it when there are sums to show.
  figures_ = new QVBoxLayout;
  figures_->setSpacing(4);
  column->addLayout(figures_);
  total_ = new InfoRow(QString(), QString(), true, body);
  total_->setObjectName(QStringLiteral("itemsTotal"));
  column->addWidget(total_);
  quoteNotCurrent_ = plainTextLabel(body);
  quoteNotCurrent_->setObjectName(QStringLiteral("quoteNotCurrent"));
  quoteNotCurrent_->setWordWrap(true);
  column->addWidget(quoteNotCurrent_);
  zoneWarning_ = plainTextLabel(body);
  zoneWarning_->setObjectName(QStringLiteral("zoneWarning"));
  zoneWarning_->setWordWrap(true);
  column->addWidget(zoneWarning_);

  card_ = new Panel(body, {.title = QString()}, this);
  outer->addWidget(card_);

  // Each keystroke goes to the pause, and only the text it settles on reaches the model, so a
  // search does not start for each letter.
  pause_ = std::make_unique<Debounce>(container_.read(screenSchedulerProvider), kSearchPause,
                                      [this](const QString& text) { model_->searchSettled(text); });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { pause_->typed(text); });
  // Enter does not wait for the pause; the model gets whatever results are loaded, or null if
  // there are none.
  connect(search_, &QLineEdit::returnPressed, this, [this] { model_->searchSubmitted(loaded()); });
  // The first cancel drops text still waiting in the pause. Clearing the field then emits
  // textChanged, which hands the empty text to the pause again, and the second cancel drops that,
  // so a reset does not come back to the model as a new search.
  connect(model_, &PhoneOrderModel::searchReset, this, [this] {
    pause_->cancel();
    search_->clear();
    pause_->cancel();
    search_->setFocus(Qt::OtherFocusReason);
  });
  connect(model_, &PhoneOrderModel::searchFocus, this, [this] { search_->setFocus(Qt::OtherFocusReason); });
  watch_ = new Watch(this, container_);
  render();
}

// Defined here, where Debounce is a complete type, because the owning pointer needs that to delete
// it.
OrderItemsPanel::~OrderItemsPanel() = default;

// Gives the results for the text the model holds, which can lag behind the field while the pause
// runs. Null means the text is too short or nothing has been loaded; during a reload or after an
// error it can be the previous list.
const std::vector<api::AppVariantPickDto>* OrderItemsPanel::loaded() const {
  if (model_->searchText().size() < kPickSearchMinChars) return nullptr;
  const AsyncValue<std::vector<api::AppVariantPickDto>>& state =
      container_.read(variantSearchProvider(model_->searchText()));
  return state.valueOrPrevious();
}

// Moves the watch to the search now in use. Text below the minimum length counts as no search, so
// the old watch is dropped and none replaces it.
void OrderItemsPanel::follow() {
  const QString text = model_->searchText();
  const QString wanted = text.size() >= kPickSearchMinChars ? text : QString();
  // refresh calls this each time and the watch calls refresh, so stopping on the same text keeps
  // the watch from being cleared and set up again on each result.
  if (wanted == followed_) return;
  followed_ = wanted;
  watch_->clear();
  if (!wanted.isEmpty())
    watch_->on(
        variantSearchProvider(wanted), [this](const auto&) { refresh(); }, false);
}

// Reads the sums back from the widgets as pairs of label and value, with the total last. Rows that
// refresh has hidden are skipped.
std::vector<std::pair<QString, QString>> OrderItemsPanel::shownFigures() const {
  std::vector<std::pair<QString, QString>> out;
  std::vector<InfoRow*> rows;
  for (int i = 0; i < figures_->count(); ++i) rows.push_back(qobject_cast<InfoRow*>(figures_->itemAt(i)->widget()));
  rows.push_back(total_);
  for (InfoRow* row : rows) {
    // isHidden tells whether the row itself was hidden; isVisible would also be false for used
    // rows while the whole panel is off screen.
    if (row == nullptr || row->isHidden()) continue;
    const QList<QLabel*> labels = row->findChildren<QLabel*>();
    if (labels.size() >= 2) out.emplace_back(labels[0]->text(), labels[1]->text());
  }
  return out;
}

// Brings the whole panel in line with the model. follow comes first, so the search read below is
// also the one being watched.
void OrderItemsPanel::refresh() {
  follow();
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  const QString text = model_->searchText();
  const bool searching = text.size() >= kPickSearchMinChars;
  bool showNote = false;
  bool showProgress = false;
  std::vector<api::AppVariantPickDto> shown;
  if (searching) {
    const AsyncValue<std::vector<api::AppVariantPickDto>>& state = container_.read(variantSearchProvider(text));
    // The value is looked at before the error, so a state that has both shows its results. With
    // neither, the search is still running and the bar is shown.
    if (state.hasValue()) {
      shown = state.value();
      if (shown.empty()) {
        showNote = true;
        resultNote_->setText(strings("m.noMatches"));
        setInk(resultNote_, &AppColors::inkMuted);
      }
    } else if (state.hasError()) {
      showNote = true;
      resultNote_->setText(describeProblem(strings, state.error()));
      setInk(resultNote_, &AppColors::bad);
    } else {
      showProgress = true;
    }
  }
  resultNote_->setVisible(showNote);
  progress_->setVisible(showProgress);
  resultScroll_->setVisible(!shown.empty());
  // With no search or no matches the list is empty, and syncing it clears the old result rows.
  QStringList keys;
  for (const api::AppVariantPickDto& pick : shown) keys.push_back(pick.variantId);
  results_->sync<PickResultRow>(
      keys,
      [this](const QString&) {
        return new PickResultRow(
            pictures_, [this](const api::AppVariantPickDto& pick) { model_->add(pick); }, results_);
      },
      [&](PickResultRow* row, qsizetype i) { row->setPick(strings, shown[static_cast<std::size_t>(i)]); });
  // As tall as its rows, up to the limit; past it the list scrolls.
  resultScroll_->setFixedHeight(std::min(kResultsMaxHeight, results_->sizeHint().height() + 2));

  // Lines are keyed by variant, so a change of quantity fills the same row again instead of
  // replacing it, and the button being pressed stays in place.
  const std::vector<OrderLine>& lines = model_->lines();
  empty_->setVisible(lines.empty());
  QStringList lineKeys;
  for (const OrderLine& line : lines) lineKeys.push_back(line.pick.variantId);
  lines_->sync<OrderLineRow>(
      lineKeys, [this](const QString&) { return new OrderLineRow(pictures_, model_, lines_); },
      [&](OrderLineRow* row, qsizetype i) { row->setLine(strings, lines[static_cast<std::size_t>(i)]); });

  const ItemsFigures figures =
      itemsFigures(strings, lines, model_->quote(), model_->zoneMissing(), model_->quoteCurrent());
  divider_->setVisible(!figures.rows.empty());
  // The total has its own emphasised row; the others fill plain rows made as they are needed.
  std::vector<ItemsFigure> plain;
  std::optional<ItemsFigure> total;
  // If more than one figure were emphasised, the last would be kept as the total.
  for (const ItemsFigure& f : figures.rows) {
    if (f.emphasised)
      total = f;
    else
      plain.push_back(f);
  }
  // Rows are added but not taken away; surplus ones are hidden. Going from three plain sums to one
  // keeps three rows and hides two, ready for the next time.
  while (figures_->count() < static_cast<int>(plain.size())) {
    figures_->addWidget(new InfoRow(QString(), QString(), false, this));
  }
  for (int i = 0; i < figures_->count(); ++i) {
    auto* row = qobject_cast<InfoRow*>(figures_->itemAt(i)->widget());
    const bool used = i < static_cast<int>(plain.size());
    row->setVisible(used);
    // An unused row keeps its old text, which does no harm because it is hidden and shownFigures
    // passes over it.
    if (!used) continue;
    row->setLabel(plain[static_cast<std::size_t>(i)].label);
    row->setValue(plain[static_cast<std::size_t>(i)].value);
  }
  total_->setVisible(total.has_value());
  if (total) {
    total_->setLabel(total->label);
    total_->setValue(total->value);
  }
  // Both notes below the sums follow the flags that came with the figures, so they agree with the
  // rows drawn from the same call.
  quoteNotCurrent_->setVisible(figures.notCurrent);
  quoteNotCurrent_->setText(strings("desk.orders.quoteNotCurrent"));
  quoteNotCurrent_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.warn.name()));
  zoneWarning_->setVisible(figures.zoneMissing);
  zoneWarning_->setText(strings("m.pickDeliveryZone"));
  zoneWarning_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.warn.name()));
}

// Sets the wording that does not depend on the order, then refresh does the rest. The text in the
// search field is left as it is.
void OrderItemsPanel::render() {
  const PosStrings strings = t(this);
  card_->setTitle(strings("m.addItems"));
  search_->setPlaceholderText(strings("m.searchProducts"));
  hint_->setText(strings("desk.orders.searchHint"));
  empty_->setText(strings("m.noItemsYet"));
  setInk(empty_, &AppColors::inkMuted);
  refresh();
}

}  // namespace ivrelt

#include "moc_order_items_panel.cpp"
