#pragma once
// A full-width strip above a page in one tone: its background, an icon and one plain text in
// its foreground colour. It has no action; its colours follow the theme.
#include <QFrame>
#include <QString>

#include "core/ui/glyphs.h"
#include "core/ui/live.h"
#include "core/ui/tone.h"

class QLabel;

namespace ivrelt {

class NoticeStrip : public Live<QFrame> {
  Q_OBJECT

 public:
  NoticeStrip(Tone tone, Glyph icon, QWidget* parent = nullptr);
  // Shown as plain text, wrapped.
  void setText(const QString& text);
  QString text() const;
  Tone tone() const { return tone_; }

 protected:
  void render() override;

 private:
  Tone tone_;
  Glyph glyph_;
  QLabel* icon_;
  QLabel* text_;
};

}  // namespace ivrelt
