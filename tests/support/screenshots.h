#pragma once
// Screenshots of the kit's screens: the widget saved under the test executable's screenshots
// folder, and a shown window in each language and theme to draw a screen in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include "core/ui/theme.h"
#include "l10n/strings.h"
#include "support/coro.h"

namespace ivrelt::test {

// The widget once the pending events have run, saved as screenshots/<name>.png.
inline void saveScreenshot(QWidget& widget, const QString& name) {
  for (int turn = 0; turn < 5; ++turn) drainEvents();
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // Light compression: the pictures are for looking at, and the default level costs the tests
  // several times the encoding time.
  EXPECT_TRUE(widget.grab().toImage().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG", 80));
}

// Calls shoot once for each language and theme, the theme applied, with a shown window of `size`
// in that language and a tag naming both ("en_light"); the light theme stays applied after.
template <class Shoot>
void inEachLook(QSize size, Shoot shoot) {
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      QWidget window;
      new PosStringsScope(&window, strings);
      window.resize(size);
      window.show();
      shoot(window, tag);
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace ivrelt::test
