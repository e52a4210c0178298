/*
 * Shows a chat history as a list whose rows are measured and painted by hand. New rows enter
 * through setMessages(), which notes the scroll position, lets the model work out what was added,
 * changed or replaced, lays the list out at once and then puts the scroll bar back. The model's
 * signals tell the delegate which cached layouts to drop; sizeHint() and paint() share that cache.
 * Row 0 may be the entry for older messages, which the model holds as a state and not as data.
 */
#include "features/inbox/ui/message_list.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <stdexcept>

#include "core/ui/image_loader.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kHistoryInset = 16;
constexpr int kBubbleGap = 4;
constexpr int kBubblePad = 10;
constexpr int kBubbleLineGap = 6;
constexpr int kBubblePictureHeight = 195;  // 4:3 of the shown width
constexpr int kHistoryEarlierHeight = 40;
// Bubbles take at most this share of the history's width.
constexpr double kBubbleShare = 0.78;

QFont bubbleFont(TextStyle TextTheme::*style, const QFont& fallback) {
  try {
    return (currentTheme().text.*style).font();
  } catch (const std::logic_error&) {
    return fallback;
  }
}

// One check mark for sent, two for any other state; paint() tells read from the rest by colour.
// Callers leave out Tick::none, which would get two marks here.
QString tickMark(Tick tick) { return tick == Tick::sent ? QStringLiteral("\u2713") : QStringLiteral("\u2713\u2713"); }

}  // namespace

// ---- the model

MessageModel::MessageModel(QObject* parent) : QAbstractListModel(parent) {}

// The list is flat, so a valid parent has no children. Three messages with the earlier entry make
// four rows.
int MessageModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size()) + offset();
}

QVariant MessageModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  const MessageRow* row = rowAt(index.row());
  if (row == nullptr) return {};
  return row->bubble.text.value_or(QString());
}

// Turns a view row into a message. With the entry shown, row 0 gives -1 and so null, as does the
// row -1 of an invalid index. The pointer holds only until the next setRows().
const MessageRow* MessageModel::rowAt(int row) const {
  const int at = row - offset();
  if (at < 0 || at >= int(rows_.size())) return nullptr;
  return &rows_[size_t(at)];
}

// Looks for the held rows, in order and without gaps, inside the new ones. If found, it inserts
// and updates around them so that the view keeps its place; if not, it resets the model. Held c, d
// against new a, b, c, d, e gives above 2 and one row below.
int MessageModel::setRows(std::vector<MessageRow> rows, Earlier earlier) {
  // The entry above the oldest message first, so that the rows below it keep their places.
  if (earlier != earlier_) {
    if (earlier_ == Earlier::none) {
      beginInsertRows({}, 0, 0);
      // earlier_ drives offset() and so rowCount(), which is why it changes between the begin and
      // end calls.
      earlier_ = earlier;
      endInsertRows();
    } else if (earlier == Earlier::none) {
      beginRemoveRows({}, 0, 0);
      earlier_ = earlier;
      endRemoveRows();
    } else {
      earlier_ = earlier;
      emit dataChanged(index(0), index(0));
    }
  }
  // The rows held as one run inside the new ones: older rows above it, newer below it.
  int above = -1;
  if (!rows_.empty() && rows.size() >= rows_.size()) {
    for (size_t start = 0; start + rows_.size() <= rows.size(); ++start) {
      if (rows[start].id != rows_.front().id) continue;
      bool run = true;
      for (size_t i = 0; i < rows_.size() && run; ++i) run = rows[start + i].id == rows_[i].id;
      if (run) above = int(start);
      // Only the first place where the oldest held id occurs is tried: c, d against c, x, d fails
      // at x and ends in a reset.
      break;
    }
  }
  if (above < 0) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return 0;
  }
  const size_t held = rows_.size();
  const int first = offset();
  if (above > 0) {
    beginInsertRows({}, first, first + above - 1);
    rows_.insert(rows_.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.begin() + above));
    endInsertRows();
  }
  int changedFrom = -1;
  int changedTo = -1;
  for (size_t i = 0; i < held; ++i) {
    MessageRow& mine = rows_[size_t(above) + i];
    MessageRow& fresh = rows[size_t(above) + i];
    if (mine.bubble == fresh.bubble) continue;
    mine.bubble = std::move(fresh.bubble);
    const int at = first + above + int(i);
    if (changedFrom < 0) changedFrom = at;
    changedTo = at;
  }
  // One signal spans the first to the last change: changes in rows 1 and 4 also report 2 and 3,
  // whose layouts are then measured again.
  if (changedFrom >= 0) emit dataChanged(index(changedFrom), index(changedTo));
  const size_t below = rows.size() - size_t(above) - held;
  if (below > 0) {
    const int at = first + int(rows_.size());
    beginInsertRows({}, at, at + int(below) - 1);
    for (size_t i = size_t(above) + held; i < rows.size(); ++i) rows_.push_back(std::move(rows[i]));
    endInsertRows();
  }
  return above;
}

// ---- the delegate

BubbleDelegate::BubbleDelegate(ImageLoader* pictures, QObject* parent)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

// Stacks pictures, text, attachment label and footer from the top in bubble coordinates, then
// moves them to the bubble's place. A 400 pixel row leaves 368 inside the insets, of which 78
// percent is 287 unless kBubbleMaxWidth is less; a 150 pixel row would get 92 and is raised to
// 120.
BubbleDelegate::Layout BubbleDelegate::layout(const QStyleOptionViewItem& option, const MessageRow& row) const {
  const BubbleView& b = row.bubble;
  const int room = option.rect.width() - 2 * kHistoryInset;
  const int width = std::max(120, std::min(kBubbleMaxWidth, int(room * kBubbleShare)));
  const int inner = width - 2 * kBubblePad;
  const QFont body = option.font;
  const QFont small = bubbleFont(&TextTheme::bodySmall, option.font);
  Layout out;
  int y = kBubblePad;
  int contentWidth = 0;
  for (size_t i = 0; i < b.pictures.size(); ++i) {
    const int w = std::min(kBubblePictureWidth, inner);
    out.pictures.emplace_back(kBubblePad, y, w, w * kBubblePictureHeight / kBubblePictureWidth);
    y += out.pictures.back().height() + kBubbleLineGap;
    contentWidth = std::max(contentWidth, w);
  }
  if (b.text) {
    const QRect r = QFontMetrics(body).boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, *b.text);
    out.text = QRect(kBubblePad, y, std::max(r.width(), 1), r.height());
    y += r.height() + kBubbleLineGap;
    contentWidth = std::max(contentWidth, r.width());
  }
  const QFontMetrics sm(small);
  if (b.attachment) {
    const QString label = t(option.widget)("m.attachment");
    out.attachment = QRect(kBubblePad, y, sm.horizontalAdvance(label), sm.height());
    y += sm.height() + kBubbleLineGap;
    contentWidth = std::max(contentWidth, out.attachment.width());
  }
  // From here footer is the running width of the line. With 40 pixels of text the tag starts at 10
  // + 40 + 6 = 56 and footer becomes 56, so the tick starts at 72.
  int footer = sm.horizontalAdvance(b.footer);
  out.footer = QRect(kBubblePad, y, footer, sm.height());
  if (b.tag) {
    out.tag = QRect(kBubblePad + footer + 6, y + (sm.height() - 10) / 2, 10, 10);
    footer += 16;
  }
  if (b.tick != Tick::none) {
    out.tick = QRect(kBubblePad + footer + 6, y, sm.horizontalAdvance(tickMark(b.tick)), sm.height());
    footer += 6 + out.tick.width();
  }
  contentWidth = std::max(contentWidth, footer);
  y += sm.height() + kBubblePad;
  const int bubbleWidth = std::min(width, contentWidth + 2 * kBubblePad);
  // QRect::right() is the last pixel inside, hence the + 1: in a row from 0 to 399 a 100 pixel
  // bubble starts at 284 and ends at 383, 16 pixels from the edge.
  const int left =
      b.outbound ? option.rect.right() - kHistoryInset - bubbleWidth + 1 : option.rect.left() + kHistoryInset;
  out.bubble = QRect(left, option.rect.top() + kBubbleGap / 2, bubbleWidth, y);
  const QPoint shift = out.bubble.topLeft();
  for (QRect& r : out.pictures) r.translate(shift);
  for (QRect* r : {&out.text, &out.attachment, &out.footer, &out.tag, &out.tick}) {
    if (!r->isNull()) r->translate(shift);
  }
  return out;
}

// One width holds for the whole cache, so another width empties it. The reference is good only
// until the cache changes, so use it at once or copy it as paint() does.
const BubbleDelegate::Layout& BubbleDelegate::measured(const QStyleOptionViewItem& option,
                                                       const MessageRow& row) const {
  const QWidget* view = option.widget;
  const int width = view ? view->width() : option.rect.width();
  if (width != measuredWidth_) {
    layouts_.clear();
    measuredWidth_ = width;
  }
  if (auto it = layouts_.constFind(row.id); it != layouts_.constEnd()) return *it;
  QStyleOptionViewItem at = option;
  at.rect = QRect(0, 0, width, 0);
  return *layouts_.insert(row.id, layout(at, row));
}

QSize BubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = static_cast<const MessageModel*>(index.model());
  const MessageRow* row = model->rowAt(index.row());
  if (row == nullptr) return {option.rect.width(), kHistoryEarlierHeight};
  const Layout& l = measured(option, *row);
  // measuredWidth_ is set by measured(), so it is read after that call. The gap is split, 2 pixels
  // above the bubble and 2 below.
  return {measuredWidth_, l.bubble.height() + kBubbleGap};
}

void BubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppColors& colors = themeColorsOrLight();
  const auto* model = static_cast<const MessageModel*>(index.model());
  const MessageRow* row = model->rowAt(index.row());
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (row == nullptr) {
    const QString text = model->earlier() == MessageModel::Earlier::loading
                             ? QStringLiteral("\u2026")
                             : t(option.widget)("desk.inbox.loadEarlier");
    painter->setPen(colors.brandInk);
    painter->setFont(bubbleFont(&TextTheme::labelLarge, option.font));
    painter->drawText(option.rect, Qt::AlignCenter, text);
    painter->restore();
    return;
  }
  const BubbleView& b = row->bubble;
  // A copy, because the cached layout is for a row at the origin and the shift must not reach it.
  Layout l = measured(option, *row);
  const QPoint shift(option.rect.left(), option.rect.top());
  l.bubble.translate(shift);
  for (QRect& r : l.pictures) r.translate(shift);
  for (QRect* r : {&l.text, &l.attachment, &l.footer, &l.tag, &l.tick}) {
    if (!r->isNull()) r->translate(shift);
  }
  QPainterPath shape;
  shape.addRoundedRect(QRectF(l.bubble).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  if (b.outbound) {
    painter->fillPath(shape, colors.brandSoft);
  } else {
    painter->fillPath(shape, colors.surface);
    painter->setPen(QPen(colors.divider, 1));
    painter->drawPath(shape);
  }
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  for (size_t i = 0; i < l.pictures.size(); ++i) {
    // Pictures and rectangles pair by index: layout() makes one per picture, and a changed bubble
    // loses its cached layout through dataChanged.
    const QRectF box = l.pictures[i];
    const QString& url = b.pictures[i];
    const int decode = std::min(kBubblePictureDecode, decodeWidth(int(box.width()), ratio));
    const QImage picture = pictures_ ? pictures_->image(url, decode) : QImage();
    // A picture that is not there yet or cannot be painted gets the placeholder; the loader's
    // arrived signal repaints the viewport later.
    if (picture.isNull() || !paintCoverPicture(*painter, picture, box, 8)) paintPicturePlaceholder(*painter, box, 8);
  }
  if (b.text) {
    painter->setPen(colors.ink);
    painter->setFont(option.font);
    painter->drawText(l.text, Qt::TextWordWrap, *b.text);
  }
  const QFont small = bubbleFont(&TextTheme::bodySmall, option.font);
  painter->setFont(small);
  if (b.attachment) {
    painter->setPen(colors.inkSoft);
    painter->drawText(l.attachment, Qt::AlignLeft | Qt::AlignVCenter, t(option.widget)("m.attachment"));
  }
  painter->setPen(colors.inkMuted);
  painter->drawText(l.footer, Qt::AlignLeft | Qt::AlignVCenter, b.footer);
  if (b.tag) {
    // A small tag: a square turned on its corner with a hole.
    QPainterPath tag;
    const QRectF r = l.tag;
    tag.moveTo(r.left(), r.center().y());
    tag.lineTo(r.left() + r.width() * 0.4, r.top());
    tag.lineTo(r.right(), r.top());
    tag.lineTo(r.right(), r.bottom());
    tag.lineTo(r.left() + r.width() * 0.4, r.bottom());
    tag.closeSubpath();
    painter->fillPath(tag, colors.inkMuted);
  }
  if (b.tick != Tick::none) {
    painter->setPen(b.tick == Tick::read ? colors.info : colors.inkMuted);
    painter->drawText(l.tick, Qt::AlignLeft | Qt::AlignVCenter, tickMark(b.tick));
  }
  painter->restore();
}

bool BubbleDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  const auto* model = static_cast<const MessageModel*>(index.model());
  const MessageRow* row = model->rowAt(index.row());
  if (row == nullptr || event->type() != QEvent::ToolTip) return false;
  const Layout l = layout(option, *row);
  // Service text as plain text, never rich text.
  if (row->bubble.tag && l.tag.adjusted(-4, -4, 4, 4).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), plainTip(*row->bubble.tag), view->viewport(), l.tag);
    return true;
  }
  if (l.footer.contains(event->pos())) {
    QToolTip::showText(event->globalPos(), plainTip(row->bubble.footerTip), view->viewport(), l.footer);
    return true;
  }
  QToolTip::hideText();
  return true;
}

// ---- the view

MessageList::MessageList(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("messageList"));
  pictures_ =
      new ImageLoader(ImageLoaderLimits{.budgetBytes = qsizetype(24) * 1024 * 1024, .inFlight = 4, .queued = 32}, this);
  model_ = new MessageModel(this);
  delegate_ = new BubbleDelegate(pictures_, this);
  setModel(model_);
  setItemDelegate(delegate_);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
  setUniformItemSizes(false);
  setResizeMode(QListView::Adjust);
  verticalScrollBar()->setSingleStep(24);
  connect(pictures_, &ImageLoader::arrived, viewport(), [this] { viewport()->update(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { delegate_->forget(); });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    for (int row = from.row(); row <= to.row(); ++row) {
      if (const MessageRow* changed = model_->rowAt(row)) delegate_->forget(changed->id);
    }
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // filled_ keeps the first fill quiet, when the bar still stands at the top. Afterwards this
    // can fire many times in one scroll, whatever earlier() says.
    if (filled_ && distanceToOldest() < kEarlierAhead) emit earlierWanted();
  });
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (model_->rowAt(index.row()) == nullptr && model_->earlier() == MessageModel::Earlier::button) {
      emit earlierWanted();
    }
  });
}

int MessageList::distanceToOldest() const { return std::max(0, verticalScrollBar()->value()); }

void MessageList::setMessages(std::vector<MessageRow> rows, MessageModel::Earlier earlier) {
  QScrollBar* bar = verticalScrollBar();
  // Scroll facts must be read before the model changes. With maximum 1000 and value 200 the
  // distance from the bottom is 800; an older page adding 600 makes the maximum 1600, so the value
  // becomes 800 and the same rows stay in view.
  const bool atBottom = !filled_ || bar->value() >= bar->maximum() - 4;
  const int fromBottom = bar->maximum() - bar->value();
  const int held = model_->messageCount();
  const int total = int(rows.size());
  const int above = model_->setRows(std::move(rows), earlier);
  // Lays out now rather than later, since the next lines need the new maximum.
  doItemsLayout();
  if (atBottom || held == 0) {
    bar->setValue(bar->maximum());
  } else if (total - above - held <= 0) {
    // Whatever came or went above: the rows on screen stay where they were.
    bar->setValue(bar->maximum() - fromBottom);
  }
  // Set after the scrolling, so that the jumps of the first fill do not ask for older messages.
  filled_ = filled_ || model_->messageCount() > 0;
  sinkToBottom();
}

void MessageList::sinkToBottom() {
  // A short history sits at the bottom, next to the composer, as a chat does.
  const int free = std::max(0, viewport()->height() + viewportMargins().top() - contentsSize().height());
  // The current margin is added back above, so the sum does not depend on it: 500 with 200 of
  // content gives 300, and the next call finds 200 + 300 - 200 = 300 and stops. The check is
  // needed because a new margin resizes the viewport, which leads back here.
  if (free != viewportMargins().top()) setViewportMargins(0, free, 0, 0);
}

void MessageList::resizeEvent(QResizeEvent* event) {
  // Before the base class, whose layout asks for the sizes at the new width.
  delegate_->forget();
  QListView::resizeEvent(event);
  sinkToBottom();
}

void MessageList::keyPressEvent(QKeyEvent* event) {
  // Copies the current bubble's text. Without a message or text the clipboard stays as it was, but
  // the key still counts as handled.
  if (event->matches(QKeySequence::Copy)) {
    if (const MessageRow* row = model_->rowAt(currentIndex().row()); row && row->bubble.text) {
      QApplication::clipboard()->setText(*row->bubble.text);
    }
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace ivrelt
