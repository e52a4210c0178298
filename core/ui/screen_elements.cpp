/*
 * Builds the parts that screens are put together from: labels that cut or cache their text,
 * badges, cards, rows, pagers, page frames and empty or error views. Several constructors make
 * their child widgets first and then pass the starting values through the same setters a screen
 * calls later, so both routes give the same result. Painted parts look up the theme colours while
 * painting, whereas icons and style sheets have colours fixed into them and are remade in
 * render(). Widgets handed in by a caller get their parent from the layout they are added to.
 * ErrorState wraps an EmptyState and refills it from the stored error.
 */
#include "core/ui/screen_elements.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/ui/delta_text.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/theme.h"

namespace ivrelt {

// Only a std::logic_error from appColors() leads to the light palette; another kind of exception
// passes through. Callers ask again at each paint or render instead of keeping the reference, so
// they pick up the palette of the moment.
const AppColors& themeColorsOrLight() {
  try {
    return appColors();
  } catch (const std::logic_error&) {
    return AppColors::light();
  }
}

namespace {

// The format is fixed to plain text, so a name or message holding markup is shown letter for
// letter instead of being guessed to be rich text. A null style leaves the label's own font, which
// the pager's text uses.
QLabel* styledLabel(const QString& text, const char* name, TextStyle TextTheme::*style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  if (style != nullptr) setTextStyle(label, style);
  return label;
}

// The content is resized with the viewport, so stretches inside it can centre or fill. With the
// horizontal bar off, content has to fit the width, by wrapping for instance. The unfilled
// viewport lets the surface behind it show.
QScrollArea* plainScrollArea(QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  return area;
}

}  // namespace

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setText(text);
}

// The cache key for heightForWidth(): whatever the label can change that alters the wrapped height
// has to be in here, or an old height would be returned after the change.
WrappedLabel::Inputs WrappedLabel::inputs() const {
  return {text(), font(), contentsMargins(), frameWidth(), margin(), indent(), int(alignment())};
}

// Answers from a ring of the last kKept widths. For the widths 300, 280, 300 the third call finds
// 300 in the first slot and lays out nothing. Labels with a pixmap or without wrapping go straight
// to QLabel, because the key doesn't cover them.
int WrappedLabel::heightForWidth(int width) const {
  if (!pixmap().isNull() || !wordWrap()) return QLabel::heightForWidth(width);
  Inputs now = inputs();
  // Compared at each call instead of being reset by setters, since QLabel's setters aren't virtual
  // and a change made through a QLabel pointer would go unnoticed.
  if (!(now == measured_)) {
    measured_ = std::move(now);
    kept_ = 0;
    next_ = 0;
  }
  // Only the first kept_ slots hold answers. An unused slot is (0, 0) and would otherwise give
  // height 0 for width 0.
  for (int i = 0; i < kept_; ++i)
    if (heights_[i].x() == width) return heights_[i].y();
  const int height = QLabel::heightForWidth(width);
  heights_[next_] = QPoint(width, height);
  // With four slots next_ runs 0, 1, 2, 3, 0, so a fifth width replaces the oldest answer while
  // kept_ stays at 4.
  next_ = (next_ + 1) % kKept;
  kept_ = std::min(kept_ + 1, kKept);
  return height;
}

// full_ holds the whole text and QLabel's own text only what fits, so read fullText(), not text().
// The Ignored policy lets the layout set the width without regard to the text's length.
ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  elide();
}

// updateGeometry() is called here because the size hint comes from full_, and elide() may leave
// the shown text as it was, in which case QLabel reports no change.
void ElidedLabel::setFullText(QString text) {
  full_ = std::move(text);
  elide();
  updateGeometry();
}

// A minimum width of 0 lets a layout squeeze the label below its text; the height stays QLabel's.
QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// Measured from full_, not from the shown text: otherwise a label once cut would ask only for its
// cut width.
QSize ElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(full_) + contentsMargins().left() + contentsMargins().right(),
          QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

// A new font or style changes the letter widths, so the same room may now hold more or less of the
// text.
void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

// Without any room, as before a first layout, the full text is kept. setText() is skipped when
// nothing changes, because it would ask for a new layout from within a resize. The tooltip exists
// only while the text is cut.
void ElidedLabel::elide() {
  const int room = contentsRect().width();
  const QString shown = room > 0 ? fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_;
  if (shown != text()) setText(shown);
  setToolTip(shown == full_ ? QString() : plainTip(full_));
}

StatusBadge::StatusBadge(QString label, Tone tone, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), tone_(tone) {
  setObjectName(QStringLiteral("statusBadge"));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The width follows the label, so the layout is told as well; setTone() changes only colours and
// needs just a repaint.
void StatusBadge::setLabel(QString label) {
  if (label == label_) return;
  label_ = std::move(label);
  updateGeometry();
  update();
}

void StatusBadge::setTone(Tone tone) {
  if (tone == tone_) return;
  tone_ = tone;
  update();
}

// Measuring and painting both take their font from here, so the width asked for matches the text
// drawn. Until a theme is there, the widget's own font serves.
QFont StatusBadge::labelFont() const {
  try {
    return currentTheme().text.labelSmall.font();
  } catch (const std::logic_error&) {
    return font();
  }
}

namespace {

constexpr int kBadgePadding = 10;

// Rounded up: a width rounded down cuts the last letter off.
int textWidth(const QFont& font, const QString& text) {
  // For example, an advance of 41.2 becomes 42.
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

}  // namespace

// A label 50 wide asks for 50 + 2 * 10 = 70. At width 70 the room is 50 and the label stays whole;
// squeezed to 60 the room is 40 and it is cut.
QString StatusBadge::shownText() const {
  const QFont font = labelFont();
  const int room = width() - 2 * kBadgePadding;
  if (textWidth(font, label_) <= room) return label_;
  return QFontMetricsF(font).elidedText(label_, Qt::ElideRight, room);
}

QSize StatusBadge::sizeHint() const {
  const QFont font = labelFont();
  const QFontMetrics metrics(font);
  return {textWidth(font, label_) + 2 * kBadgePadding, metrics.height() + 8};
}

// A badge is short: it keeps its whole label unless a layout has no room at all.
QSize StatusBadge::minimumSizeHint() const { return sizeHint(); }

// The radius is half the height, which makes the ends full half circles: a badge 22 high gets a
// radius of 11.
void StatusBadge::paintEvent(QPaintEvent*) {
  const ToneColors colors = toneColors(tone_, themeColorsOrLight());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colors.background);
  const QRectF box = rect();
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  p.setFont(labelFont());
  p.setPen(colors.foreground);
  // Centred over the whole pill: the padding is room, not a bound that clips.
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownText());
}

// The setters at the end need the child widgets, so they run last. setHint() also reads the hint's
// font metrics, which is why the text style is set before it. The closing stretch keeps the rows
// at the top when the card is taller than they are.
StatCard::StatCard(QString label, QString value, std::optional<QString> hint, std::function<void()> onTap,
                   std::optional<double> change, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("statCard"));
  setUiRole(this, UiRole::card);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(4);

  label_ = new ElidedLabel(std::move(label), this);
  label_->setObjectName(QStringLiteral("statLabel"));
  setTextStyle(label_, &TextTheme::labelMedium);
  setInk(label_, &AppColors::inkMuted);
  column->addWidget(label_);

  value_ = new ElidedLabel(std::move(value), this);
  value_->setObjectName(QStringLiteral("statValue"));
  setTextStyle(value_, &TextTheme::headlineSmall);
  column->addWidget(value_);

  hint_ = styledLabel({}, "statHint", &TextTheme::bodySmall, this);
  hint_->setWordWrap(true);
  column->addWidget(hint_);
  change_ = new DeltaText(std::nullopt, this);
  column->addWidget(change_);
  column->addStretch(1);
  setHint(hint);
  setChange(change);
  setOnTap(std::move(onTap));
}

void StatCard::setLabel(const QString& label) { label_->setFullText(label); }
void StatCard::setValue(const QString& value) { value_->setFullText(value); }

// No hint hides the label and frees its row, while an empty string leaves it visible. A line
// spacing of 16 gives a height limit of 16 * 2 + 2 = 34.
void StatCard::setHint(const std::optional<QString>& hint) {
  hint_->setText(hint.value_or(QString()));
  hint_->setVisible(hint.has_value());
  // Two lines at most.
  hint_->setMaximumHeight(hint_->fontMetrics().lineSpacing() * 2 + 2);
}

void StatCard::setChange(std::optional<double> change) { change_->setChange(change); }

// Acts on the release and only inside the card, so moving off before letting go cancels the tap.
// Other releases, and those on a card without a handler, go on to QFrame.
void StatCard::mouseReleaseEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    onTap_();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

// The hand cursor shows whether the card can be tapped; an empty function takes both the tap and
// the cursor away.
void StatCard::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  if (onTap_) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

// The label takes the spare width and wraps, while the value keeps the width of its text. Both are
// aligned to the top, so the value stays level with the first line of a long label.
InfoRow::InfoRow(QString label, QString value, bool emphasised, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("infoRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  label_ = styledLabel(label, "infoLabel", &TextTheme::bodyMedium, this);
  label_->setWordWrap(true);
  setInk(label_, &AppColors::inkMuted);
  row->addWidget(label_, 1, Qt::AlignTop);
  value_ = styledLabel(value, "infoValue", emphasised ? &TextTheme::titleSmall : &TextTheme::bodyMedium, this);
  value_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  row->addWidget(value_, 0, Qt::AlignTop);
}

void InfoRow::setLabel(const QString& label) { label_->setText(label); }
void InfoRow::setValue(const QString& value) { value_->setText(value); }

// With headerInset 19, a padding of 12 gives 7, 0 gives 19, and 24 gives 0 instead of -5.
// headerInset must not be negative, since std::clamp needs a lower bound that isn't above the
// upper one.
QMargins panelHeaderInsets(const QMargins& padding, int headerInset) {
  const auto extra = [headerInset](int side) { return std::clamp(headerInset - side, 0, headerInset); };
  return QMargins(extra(padding.left()), 0, extra(padding.right()), 0);
}

// The options are kept because applyInsets() reads the padding and header inset again later. With
// neither title nor actions there is no header, and header_ and title_ stay null, which the other
// methods check. A null child is allowed.
Panel::Panel(QWidget* child, PanelOptions options, QWidget* parent) : QFrame(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("panel"));
  setUiRole(this, UiRole::card);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(14);
  if (options_.title || !options_.actions.isEmpty()) {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("panelHeader"));
    auto* row = new QHBoxLayout(header_);
    row->setSpacing(8);
    if (options_.title) {
      title_ = styledLabel(*options_.title, "panelTitle", &TextTheme::titleMedium, header_);
      row->addWidget(title_, 1);
    } else {
      // Takes the title's place, so that actions without a title still stand at the right edge.
      row->addStretch(1);
    }
    for (QWidget* action : options_.actions) row->addWidget(action);
    column->addWidget(header_);
  }
  if (child != nullptr) column->addWidget(child, 1);
  applyInsets();
}

void Panel::setTitle(const QString& title) {
  if (title_ != nullptr) title_->setText(title);
}

// The base class goes first, so that the border of a newly applied style is already in
// contentsRect() when the insets are worked out.
bool Panel::event(QEvent* event) {
  const bool handled = QFrame::event(event);
  if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange || event->type() == QEvent::Show) {
    applyInsets();
  }
  return handled;
}

// The layout starts inside the border, so the border is taken off the padding: 19 with a border of
// 1 leaves a margin of 18. A border wider than the padding gives 0.
void Panel::applyInsets() {
  const QRect inner = contentsRect();
  // QRect::right() is the last column inside, hence the - 1: at width 200 with a border of 1 it is
  // 198, and 200 - 1 - 198 = 1.
  const QMargins border(inner.left(), inner.top(), width() - 1 - inner.right(), height() - 1 - inner.bottom());
  const auto less = [](int a, int b) { return std::max(0, a - b); };
  const QMargins& padding = options_.padding;
  layout()->setContentsMargins(less(padding.left(), border.left()), less(padding.top(), border.top()),
                               less(padding.right(), border.right()), less(padding.bottom(), border.bottom()));
  if (header_ != nullptr) {
    // The header sits inside the padding, so its own inset makes up the difference.
    const QMargins extra = panelHeaderInsets(padding, options_.headerInset);
    // Where the header really begins: at the padding, or at the border if that is wider. With
    // padding 0, border 1 and headerInset 19, extra is 19 and left is 1, so the header's margin is
    // 18 and its content stands 19 from the edge.
    const int left = std::max(padding.left(), border.left());
    const int right = std::max(padding.right(), border.right());
    header_->layout()->setContentsMargins(std::max(0, padding.left() + extra.left() - left), 0,
                                          std::max(0, padding.right() + extra.right() - right), 0);
  }
}

// render() is called here because a base class constructor can't reach this override. InstantPopup
// opens the menu on the press itself.
MenuButton::MenuButton(QWidget* parent) : Live<QToolButton>(parent) {
  setPopupMode(QToolButton::InstantPopup);
  setAutoRaise(true);
  setIconSize(QSize(20, 20));
  setFixedSize(32, 32);
  setCursor(Qt::PointingHandCursor);
  render();
}

// Both the icon and the style sheet have their colours written into them, so each render makes
// them anew. The 16px radius is half of the fixed 32, which makes the hover background a circle.
void MenuButton::render() {
  const AppColors& colors = themeColorsOrLight();
  setIcon(glyphIcon(Glyph::moreVertical, colors.inkMuted, 20));
  setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; background: transparent; }"
                               "QToolButton:hover, QToolButton:pressed { background: %1; }"
                               "QToolButton::menu-indicator { image: none; width: 0px; }")
                    .arg(colors.surfaceAlt.name()));
}

// Page 1 of 1 disables both buttons; page 3 of 12 enables both. The numbers are taken as given and
// not brought into range.
PagerState pagerState(int page, int pages) {
  return PagerState{
      .previousEnabled = page > 1,
      .nextEnabled = page < pages,
      .text = QString::number(page) + QStringLiteral(" / ") + QString::number(pages),
  };
}

Pager::Pager(int page, int pages, std::function<void(int)> onPage, QWidget* parent)
    : Live<QWidget>(parent), onPage_(std::move(onPage)) {
  setObjectName(QStringLiteral("pager"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addStretch(1);
  // A click doesn't turn the page itself: on page 3 the next button calls onPage_(4), and the
  // pager stays at 3 until setPage() is called. page_ is read at the click, so the buttons need no
  // new connection when it changes.
  const auto button = [&](const char* name, const QString& tip, int step) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setToolTip(plainTip(tip));
    connect(b, &QToolButton::clicked, this, [this, step] {
      if (onPage_) onPage_(page_ + step);
    });
    return b;
  };
  previous_ = button("pagerPrevious", QStringLiteral("‹"), -1);
  text_ = styledLabel({}, "pagerText", nullptr, this);
  next_ = button("pagerNext", QStringLiteral("›"), +1);
  row->addWidget(previous_);
  row->addWidget(text_);
  row->addWidget(next_);
  // Needs both buttons and the text label, so it comes after they are made.
  setPage(page, pages);
}

void Pager::setPage(int page, int pages) {
  page_ = page;
  pages_ = pages;
  const PagerState state = pagerState(page, pages);
  previous_->setEnabled(state.previousEnabled);
  next_->setEnabled(state.nextEnabled);
  text_->setText(state.text);
  render();
}

void Pager::render() {
  const QColor ink = themeColorsOrLight().ink;
  previous_->setIcon(glyphIcon(Glyph::chevronLeft, ink));
  next_->setIcon(glyphIcon(Glyph::chevronRight, ink));
}

// The header is built the same way for both layouts; options.scroll then decides whether it moves
// with the body or stays fixed above it.
PageFrame::PageFrame(QString title, QWidget* body, PageFrameOptions options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pageFrame"));
  // Has no parent yet: the scrolling layout places it in the content widget, the fixed one in the
  // frame itself.
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("pageHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(20, 16, 20, 16);
  row->setSpacing(12);
  if (options.leading != nullptr) row->addWidget(options.leading, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_ = styledLabel(title, "pageTitle", &TextTheme::headlineSmall, header);
  titles->addWidget(title_);
  subtitle_ = styledLabel({}, "pageSubtitle", &TextTheme::bodyMedium, header);
  setInk(subtitle_, &AppColors::inkMuted);
  titles->addWidget(subtitle_);
  setSubtitle(options.subtitle);
  row->addLayout(titles, 1);
  for (QWidget* action : options.actions) row->addWidget(action, 0, Qt::AlignVCenter);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  if (options.scroll) {
    // Header and body scroll together as one list.
    auto* area = plainScrollArea(this);
    area->setObjectName(QStringLiteral("pageScroll"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);
    column->addWidget(header);
    auto* padded = new QWidget(content);
    auto* pad = new QVBoxLayout(padded);
    pad->setContentsMargins(20, 0, 20, 0);
    if (body != nullptr) pad->addWidget(body);
    column->addWidget(padded);
    // Takes the height left over, so a short body keeps its own height at the top instead of being
    // stretched.
    column->addStretch(1);
    area->setWidget(content);
    outer->addWidget(area);
  } else {
    header->setParent(this);
    outer->addWidget(header);
    auto* padded = new QWidget(this);
    auto* pad = new QVBoxLayout(padded);
    pad->setContentsMargins(20, 0, 20, 20);
    if (body != nullptr) pad->addWidget(body);
    // The body gets all the height below the header here, so a body such as a table can do its own
    // scrolling.
    outer->addWidget(padded, 1);
  }
}

void PageFrame::setTitle(const QString& title) { title_->setText(title); }

// No subtitle hides the label, so the title is centred alone beside the actions; an empty string
// still keeps a line.
void PageFrame::setSubtitle(const std::optional<QString>& subtitle) {
  subtitle_->setText(subtitle.value_or(QString()));
  subtitle_->setVisible(subtitle.has_value());
}

// The master keeps its fixed width and the detail takes the rest. Either may be null, and the
// divider is there regardless.
MasterDetail::MasterDetail(QWidget* master, int masterWidth, QWidget* detail, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("masterDetail"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (master != nullptr) {
    master->setFixedWidth(masterWidth);
    row->addWidget(master);
  }
  auto* divider = new QFrame(this);
  divider->setObjectName(QStringLiteral("masterDetailDivider"));
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedWidth(1);
  row->addWidget(divider);
  if (detail != nullptr) row->addWidget(detail, 1);
}

// The icon in brandInk on a brandTint circle, drawn with the tokens of the moment.
class IconCircle : public QWidget {
 public:
  IconCircle(QIcon icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
    setObjectName(QStringLiteral("emptyIcon"));
    setFixedSize(72, 72);
  }
  void setIcon(const QIcon& icon) {
    icon_ = icon;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors& colors = themeColorsOrLight();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.brandTint);
    p.drawEllipse(rect());
    // The icon is recoloured here, so its own colour doesn't matter. The device pixel ratio keeps
    // it sharp on scaled displays.
    const QPixmap glyph = tintedPixmap(icon_, 32, colors.brandInk, devicePixelRatioF());
    // Centres the 32 glyph in the 72 circle: (72 - 32) / 2 = 20 from each side.
    p.drawPixmap(QPointF((width() - 32) / 2.0, (height() - 32) / 2.0), glyph);
  }

 private:
  QIcon icon_;
};

// The texts stand in a column in the middle of a scroll area, so a small space scrolls instead of
// cutting them. Stretches above and below centre the column's items vertically.
EmptyState::EmptyState(QString title, QIcon icon, EmptyStateOptions options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("emptyState"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* area = plainScrollArea(this);
  outer->addWidget(area);

  auto* content = new QWidget;
  content_ = content;
  auto* centre = new QHBoxLayout(content);
  auto* column = new QWidget(content);
  column->setMaximumWidth(460);
  auto* items = new QVBoxLayout(column);
  items->setContentsMargins(0, 24, 0, 24);
  items->setSpacing(0);
  items->addStretch(1);
  icon_ = new IconCircle(std::move(icon), column);
  items->addWidget(icon_, 0, Qt::AlignHCenter);
  items->addSpacing(16);
  title_ = styledLabel(title, "emptyTitle", &TextTheme::titleMedium, column);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  items->addWidget(title_);
  items->addSpacing(6);
  body_ = styledLabel({}, "emptyBody", &TextTheme::bodyMedium, column);
  body_->setAlignment(Qt::AlignCenter);
  body_->setWordWrap(true);
  setInk(body_, &AppColors::inkMuted);
  items->addWidget(body_);
  setBody(options.body);
  // The gap is added along with the action, so without one the text is centred with no empty space
  // below it.
  if (options.action != nullptr) {
    items->addSpacing(19);
    items->addWidget(options.action, 0, Qt::AlignHCenter);
  }
  items->addStretch(1);
  centre->addStretch(1);
  // The factor of 100 against 1 gives the column nearly all the width until it reaches its maximum
  // of 460; beyond that the two side stretches share the rest equally.
  centre->addWidget(column, 100);
  centre->addStretch(1);
  // QScrollArea::setWidget() switches the content's background fill on, so switching it off has to
  // come afterwards.
  area->setWidget(content);
  // On a card the card's colour shows, not the window's.
  content->setAutoFillBackground(false);
}

QSize EmptyState::sizeHint() const { return content_->sizeHint(); }

// Fonts may change with the appearance, and with them the hint, so the layout is asked to measure
// again. A theme change event is reported as handled whatever the base class returned.
bool EmptyState::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (isAppearanceChange(event)) updateGeometry();
  return event->type() == themeChangeEvent() ? true : handled;
}

// The scroll area in between doesn't pass the new text height on, so the surrounding layout has to
// be told here; setBody() does the same.
void EmptyState::setTitle(const QString& title) {
  title_->setText(title);
  updateGeometry();
}

void EmptyState::setBody(const std::optional<QString>& body) {
  body_->setText(body.value_or(QString()));
  body_->setVisible(body.has_value());
  updateGeometry();
}

void EmptyState::setIcon(const QIcon& icon) { icon_->setIcon(icon); }

QString EmptyState::title() const { return title_->text(); }

// Without onRetry, retry_ stays null and the EmptyState gets no action. The button has no parent
// until the EmptyState lays it out. The view starts out blank, and render() fills it once empty_
// exists.
ErrorState::ErrorState(const std::exception_ptr& error, std::function<void()> onRetry, QWidget* parent)
    : Live<QWidget>(parent), error_(error) {
  setObjectName(QStringLiteral("errorState"));
  if (onRetry) {
    retry_ = new QPushButton;
    retry_->setObjectName(QStringLiteral("errorRetry"));
    setUiRole(retry_, UiRole::filledButton);
    connect(retry_, &QPushButton::clicked, this, [onRetry] { onRetry(); });
  }
  empty_ = new EmptyState({}, {}, EmptyStateOptions{.action = retry_}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(empty_);
  render();
}

void ErrorState::setError(const std::exception_ptr& error) {
  error_ = error;
  render();
}

// Works everything out again from error_ and the strings of the moment, so a new error and a new
// language take the same path. content_ is kept for content().
void ErrorState::render() {
  const PosStrings strings = t(this);
  content_ = errorStateContent(strings, error_);
  empty_->setTitle(content_.title);
  empty_->setBody(content_.body);
  // Black is only a placeholder colour, because IconCircle tints the glyph when it paints.
  empty_->setIcon(glyphIcon(content_.icon, Qt::black, 32));
  if (retry_ != nullptr) retry_->setText(buttonLabel(strings("desk.gate.retry")));
}

}  // namespace ivrelt

#include "moc_screen_elements.cpp"
