#pragma once
// The bundled font families and their licence texts.
#include <QList>
#include <QString>
#include <QStringList>

namespace ivrelt {

struct FontLicence {
  QString family;  // "Geist", "GeistMono", "NotoSansBengali"
  QString text;
};

// Makes the UI kit's fonts and images reachable under ":/" (idempotent); the functions here and
// the theme call it themselves.
void ensureUiResources();

// Registers the font files of the theme's text weights in Geist and Bengali, once per process;
// false when one could not be loaded. Also lets the families be asked for as "GeistMono" and
// "NotoSansBengali". Enough for a page without monospaced or bold text.
bool registerFirstFonts();
// Registers every bundled font file (registerFirstFonts() first), once per process.
bool registerFonts();

// The families that the application font really draws a Latin and a Bengali sample with, in
// that order and without repeats (what a user sees, whatever the font asks for).
QStringList fontFamiliesInUse();

// The licence text of each bundled family, read from the resources, for the licences page.
QList<FontLicence> fontLicences();

}  // namespace ivrelt
