#include "core/ui/screen_elements.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "core/ui/delta_text.h"
#include "core/ui/glyphs.h"
#include "core/ui/theme.h"

namespace ivrelt {

const AppColors& themeColorsOrLight() {
  try {
    return appColors();
  } catch (const std::logic_error&) {
    return AppColors::light();
  }
}

namespace {

QLabel* styledLabel(const QString& text, const char* name, TextStyle TextTheme::*style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  if (style != nullptr) setTextStyle(label, style);
  return label;
}

QScrollArea* plainScrollArea(QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  return area;
}

}  // namespace

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  elide();
}

void ElidedLabel::setFullText(QString text) {
  full_ = std::move(text);
  elide();
  updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QSize ElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(full_) + contentsMargins().left() + contentsMargins().right(),
          QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

void ElidedLabel::elide() {
  const int room = contentsRect().width();
  const QString shown = room > 0 ? fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_;
  if (shown != text()) setText(shown);
  setToolTip(shown == full_ ? QString() : full_);
}

StatusBadge::StatusBadge(QString label, Tone tone, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), tone_(tone) {
  setObjectName(QStringLiteral("statusBadge"));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QFont StatusBadge::labelFont() const {
  try {
    return currentTheme().text.labelSmall.font();
  } catch (const std::logic_error&) {
    return font();
  }
}

QSize StatusBadge::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  return {metrics.horizontalAdvance(label_) + 20, metrics.height() + 8};
}

QSize StatusBadge::minimumSizeHint() const { return {sizeHint().height(), sizeHint().height()}; }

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
  const QRect text = rect().adjusted(10, 0, -10, 0);
  p.drawText(text, Qt::AlignCenter, p.fontMetrics().elidedText(label_, Qt::ElideRight, text.width()));
}

StatCard::StatCard(QString label, QString value, std::optional<QString> hint, std::function<void()> onTap,
                   std::optional<double> change, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("statCard"));
  setUiRole(this, UiRole::card);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(4);

  auto* labelText = new ElidedLabel(std::move(label), this);
  labelText->setObjectName(QStringLiteral("statLabel"));
  setTextStyle(labelText, &TextTheme::labelMedium);
  setInk(labelText, &AppColors::inkMuted);
  column->addWidget(labelText);

  auto* valueText = new ElidedLabel(std::move(value), this);
  valueText->setObjectName(QStringLiteral("statValue"));
  setTextStyle(valueText, &TextTheme::headlineSmall);
  column->addWidget(valueText);

  if (hint) {
    auto* hintText = styledLabel(*hint, "statHint", &TextTheme::bodySmall, this);
    hintText->setWordWrap(true);
    // Two lines at most.
    hintText->setMaximumHeight(hintText->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(hintText);
  }
  if (change) column->addWidget(new DeltaText(change, this));
  column->addStretch(1);
  if (onTap_) setCursor(Qt::PointingHandCursor);
}

void StatCard::mouseReleaseEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    onTap_();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

InfoRow::InfoRow(QString label, QString value, bool emphasised, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("infoRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* labelText = styledLabel(label, "infoLabel", &TextTheme::bodyMedium, this);
  labelText->setWordWrap(true);
  setInk(labelText, &AppColors::inkMuted);
  row->addWidget(labelText, 1, Qt::AlignTop);
  auto* valueText =
      styledLabel(value, "infoValue", emphasised ? &TextTheme::titleSmall : &TextTheme::bodyMedium, this);
  valueText->setAlignment(Qt::AlignRight | Qt::AlignTop);
  row->addWidget(valueText, 0, Qt::AlignTop);
}

QMargins panelHeaderInsets(const QMargins& padding, int headerInset) {
  const auto extra = [headerInset](int side) { return std::clamp(headerInset - side, 0, headerInset); };
  return QMargins(extra(padding.left()), 0, extra(padding.right()), 0);
}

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
      row->addWidget(styledLabel(*options_.title, "panelTitle", &TextTheme::titleMedium, header_), 1);
    } else {
      row->addStretch(1);
    }
    for (QWidget* action : options_.actions) row->addWidget(action);
    column->addWidget(header_);
  }
  if (child != nullptr) column->addWidget(child, 1);
  applyInsets();
}

bool Panel::event(QEvent* event) {
  const bool handled = QFrame::event(event);
  if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange || event->type() == QEvent::Show) {
    applyInsets();
  }
  return handled;
}

void Panel::applyInsets() {
  const QRect inner = contentsRect();
  const QMargins border(inner.left(), inner.top(), width() - 1 - inner.right(), height() - 1 - inner.bottom());
  const auto less = [](int a, int b) { return std::max(0, a - b); };
  const QMargins& padding = options_.padding;
  layout()->setContentsMargins(less(padding.left(), border.left()), less(padding.top(), border.top()),
                               less(padding.right(), border.right()), less(padding.bottom(), border.bottom()));
  if (header_ != nullptr) {
    // The header sits inside the padding, so its own inset makes up the difference.
    const QMargins extra = panelHeaderInsets(padding, options_.headerInset);
    const int left = std::max(padding.left(), border.left());
    const int right = std::max(padding.right(), border.right());
    header_->layout()->setContentsMargins(
        std::max(0, padding.left() + extra.left() - left), 0, std::max(0, padding.right() + extra.right() - right), 0);
  }
}

PagerState pagerState(int page, int pages) {
  return PagerState{
      .previousEnabled = page > 1,
      .nextEnabled = page < pages,
      .text = QString::number(page) + QStringLiteral(" / ") + QString::number(pages),
  };
}

Pager::Pager(int page, int pages, std::function<void(int)> onPage, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pager"));
  const PagerState state = pagerState(page, pages);
  const QColor ink = themeColorsOrLight().ink;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addStretch(1);
  const auto button = [&](const char* name, Glyph glyph, const QString& tip, bool enabled, int target) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setIcon(glyphIcon(glyph, ink));
    b->setToolTip(tip);
    b->setEnabled(enabled);
    connect(b, &QToolButton::clicked, this, [onPage, target] {
      if (onPage) onPage(target);
    });
    return b;
  };
  row->addWidget(button("pagerPrevious", Glyph::chevronLeft, QStringLiteral("‹"), state.previousEnabled, page - 1));
  row->addWidget(styledLabel(state.text, "pagerText", nullptr, this));
  row->addWidget(button("pagerNext", Glyph::chevronRight, QStringLiteral("›"), state.nextEnabled, page + 1));
}

PageFrame::PageFrame(QString title, QWidget* body, PageFrameOptions options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pageFrame"));
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("pageHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(20, 16, 20, 16);
  row->setSpacing(12);
  if (options.leading != nullptr) row->addWidget(options.leading, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(styledLabel(title, "pageTitle", &TextTheme::headlineSmall, header));
  if (options.subtitle) {
    auto* subtitle = styledLabel(*options.subtitle, "pageSubtitle", &TextTheme::bodyMedium, header);
    setInk(subtitle, &AppColors::inkMuted);
    titles->addWidget(subtitle);
  }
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
    outer->addWidget(padded, 1);
  }
}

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

namespace {

// The icon in brandInk on a brandTint circle.
class IconCircle : public QWidget {
 public:
  IconCircle(QIcon icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
    setObjectName(QStringLiteral("emptyIcon"));
    setFixedSize(72, 72);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors& colors = themeColorsOrLight();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.brandTint);
    p.drawEllipse(rect());
    const QPixmap glyph = tintedPixmap(icon_, 32, colors.brandInk, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - 32) / 2.0, (height() - 32) / 2.0), glyph);
  }

 private:
  QIcon icon_;
};

}  // namespace

EmptyState::EmptyState(QString title, QIcon icon, EmptyStateOptions options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("emptyState"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* area = plainScrollArea(this);
  outer->addWidget(area);

  auto* content = new QWidget;
  auto* centre = new QHBoxLayout(content);
  auto* column = new QWidget(content);
  column->setMaximumWidth(460);
  auto* items = new QVBoxLayout(column);
  items->setContentsMargins(0, 24, 0, 24);
  items->setSpacing(0);
  items->addStretch(1);
  items->addWidget(new IconCircle(std::move(icon), column), 0, Qt::AlignHCenter);
  items->addSpacing(16);
  auto* titleText = styledLabel(title, "emptyTitle", &TextTheme::titleMedium, column);
  titleText->setAlignment(Qt::AlignCenter);
  titleText->setWordWrap(true);
  items->addWidget(titleText);
  if (options.body) {
    items->addSpacing(6);
    auto* body = styledLabel(*options.body, "emptyBody", &TextTheme::bodyMedium, column);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    setInk(body, &AppColors::inkMuted);
    items->addWidget(body);
  }
  if (options.action != nullptr) {
    items->addSpacing(19);
    items->addWidget(options.action, 0, Qt::AlignHCenter);
  }
  items->addStretch(1);
  centre->addStretch(1);
  centre->addWidget(column, 100);
  centre->addStretch(1);
  area->setWidget(content);
}

ErrorState::ErrorState(const std::exception_ptr& error, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), content_(errorStateContent(t(parent), error)) {
  setObjectName(QStringLiteral("errorState"));
  QPushButton* retry = nullptr;
  if (onRetry) {
    retry = new QPushButton(t(parent)("desk.gate.retry"));
    retry->setObjectName(QStringLiteral("errorRetry"));
    setUiRole(retry, UiRole::filledButton);
    connect(retry, &QPushButton::clicked, this, [onRetry] { onRetry(); });
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new EmptyState(content_.title, glyphIcon(content_.icon, Qt::black, 32),
                                   EmptyStateOptions{.body = content_.body, .action = retry},
                                   this));
}

}  // namespace ivrelt
