#include "core/ui/dialog_frames.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/ui/live.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

QLabel* frameLine(QWidget* parent, const QMargins& margins = {}, TextStyle TextTheme::*style = nullptr,
                  QColor AppColors::*ink = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setContentsMargins(margins);
  if (style != nullptr) setTextStyle(label, style);
  if (ink != nullptr) setInk(label, ink);
  label->hide();
  return label;
}

// Hidden while empty, so that an unused line takes no room.
void setLine(QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

QScrollArea* frameScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

// ---- the search field over its results -------------------------------------------------------------

SearchListFrame::SearchListFrame(SearchListOptions options, QWidget* parent)
    : Live<QWidget>(parent), options_(options) {
  setObjectName(QStringLiteral("searchListFrame"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  caption_ = frameLine(this, {0, 0, 0, 4}, &TextTheme::labelMedium);
  column->addWidget(caption_);
  fieldRow_ = new QHBoxLayout;
  fieldRow_->setSpacing(8);
  field_ = new QLineEdit(this);
  fieldRow_->addWidget(field_, 1);
  column->addLayout(fieldRow_);
  hint_ = frameLine(this, {0, 4, 0, 0}, &TextTheme::bodySmall, &AppColors::inkMuted);
  column->addWidget(hint_);
  column->addSpacing(10);
  heading_ = frameLine(this, {}, &TextTheme::labelMedium, &AppColors::inkMuted);
  column->addWidget(heading_);

  list_ = new QWidget;
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(0, 4, 0, 4);
  listColumn_->setSpacing(0);
  message_ = frameLine(list_, {0, 8, 0, 8}, nullptr, &AppColors::inkMuted);
  listColumn_->addWidget(message_);
  rows_ = new RowList(list_);
  rows_->setSpacing(0);
  // Every row made from now on answers the arrows and Enter.
  rows_->installEventFilter(this);
  listColumn_->addWidget(rows_);
  listColumn_->addStretch(1);
  if (options_.listMaxHeight > 0) {
    listScroll_ = frameScroll(this);
    listScroll_->setMaximumHeight(options_.listMaxHeight);
    listScroll_->setWidget(list_);
    column->addWidget(listScroll_);
  } else {
    list_->setParent(this);
    column->addWidget(list_);
  }
  problem_ = frameLine(this, {0, 8, 0, 0}, nullptr, &AppColors::bad);
  column->addWidget(problem_);

  field_->installEventFilter(this);
  render();
}

void SearchListFrame::addBesideField(QWidget* widget) { fieldRow_->addWidget(widget); }

void SearchListFrame::addAfterRows(QWidget* widget) {
  widget->setParent(list_);
  // Before the stretch that keeps the rows at the top.
  listColumn_->insertWidget(listColumn_->count() - 1, widget);
  widget->installEventFilter(this);
  after_.append(widget);
}

void SearchListFrame::setCaption(const QString& text) { setLine(caption_, text); }
void SearchListFrame::setHint(const QString& text) { setLine(hint_, text); }
void SearchListFrame::setHeading(const QString& text) { setLine(heading_, text); }
void SearchListFrame::setMessage(const QString& text) { setLine(message_, text); }
void SearchListFrame::setProblem(const QString& text) { setLine(problem_, text); }

QList<QAbstractButton*> SearchListFrame::reachable() const {
  QList<QAbstractButton*> out;
  const auto take = [&](QWidget* widget) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button != nullptr && button->isVisibleTo(list_) && button->isEnabled()) out.append(button);
  };
  for (qsizetype i = 0; i < rows_->count(); ++i) take(rows_->rowAt(i));
  for (QWidget* widget : after_) take(widget);
  return out;
}

void SearchListFrame::fitList() {
  if (listScroll_ == nullptr) return;
  listScroll_->setFixedHeight(std::min(list_->sizeHint().height(), options_.listMaxHeight));
}

bool SearchListFrame::moveFrom(QWidget* from, int step) {
  const QList<QAbstractButton*> buttons = reachable();
  const qsizetype at = buttons.indexOf(qobject_cast<QAbstractButton*>(from));
  const qsizetype next = (from == field_ ? -1 : at) + step;
  if (next < 0) {
    field_->setFocus(Qt::TabFocusReason);
    return true;
  }
  if (next >= buttons.size()) return from != field_;
  QAbstractButton* target = buttons[next];
  target->setFocus(Qt::TabFocusReason);
  if (listScroll_ != nullptr) listScroll_->ensureWidgetVisible(target, 0, 0);
  return true;
}

bool SearchListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rows_ && event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) child->installEventFilter(this);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  if (watched == field_) return key->key() == Qt::Key_Down && moveFrom(field_, 1);
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (button == nullptr) return false;
  switch (key->key()) {
    case Qt::Key_Down:
      moveFrom(button, 1);
      return true;
    case Qt::Key_Up:
      moveFrom(button, -1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The row's, never the dialog's default button.
      button->click();
      return true;
    default:
      return false;
  }
}

void SearchListFrame::render() {
  // A row reached by the arrows shows where the focus is, as a hover would.
  const AppColors& colors = themeColorsOrLight();
  list_->setStyleSheet(QStringLiteral("QPushButton:focus { background: %1; border-color: %2; outline: none; }")
                           .arg(colors.brandTint.name(), colors.brandInk.name()));
}

// ---- one result ---------------------------------------------------------------------------------------

namespace {

constexpr QMargins kResultMargins(10, 6, 10, 6);
constexpr int kResultGap = 8;  // between the texts and the figure
constexpr int kResultHeight = 40;
constexpr int kResultTwoLineHeight = 52;

// Rounded up: a width rounded down cuts the last letter off.
int resultTextWidth(const QFont& font, const QString& text) {
  return text.isEmpty() ? 0 : static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// A line of a text style at least its style's height, as a styled label's is.
int resultLineHeight(const QFont& font, const TextStyle* style) {
  const int own = QFontMetrics(font).height();
  return style == nullptr ? own : std::max(own, static_cast<int>(std::ceil(style->lineHeight())));
}

}  // namespace

SearchResultRow::SearchResultRow(const QString& objectName, QWidget* parent) : QPushButton(parent) {
  setObjectName(objectName);
  setFlat(true);
  // Enter in the search field is the field's own, never a row's.
  setAutoDefault(false);
  setCursor(Qt::PointingHandCursor);
  // Narrower than its texts it cuts them rather than widening the list.
  setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void SearchResultRow::setTexts(const QString& title, const QString& subtitle, const QString& figure) {
  if (title == title_ && subtitle == subtitle_ && figure == figure_) return;
  title_ = title;
  subtitle_ = subtitle;
  figure_ = figure;
  QStringList said;
  for (const QString* text : {&title_, &subtitle_, &figure_}) {
    if (!text->isEmpty()) said << *text;
  }
  setAccessibleName(said.join(QStringLiteral(", ")));
  updateGeometry();
  update();
}

void SearchResultRow::setFigureInk(QColor AppColors::*token) {
  figureInk_ = token;
  look_.reset();
  update();
}

const SearchResultRow::Look& SearchResultRow::look() const {
  if (look_) return *look_;
  const AppColors& colors = themeColorsOrLight();
  Look look;
  const TextTheme* text = nullptr;
  try {
    text = &currentTheme().text;
  } catch (const std::logic_error&) {
  }
  look.title = text != nullptr ? text->bodyMedium.font() : font();
  look.subtitle = text != nullptr ? text->bodySmall.font() : font();
  look.figure = text != nullptr ? text->labelMedium.font() : font();
  look.titleHeight = resultLineHeight(look.title, text != nullptr ? &text->bodyMedium : nullptr);
  look.subtitleHeight = resultLineHeight(look.subtitle, text != nullptr ? &text->bodySmall : nullptr);
  look.titleInk = text != nullptr ? text->bodyMedium.color : colors.ink;
  look.subtitleInk = colors.inkMuted;
  look.figureInk = figureInk_ != nullptr ? colors.*figureInk_ : text != nullptr ? text->labelMedium.color : colors.ink;
  look_ = look;
  return *look_;
}

int SearchResultRow::figureWidth() const { return resultTextWidth(look().figure, figure_); }

QSize SearchResultRow::sizeHint() const {
  const Look& shown = look();
  const QMargins around = contentsMargins() + kResultMargins;
  const int figure = figureWidth();
  const int texts = std::max(resultTextWidth(shown.title, title_), resultTextWidth(shown.subtitle, subtitle_));
  const int lines = (title_.isEmpty() ? 0 : shown.titleHeight) + (subtitle_.isEmpty() ? 0 : shown.subtitleHeight);
  const int width = around.left() + texts + (figure > 0 ? kResultGap + figure : 0) + around.right();
  const int height = around.top() + lines + around.bottom();
  return {width, std::max(height, subtitle_.isEmpty() ? kResultHeight : kResultTwoLineHeight)};
}

QSize SearchResultRow::minimumSizeHint() const {
  const QMargins around = contentsMargins() + kResultMargins;
  const int figure = figureWidth();
  return {around.left() + (figure > 0 ? figure + kResultGap : 0) + around.right(), sizeHint().height()};
}

bool SearchResultRow::event(QEvent* event) {
  if (isAppearanceChange(event) || event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    look_.reset();
    updateGeometry();
    update();
  }
  return QPushButton::event(event);
}

void SearchResultRow::paintEvent(QPaintEvent* event) {
  // The panel as the style sheet draws a button's (its border, hover and focus); it has no text.
  QPushButton::paintEvent(event);
  const Look& shown = look();
  const QRect box = contentsRect() - kResultMargins;
  const int figure = figureWidth();
  const QRect figureBox(box.right() + 1 - figure, box.top(), figure, box.height());
  QRect texts = box;
  if (figure > 0) texts.setRight(figureBox.left() - 1 - kResultGap);
  // With both lines, the room past their heights goes half to each, as a column of labels shares it.
  QRect titleBox = texts;
  QRect subtitleBox = texts;
  if (!title_.isEmpty() && !subtitle_.isEmpty()) {
    const int spare = std::max(0, texts.height() - shown.titleHeight - shown.subtitleHeight);
    titleBox.setHeight(shown.titleHeight + spare / 2);
    subtitleBox.setTop(titleBox.bottom() + 1);
  }

  QPainter painter(this);
  const Qt::Alignment leading = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
  const auto line = [&](const QRect& at, const QFont& font, const QColor& ink, const QString& text) {
    if (text.isEmpty() || at.width() <= 0) return;
    painter.setFont(font);
    painter.setPen(ink);
    const QRect placed = QStyle::visualRect(layoutDirection(), rect(), at);
    painter.drawText(placed, static_cast<int>(leading | Qt::TextSingleLine),
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, placed.width()));
  };
  line(titleBox, shown.title, shown.titleInk, title_);
  line(subtitleBox, shown.subtitle, shown.subtitleInk, subtitle_);
  line(figureBox, shown.figure, shown.figureInk, figure_);
}

// ---- a dialog whose body scrolls ----------------------------------------------------------------------

ScrollDialogFrame::ScrollDialogFrame(QDialog* dialog, ScrollDialogOptions options)
    : QObject(dialog), dialog_(dialog), options_(options) {
  setObjectName(QStringLiteral("scrollDialogFrame"));
  dialog->setFixedWidth(options_.width);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  title_ = frameLine(dialog, {}, &TextTheme::titleLarge);
  title_->show();
  // In a row of its own: a styled label's own margins give way to the style sheet's.
  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(24, 24, 24, 8);
  titleRow->addWidget(title_);
  column->addLayout(titleRow);
  scroll_ = frameScroll(dialog);
  // The body sits on the dialog's own background, as its title and buttons do.
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  body_ = new QWidget;
  if (options_.fixedBodyWidth) body_->setFixedWidth(options_.width);
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(24, 8, 24, 8);
  column_->setSpacing(options_.spacing);
  scroll_->setWidget(body_);
  column->addWidget(scroll_, 1);
  buttons_ = new QHBoxLayout;
  buttons_->setContentsMargins(24, 8, 24, 20);
  buttons_->setSpacing(8);
  buttons_->addStretch(1);
  column->addLayout(buttons_);
  dialog->installEventFilter(this);
  body_->installEventFilter(this);
}

void ScrollDialogFrame::setTitle(const QString& text) {
  dialog_->setWindowTitle(text);
  title_->setText(text);
}

void ScrollDialogFrame::addButton(QPushButton* button) { buttons_->addWidget(button); }

void ScrollDialogFrame::addFoot(QWidget* row) {
  // The row brings its own space before its buttons; the frame's would take half the width.
  if (buttons_->count() > 0 && buttons_->itemAt(0)->spacerItem() != nullptr) delete buttons_->takeAt(0);
  buttons_->addWidget(row, 1);
}

bool ScrollDialogFrame::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == dialog_ && event->type() == QEvent::Show) ||
      (watched == body_ && event->type() == QEvent::LayoutRequest)) {
    fitSoon();
  }
  return false;
}

void ScrollDialogFrame::fitSoon() {
  if (fitting_) return;
  fitting_ = true;
  QTimer::singleShot(0, this, [this] {
    fitting_ = false;
    if (fitFirst_) fitFirst_();
    QTimer::singleShot(0, this, [this] { fit(); });
  });
}

int ScrollDialogFrame::bodyLimit() const {
  const int around = dialog_->height() - scroll_->height();
  return std::max(120, std::min(options_.maxBodyHeight, DialogFit::roomFor(dialog_) - around));
}

void ScrollDialogFrame::fit() {
  // As tall as the body at the width it is shown at (wrapped lines included), up to the limit;
  // then it scrolls.
  const int width = scroll_->viewport()->width();
  const int wanted =
      body_->hasHeightForWidth() && width > 0 ? body_->heightForWidth(width) : body_->sizeHint().height();
  const int height = std::min(wanted, bodyLimit());
  if (scroll_->minimumHeight() != height) scroll_->setMinimumHeight(height);
}

// ---- a dialog of rows ------------------------------------------------------------------------------

ListDialogFrame::ListDialogFrame(QDialog* dialog, ListDialogOptions options)
    : Live<QWidget>(dialog), dialog_(dialog), options_(std::move(options)) {
  setObjectName(QStringLiteral("listDialogFrame"));
  auto* outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(options_.spacing);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  setTextStyle(title_, &TextTheme::titleLarge);
  column->addWidget(title_);

  content_ = new QWidget;
  content_->setFixedWidth(options_.width);
  auto* inner = new QVBoxLayout(content_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(options_.spacing);
  body_ = frameLine(content_);
  inner->addWidget(body_);
  empty_ = new QLabel(content_);
  empty_->setObjectName(options_.emptyName);
  empty_->setTextFormat(Qt::PlainText);
  empty_->setWordWrap(true);
  inner->addWidget(empty_);
  rows_ = new RowList(content_);
  rows_->setSpacing(0);
  inner->addWidget(rows_);
  inner->addStretch(1);
  scroll_ = frameScroll(this);
  scroll_->setWidget(content_);
  // The list sits on the dialog's own background.
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll_->setMinimumWidth(options_.width + 16);
  column->addWidget(scroll_, 1);

  buttons_ = new QHBoxLayout;
  buttons_->setSpacing(8);
  buttons_->addStretch(1);
  close_ = new QPushButton(this);
  close_->setObjectName(options_.closeName);
  // Enter closes only a dialog whose rows take no Enter of their own.
  close_->setAutoDefault(options_.enterCloses);
  setUiRole(close_, UiRole::textButton);
  buttons_->addWidget(close_);
  column->addLayout(buttons_);
  connect(close_, &QPushButton::clicked, dialog_, &QDialog::reject);
  render();
}

void ListDialogFrame::addButton(QPushButton* button) { buttons_->addWidget(button); }

void ListDialogFrame::setTitle(const QString& text) {
  dialog_->setWindowTitle(text);
  title_->setText(text);
}

void ListDialogFrame::setBody(const QString& text) { setLine(body_, text); }

void ListDialogFrame::setEmptyText(const QString& text) { empty_->setText(text); }

bool ListDialogFrame::showsEmpty() const { return !empty_->isHidden(); }

void ListDialogFrame::rowsChanged() {
  const bool none = rows_->count() == 0;
  empty_->setVisible(none);
  rows_->setVisible(!none);
  divide();
  // As tall as the rows, up to the limit past which the list scrolls.
  content_->adjustSize();
  scroll_->setMinimumHeight(std::min(content_->sizeHint().height() + 2, options_.maxListHeight));
}

void ListDialogFrame::divide() {
  const QString divider = themeColorsOrLight().divider.name();
  for (qsizetype i = 0; i < rows_->count(); ++i) {
    QWidget* row = rows_->rowAt(i);
    row->setStyleSheet(i == 0 ? QString()
                              : QStringLiteral("#%1 { border-top: 1px solid %2; }").arg(row->objectName(), divider));
  }
}

void ListDialogFrame::render() {
  close_->setText(buttonLabel(t(this)("desk.close")));
  divide();
}

// ---- dialogs inside the window ---------------------------------------------------------------------

namespace {
QPointer<DialogFit> g_dialogFit;
constexpr int kDialogMargin = 16;
// Where the dialog's middle stood after its last placement, to grow around it.
constexpr char kCentreProperty[] = "ivreltDialogCentre";

QPoint lastCentre(const QWidget* dialog, const QRect& frame) {
  const QVariant kept = dialog->property(kCentreProperty);
  return kept.isValid() ? kept.toPoint() : frame.center();
}

// The window the dialog stands over, as much of it as its screen shows; the screen without one.
QRect hostArea(const QWidget* dialog) {
  if (const QWidget* parent = dialog->parentWidget(); parent != nullptr && parent->window()->isVisible()) {
    const QWidget* host = parent->window();
    const QRect window(host->mapToGlobal(QPoint(0, 0)), host->size());
    const QScreen* screen = host->screen();
    if (screen == nullptr) return window;
    const QRect shown = screen->availableGeometry();
    // A window larger than its screen (an offscreen one) is taken as it is.
    if (window.width() > shown.width() || window.height() > shown.height()) return window;
    const QRect both = window.intersected(shown);
    return both.isEmpty() ? shown : both;
  }
  if (const QScreen* screen = dialog->screen()) return screen->availableGeometry();
  return {};
}

// Where the frame goes: centred on `centre`, then moved inside the area, its top first.
QPoint placedFrame(const QRect& area, const QSize& frame, const QPoint& centre) {
  QPoint at(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2);
  at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
  return at;
}
}  // namespace

void DialogFit::install() {
  if (!g_dialogFit.isNull() || QCoreApplication::instance() == nullptr) return;
  g_dialogFit = new DialogFit(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(g_dialogFit);
}

int DialogFit::roomFor(const QWidget* dialog) {
  const QRect area = hostArea(dialog);
  return area.isEmpty() ? QWIDGETSIZE_MAX : std::max(200, area.height() - 2 * kDialogMargin);
}

bool DialogFit::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Show && type != QEvent::Resize) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (dialog == nullptr || !dialog->isWindow()) return false;
  // A dialog that grows once shown (its content arrived, a line wrapped) is placed again.
  if (type == QEvent::Resize && (!dialog->isVisible() || placing_ == dialog)) return false;
  const QRect area = hostArea(dialog);
  if (area.isEmpty()) return false;
  const QPointer<QDialog> guard(dialog);
  placing_ = dialog;
  place(dialog, area, type == QEvent::Show);
  if (guard) placing_ = nullptr;
  return false;
}

void DialogFit::place(QDialog* dialog, const QRect& area, bool opening) {
  // A window without its own title would show the program's name: the dialog's heading is its title.
  if (opening && dialog->windowTitle().isEmpty()) {
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->property("textStyle").toString() == u"titleLarge" && !label->text().isEmpty()) {
        dialog->setWindowTitle(label->text());
        break;
      }
    }
  }
  const int room = roomFor(dialog);
  // As wide as its own parts ask once styled (the buttons' padding of the style sheet); a dialog
  // laid out before it, the system's print dialog among them, would cut its buttons.
  const int wanted = std::min(dialog->minimumSizeHint().width(), area.width() - 2 * kDialogMargin);
  if (dialog->width() < wanted) {
    if (dialog->minimumWidth() < wanted) dialog->setMinimumWidth(wanted);
    dialog->resize(wanted, dialog->height());
  }
  if (dialog->maximumHeight() > room) dialog->setMaximumHeight(room);
  if (dialog->height() > room) dialog->resize(dialog->width(), room);
  // Opening: over the middle of its window. Growing: around where it stands (the person may have
  // moved it). Either way inside the area, its title and buttons on the screen.
  const QRect frame = dialog->frameGeometry();
  const QPoint centre = opening ? area.center() : lastCentre(dialog, frame);
  const QPoint to = placedFrame(area, frame.size(), centre);
  if (to != frame.topLeft()) dialog->move(dialog->pos() + (to - frame.topLeft()));
  dialog->setProperty(kCentreProperty, dialog->frameGeometry().center());
}

// ---- cancel and the busy action ----------------------------------------------------------------------

BusyActionRow::BusyActionRow(QDialog* dialog, const QString& cancelName, const QString& actionName) : QWidget(dialog) {
  setObjectName(QStringLiteral("busyActionRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addStretch(1);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(cancelName);
  cancel_->setAutoDefault(false);
  setUiRole(cancel_, UiRole::textButton);
  action_ = new BusyButton(QString(), {}, {}, {}, this);
  action_->setObjectName(actionName);
  action_->setAutoDefault(false);
  setUiRole(action_, UiRole::filledButton);
  row->addWidget(cancel_);
  row->addWidget(action_);
  connect(cancel_, &QPushButton::clicked, dialog, &QDialog::reject);
}

void BusyActionRow::setLabels(const QString& cancel, const QString& action) {
  cancel_->setText(buttonLabel(cancel));
  action_->setLabel(action);
}

void BusyActionRow::setAction(BusyButton::Action action) { action_->setAction(std::move(action)); }

void BusyActionRow::trigger() {
  // Off while busy or without an action: a second Enter sends nothing.
  if (action_->isEnabled()) action_->click();
}

void BusyActionRow::triggerOnEnter(QLineEdit* field) {
  connect(field, &QLineEdit::returnPressed, this, [this] { trigger(); });
}

}  // namespace ivrelt

#include "moc_dialog_frames.cpp"
