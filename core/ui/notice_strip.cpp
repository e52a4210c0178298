/*
 * Builds a row of an icon and a wrapped text and colours both from one tone. The constructor makes
 * the labels and then calls render(), which Live calls again on appearance changes. render()
 * touches only the style sheet and the pixmap, so the text last given to setText() stays.
 */
#include "core/ui/notice_strip.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

NoticeStrip::NoticeStrip(Tone tone, Glyph icon, QWidget* parent)
    : Live<QFrame>(parent), tone_(tone), glyph_(icon), icon_(new QLabel(this)), text_(new QLabel(this)) {
  setObjectName(QStringLiteral("noticeStrip"));
  // Selected by a property: a screen may give the strip an object name of its own.
  setProperty("noticeStrip", true);
  icon_->setObjectName(QStringLiteral("noticeIcon"));
  text_->setObjectName(QStringLiteral("noticeText"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  setTextStyle(text_, &TextTheme::labelMedium);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(10);
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addWidget(text_, 1);
  render();
}

void NoticeStrip::setText(const QString& text) { text_->setText(text); }

QString NoticeStrip::text() const { return text_->text(); }

void NoticeStrip::render() {
  const ToneColors colors = toneColors(tone_, themeColorsOrLight());
  const QString sheet =
      QStringLiteral("[noticeStrip=\"true\"] { background: %1; } QLabel { color: %2; background: transparent; }")
          .arg(colors.background.name(), colors.foreground.name());
  // Setting an unchanged sheet would restyle the strip and its labels for nothing.
  if (styleSheet() != sheet) setStyleSheet(sheet);
  // The sheet's color does not reach into a pixmap, so the icon is drawn anew in the current
  // foreground.
  icon_->setPixmap(glyphPixmap(glyph_, 18, colors.foreground, devicePixelRatioF()));
}

}  // namespace ivrelt

#include "moc_notice_strip.cpp"
