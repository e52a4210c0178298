/*
 * Builds a heading above two columns and fills the heading from a view value. The constructor lays
 * out the fixed parts and ends with an empty view; after that setView() stores and shows new
 * values, while render() sets what depends on language and theme. Stepping, from a button or a
 * shortcut, goes through step(), which checks the stored view before calling the setup's callback.
 * resizeEvent() chooses between stacked and side-by-side columns by width.
 */
#include "core/ui/detail_frame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QShortcut>
#include <QToolButton>

#include <utility>

#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

QToolButton* iconButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setIconSize(QSize(20, 20));
  return button;
}

}  // namespace

DetailFrame::DetailFrame(DetailFrameSetup setup, QWidget* parent) : Live<QWidget>(parent), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("detailFrame"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(14);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(10);
  // The back button exists just when there is a callback, so back_ can be null and render() has to
  // test it.
  if (setup_.onBack) {
    back_ = iconButton(this, "detailBack");
    connect(back_, &QToolButton::clicked, this, [this] { setup_.onBack(); });
    heading->addWidget(back_, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  title_ = plainTextLabel(this);
  title_->setObjectName(QStringLiteral("detailTitle"));
  title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  badge_ = new StatusBadge({}, Tone::neutral, this);
  titleRow->addWidget(title_);
  titleRow->addWidget(badge_);
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  meta_ = plainTextLabel(this);
  meta_->setObjectName(QStringLiteral("detailMeta"));
  meta_->setWordWrap(true);
  texts->addWidget(meta_);
  stale_ = plainTextLabel(this);
  stale_->setObjectName(QStringLiteral("detailStale"));
  stale_->hide();
  texts->addWidget(stale_);
  heading->addLayout(texts, 1);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(10);
  heading->addLayout(actions_);
  previous_ = iconButton(this, "detailPrevious");
  next_ = iconButton(this, "detailNext");
  connect(previous_, &QToolButton::clicked, this, [this] { step(-1); });
  connect(next_, &QToolButton::clicked, this, [this] { step(1); });
  // Unlike the back button, these two are made even without a callback and merely hidden, so
  // setView() and render() use them without a null test.
  previous_->setVisible(static_cast<bool>(setup_.onStep));
  next_->setVisible(static_cast<bool>(setup_.onStep));
  heading->addWidget(previous_, 0, Qt::AlignTop);
  heading->addWidget(next_, 0, Qt::AlignTop);
  outer->addLayout(heading);

  columns_ = new QBoxLayout(QBoxLayout::TopToBottom);
  columns_->setSpacing(setup_.columnGap);
  main_ = new QVBoxLayout;
  main_->setSpacing(14);
  side_ = new QVBoxLayout;
  side_->setSpacing(14);
  // The default shares are 3 to 2: with a width of 960 and a gap of 16, the remaining 944 split
  // into about 566 and 378, as far as the contents' minimum sizes allow.
  columns_->addLayout(main_, 3);
  columns_->addLayout(side_, setup_.sideStretch);
  outer->addLayout(columns_, 1);

  if (setup_.onStep) {
    auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    auto* down = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), this);
    // Limits the keys to when the focus is in this frame or a child of it, so they don't act for
    // another part of the window.
    up->setContext(Qt::WidgetWithChildrenShortcut);
    down->setContext(Qt::WidgetWithChildrenShortcut);
    connect(up, &QShortcut::activated, this, [this] { step(-1); });
    connect(down, &QShortcut::activated, this, [this] { step(1); });
  }
  setView({});
}

void DetailFrame::addAction(QWidget* action) { actions_->addWidget(action, 0, Qt::AlignTop); }

void DetailFrame::step(int by) {
  if (!setup_.onStep) return;
  // A shortcut doesn't pass through the buttons, so their disabled state can't stop it; the ends
  // of the list are checked here as well.
  if ((by < 0 && !view_.canStepBack) || (by > 0 && !view_.canStepForward)) return;
  setup_.onStep(by);
}

void DetailFrame::setView(const DetailFrameView& view) {
  // Kept because step() reads the two step flags from it.
  view_ = view;
  title_->setText(view.title);
  badge_->setVisible(view.badge.has_value());
  if (view.badge) {
    badge_->setLabel(view.badge->label);
    badge_->setTone(view.badge->tone);
  }
  meta_->setText(view.meta);
  meta_->setVisible(!view.meta.isEmpty());
  stale_->setVisible(view.stale);
  previous_->setEnabled(view.canStepBack);
  next_->setEnabled(view.canStepForward);
  render();
}

// False until a wide enough resize has arrived, as the columns start stacked.
bool DetailFrame::sideBySide() const { return columns_->direction() == QBoxLayout::LeftToRight; }

void DetailFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The limit is inclusive: with the default, 960 is side by side and 959 is stacked.
  const QBoxLayout::Direction want =
      event->size().width() >= setup_.twoColumnsFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (columns_->direction() != want) columns_->setDirection(want);
}

void DetailFrame::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  setTextStyle(title_, &TextTheme::headlineSmall);
  setTextStyle(meta_, &TextTheme::bodyMedium);
  setInk(meta_, &AppColors::inkMuted);
  setTextStyle(stale_, &TextTheme::bodySmall);
  setInk(stale_, &AppColors::warn);
  stale_->setText(strings("kit.stale"));
  if (back_ != nullptr) {
    back_->setIcon(glyphIcon(Glyph::chevronLeft, colors.ink));
    back_->setToolTip(strings("desk.back"));
  }
  previous_->setIcon(glyphIcon(Glyph::chevronLeft, colors.ink));
  next_->setIcon(glyphIcon(Glyph::chevronRight, colors.ink));
  previous_->setToolTip(strings("kit.previous"));
  next_->setToolTip(strings("kit.next"));
}

}  // namespace ivrelt

#include "moc_detail_frame.cpp"
