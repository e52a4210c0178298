/*
 * Builds the reusable widgets of settings pages from Qt labels, buttons and layouts. Each element
 * creates its children once in its constructor; those with a render() end by calling it, and it
 * applies what depends on theme, language or pixel ratio and can run again without rebuilding
 * anything. Texts supplied by the page come in through setters and are left alone by render(),
 * except in the view-only notice, which writes its own. Clicks on the save bar and the switch go
 * to handlers the page hands in. The widgets do not track edits, so the page has to keep the bar's
 * count up to date.
 */
#include "core/ui/settings_elements.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Line icons on the 24-unit grid of the kit's glyphs.
constexpr char kCheckCircle[] = "O 12 12 9 M 8 12.5 L 11 15.5 L 16.5 9";
constexpr char kWarnTriangle[] = "M 12 3.5 L 21.5 20 L 2.5 20 Z M 12 9.5 L 12 14 D 12 17 1.1";
constexpr char kErrorCircle[] = "O 12 12 9 M 12 7.5 L 12 13 D 12 16.5 1.1";
constexpr char kInfoCircle[] = "O 12 12 9 M 12 11 L 12 16.5 D 12 7.8 1.1";
constexpr char kCopy[] = "R 9 9 11 11 2 M 15 9 L 15 6 Q 15 4 13 4 L 6 4 Q 4 4 4 6 L 4 13 Q 4 15 6 15 L 9 15";
constexpr char kEditNote[] = "M 4 20 L 8 20 L 19 9 L 15 5 L 4 16 Z M 13 7 L 17 11";
constexpr char kCheck[] = "M 5 12.5 L 10 17.5 L 19 7";

// The ratio is that of the widget that will show the picture; callers pass their own
// devicePixelRatioF() on each render, so the pixmap is made for the screen the widget is on at
// that time.
QPixmap pathPixmap(const char* ops, int size, const QColor& color, qreal ratio) {
  return paintedPixmap(size, ratio, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, ops, box, color); });
}

// There is no default case, so a compiler can point out a Tone added later without an icon. The
// return after the switch covers a value outside the enumerators.
const char* toneIcon(Tone tone) {
  switch (tone) {
    case Tone::good:
      return kCheckCircle;
    case Tone::warn:
      return kWarnTriangle;
    case Tone::bad:
      return kErrorCircle;
    case Tone::info:
    case Tone::neutral:
    case Tone::brand:
      return kInfoCircle;
  }
  return kInfoCircle;
}

// The style is passed as a pointer to a TextTheme member, so the caller names which style it wants
// and not a finished font. Plain text format means that a title such as "<b>A</b>" shows its tags
// literally.
QLabel* elementLine(QWidget* parent, const char* name, TextStyle TextTheme::*style, bool wrap = true) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  setTextStyle(label, style);
  return label;
}

// A missing text and an empty one are treated alike: the line is cleared and hidden, and a hidden
// widget takes no room in its layout, so the other lines close up.
void showOptional(QLabel* line, const std::optional<QString>& text) {
  line->setText(text.value_or(QString()));
  line->setVisible(text.has_value() && !text->isEmpty());
}

}  // namespace

// The bar starts hidden with a count of 0, and setCount() is what brings it up. A click on Discard
// only calls the handler; the page undoes its edits and then calls setCount(0) to hide the bar.
SaveBar::SaveBar(QWidget* parent) : Live<QFrame>(parent) {
  setObjectName(QStringLiteral("saveBar"));
  setUiRole(this, UiRole::card);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 12, 10);
  row->setSpacing(10);
  icon_ = new QLabel(this);
  icon_->setFixedSize(20, 20);
  count_ = elementLine(this, "saveBarCount", &TextTheme::labelLarge, false);
  discard_ = new QPushButton(this);
  discard_->setObjectName(QStringLiteral("saveBarDiscard"));
  // In a QDialog a push button is auto-default and Enter in a field could press it. Switched off
  // here and on Save, so that Enter neither drops nor saves edits.
  discard_->setAutoDefault(false);
  setUiRole(discard_, UiRole::textButton);
  save_ = new BusyButton(QString(), {}, {}, {}, this);
  save_->setObjectName(QStringLiteral("saveBarSave"));
  save_->setAutoDefault(false);
  row->addWidget(icon_);
  row->addWidget(count_, 1);
  row->addWidget(discard_);
  row->addWidget(save_);
  connect(discard_, &QPushButton::clicked, this, [this] {
    if (onDiscard_) onDiscard_();
  });
  // Active only while the bar shows; a save that runs, or a bar without a save, refuses it.
  auto* shortcut = new QShortcut(QKeySequence::Save, this);
  // Window-wide, so the keys work while the focus is in a form field outside the bar. Bars on the
  // hidden pages of a QTabWidget are not visible and do not compete for the shortcut; two visible
  // bars in one window would make it ambiguous.
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] {
    // Goes through click() so that the keyboard takes the same path as the mouse, including
    // whatever the button does while its action runs.
    if (save_->isEnabled()) save_->click();
  });
  // An explicit hide() is needed: a child that was never hidden by call would appear together with
  // its parent.
  hide();
  render();
}

// The count is stored before render(), which reads it for the text. Zero or less hides the bar.
void SaveBar::setCount(int count) {
  shownCount_ = count;
  setVisible(count > 0);
  render();
}

// The action lives in the button alone; the bar keeps no copy, and the shortcut asks the button
// whether it is enabled.
void SaveBar::setOnSave(BusyButton::Action onSave) { save_->setAction(std::move(onSave)); }

void SaveBar::setOnDiscard(std::function<void()> onDiscard) { onDiscard_ = std::move(onDiscard); }

// Writes the count again from shownCount_, so a new language gets the right sentence without the
// page calling setCount() once more.
void SaveBar::render() {
  const PosStrings s = t(this);
  const AppColors& c = themeColorsOrLight();
  icon_->setPixmap(pathPixmap(kEditNote, 20, c.brandInk, devicePixelRatioF()));
  count_->setText(s("desk.settings.unsaved", {{QStringLiteral("count"), shownCount_}}));
  setInk(count_, &AppColors::ink);
  discard_->setText(buttonLabel(s("desk.settings.discard")));
  save_->setIcon(QIcon(pathPixmap(kCheck, 18, c.onBrand, devicePixelRatioF())));
  save_->setLabel(s("desk.save"));
}

// The row starts disabled and stays so until setOnChanged() receives a handler, so a page that may
// not change the setting can simply leave the handler out.
SettingSwitch::SettingSwitch(QWidget* parent) : Live<QWidget>(parent) {
  setObjectName(QStringLiteral("settingSwitch"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = elementLine(this, "switchTitle", &TextTheme::bodyLarge);
  hint_ = elementLine(this, "switchHint", &TextTheme::bodySmall);
  hint_->hide();
  texts->addWidget(title_);
  texts->addWidget(hint_);
  switch_ = new QCheckBox(this);
  switch_->setObjectName(QStringLiteral("switchToggle"));
  row->addLayout(texts, 1);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  // clicked, not toggled: a value set by the page calls nothing back.
  connect(switch_, &QCheckBox::clicked, this, [this](bool on) {
    if (onChanged_) onChanged_(on);
  });
  setEnabled(false);
  render();
}

// The check box has no text of its own, since the title is a separate label; without the
// accessible name a screen reader would have nothing to announce for it.
void SettingSwitch::setTitle(const QString& title) {
  title_->setText(title);
  switch_->setAccessibleName(title);
}

void SettingSwitch::setHint(const std::optional<QString>& hint) { showOptional(hint_, hint); }

// By the time the handler runs the box already shows the user's new state. A page that refuses the
// change can put the old value back here without setting off the handler again.
void SettingSwitch::setValue(bool value) { switch_->setChecked(value); }

// Enabling follows the handler in both directions: an empty function disables the whole row, title
// and hint included.
void SettingSwitch::setOnChanged(std::function<void(bool)> onChanged) {
  onChanged_ = std::move(onChanged);
  setEnabled(static_cast<bool>(onChanged_));
}

void SettingSwitch::render() {
  setInk(title_, &AppColors::ink);
  setInk(hint_, &AppColors::inkMuted);
}

Callout::Callout(Tone tone, QWidget* parent) : Live<QFrame>(parent), tone_(tone) {
  setObjectName(QStringLiteral("callout"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  icon_ = new QLabel(this);
  icon_->setFixedSize(18, 18);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = elementLine(this, "calloutTitle", &TextTheme::labelLarge);
  title_->hide();
  text_ = elementLine(this, "calloutText", &TextTheme::bodySmall);
  // Selectable so that a reference or an address in it can be copied.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  texts->addWidget(title_);
  texts->addWidget(text_);
  // Pinned to the top so the icon stays beside the first line when the text wraps over several.
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  render();
}

void Callout::setTitle(const std::optional<QString>& title) { showOptional(title_, title); }

void Callout::setText(const QString& text) { text_->setText(text); }

// Background, icon and title colour all derive from the tone, so the whole box is rendered again.
// The call is virtual: on a ViewOnlyNotice it also rewrites the texts.
void Callout::setTone(Tone tone) {
  tone_ = tone;
  render();
}

void Callout::render() {
  const ToneColors colors = toneColors(tone_, themeColorsOrLight());
  // The selector needs the object name "callout". QLabel is itself a QFrame, so a rule without the
  // name would also give the labels inside the background and rounded corners. HexArgb keeps the
  // colour's alpha.
  setStyleSheet(QStringLiteral("QFrame#callout { background: %1; border-radius: 10px; }")
                    .arg(colors.background.name(QColor::HexArgb)));
  icon_->setPixmap(pathPixmap(toneIcon(tone_), 18, colors.foreground, devicePixelRatioF()));
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.foreground.name(QColor::HexArgb)));
  setInk(text_, &AppColors::ink);
}

ViewOnlyNotice::ViewOnlyNotice(QWidget* parent) : Callout(Tone::info, parent) {
  setObjectName(QStringLiteral("callout"));
  // The base constructor could only reach Callout::render(), because virtual calls there do not
  // get to this class yet. This call fills in the two texts.
  render();
}

// Title and text are set on each render, so values given from outside through setTitle() or
// setText() last only until the next one.
void ViewOnlyNotice::render() {
  Callout::render();
  const PosStrings s = t(this);
  setTitle(s("desk.settings.viewOnly"));
  setText(s("desk.settings.viewOnlyBody"));
}

CopyField::CopyField(CopyOptions options, QWidget* parent) : Live<QWidget>(parent), options_(options) {
  setObjectName(QStringLiteral("copyField"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  label_ = elementLine(this, "copyLabel", &TextTheme::labelSmall);
  box_ = new QFrame(this);
  box_->setObjectName(QStringLiteral("copyBox"));
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(12, 6, 6, 6);
  row->setSpacing(8);
  value_ = new QLabel(box_);
  value_->setObjectName(QStringLiteral("copyValue"));
  value_->setTextFormat(Qt::PlainText);
  value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono(QStringLiteral("GeistMono"));
  mono.setPixelSize(13);
  value_->setFont(mono);
  copy_ = new QToolButton(box_);
  copy_->setObjectName(QStringLiteral("copyButton"));
  copy_->setAutoRaise(true);
  copy_->setIconSize(QSize(18, 18));
  row->addWidget(value_, 1);
  row->addWidget(copy_);
  column->addWidget(label_);
  column->addWidget(box_);
  // Reads the label at the moment of the click, so it copies the current value in full, whatever
  // part of it the user has selected.
  connect(copy_, &QToolButton::clicked, this, [this] { copyText(this, value_->text(), options_); });
  render();
}

void CopyField::setLabel(const QString& label) { label_->setText(label); }

void CopyField::setValue(const QString& value) { value_->setText(value); }

void CopyField::render() {
  const AppColors& c = themeColorsOrLight();
  setInk(label_, &AppColors::inkMuted);
  setInk(value_, &AppColors::ink);
  // Limited to the box by its object name; the value label inside is a QFrame too and would
  // otherwise get a border of its own.
  box_->setStyleSheet(QStringLiteral("QFrame#copyBox { border: 1px solid %1; border-radius: 10px; }")
                          .arg(c.border.name(QColor::HexArgb)));
  copy_->setIcon(QIcon(pathPixmap(kCopy, 18, c.inkSoft, devicePixelRatioF())));
  const QString tip = t(this)("desk.settings.copy");
  setPlainTip(copy_, tip);
  copy_->setAccessibleName(tip);
}

// The bottom margin of 10 belongs to the title itself, so whatever is placed under it needs no
// extra spacing.
GroupTitle::GroupTitle(QWidget* parent) : Live<QWidget>(parent) {
  setObjectName(QStringLiteral("groupTitle"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(2);
  title_ = elementLine(this, "groupTitleText", &TextTheme::titleSmall);
  hint_ = elementLine(this, "groupTitleHint", &TextTheme::bodySmall);
  hint_->hide();
  column->addWidget(title_);
  column->addWidget(hint_);
  render();
}

void GroupTitle::setTitle(const QString& title) { title_->setText(title); }

void GroupTitle::setHint(const std::optional<QString>& hint) { showOptional(hint_, hint); }

void GroupTitle::render() {
  setInk(title_, &AppColors::ink);
  setInk(hint_, &AppColors::inkMuted);
}

// The scroll area and the save bar are siblings in the outer layout, so the bar stays in view at
// the bottom while the sections scroll.
TabBody::TabBody(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tabBody"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  auto* holder = new QHBoxLayout(content);
  holder->setContentsMargins(20, 16, 20, 16);
  auto* column = new QWidget(content);
  column->setMaximumWidth(980);
  sections_ = new QVBoxLayout(column);
  sections_->setContentsMargins(0, 0, 0, 0);
  sections_->setSpacing(14);
  // This stretch has to remain the last item: addSection() counts on it when it works out where to
  // insert.
  sections_->addStretch(1);
  // The column takes the width up to its maximum, and the rest stays free on the right; aligned
  // left, it would take only the width of its widest section.
  holder->addWidget(column, 1, Qt::AlignTop);
  holder->addStretch(0);
  scroll->setWidget(content);
  saveBar_ = new SaveBar(this);
  outer->addWidget(scroll, 1);
  outer->addWidget(saveBar_);
}

void TabBody::addSection(QWidget* section) {
  // The layout was installed on the column widget, so parentWidget() returns that column, which
  // owns the section from here on.
  section->setParent(sections_->parentWidget());
  // Inserts just before the closing stretch. With two sections the layout holds 3 items, so the
  // third section goes in at index 2 and the stretch moves to 3.
  sections_->insertWidget(sections_->count() - 1, section);
}

}  // namespace ivrelt

#include "moc_settings_elements.cpp"
