#include "core/ui/theme_fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QResource>
#include <QTextLayout>

#include <cstddef>

#include "core/ui/theme.h"

// Resources compiled into a static library register only when asked for by name.
static void initUiResources() {
  Q_INIT_RESOURCE(fonts);
  Q_INIT_RESOURCE(theme);
}

namespace ivrelt {

void ensureUiResources() {
  static const bool done = (initUiResources(), true);
  (void)done;
}

namespace {

// Every weight the theme's text styles use (400 to 600) in both scripts: what the first page
// draws. Registering a file costs a read and a parse, so the rest waits until it is on screen.
constexpr const char* kFirstFontFiles[] = {
    ":/fonts/Geist-Regular.ttf",           ":/fonts/Geist-Medium.ttf",         ":/fonts/Geist-SemiBold.ttf",
    ":/fonts/NotoSansBengali-Regular.ttf", ":/fonts/NotoSansBengali-Bold.ttf",
};
constexpr const char* kLaterFontFiles[] = {
    ":/fonts/Geist-Bold.ttf",         ":/fonts/GeistMono-Regular.ttf", ":/fonts/GeistMono-Medium.ttf",
    ":/fonts/GeistMono-SemiBold.ttf", ":/fonts/GeistMono-Bold.ttf",
};

// A font stored uncompressed is handed over where the library holds it: read through a file,
// Qt keeps a copy of each font on the heap for as long as the program runs.
int addFont(const QString& path) {
  const QResource resource(path);
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data() != nullptr) {
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())));
  }
  return QFontDatabase::addApplicationFont(path);
}

template <std::size_t N>
bool addFonts(const char* const (&paths)[N]) {
  ensureUiResources();
  bool ok = true;
  for (const char* path : paths) ok = addFont(QString::fromLatin1(path)) >= 0 && ok;
  return ok;
}

bool loadFirst() {
  const bool ok = addFonts(kFirstFontFiles);
  // The families' names as the rest of the program writes them.
  QFont::insertSubstitution(QStringLiteral("GeistMono"), QString::fromLatin1(kGeistMonoFamily));
  QFont::insertSubstitution(QStringLiteral("NotoSansBengali"), QString::fromLatin1(kBengaliFamily));
  return ok;
}

QString readResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

bool registerFirstFonts() {
  static const bool ok = loadFirst();
  return ok;
}

bool registerFonts() {
  static const bool ok = [] {
    const bool first = registerFirstFonts();
    return addFonts(kLaterFontFiles) && first;
  }();
  return ok;
}

QStringList fontFamiliesInUse() {
  QStringList out;
  for (const QString& sample : {QStringLiteral("Shop"), QStringLiteral("দোকান")}) {
    QTextLayout layout(sample, QGuiApplication::font());
    layout.beginLayout();
    layout.createLine().setLineWidth(10000);
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QString family = run.rawFont().familyName();
      if (!out.contains(family)) out << family;
    }
  }
  return out;
}

QList<FontLicence> fontLicences() {
  ensureUiResources();
  QList<FontLicence> out;
  for (const char* family : {"Geist", "GeistMono", "NotoSansBengali"}) {
    const QString name = QString::fromLatin1(family);
    out.append({name, readResource(QStringLiteral(":/fonts/OFL-%1.txt").arg(name))});
  }
  return out;
}

}  // namespace ivrelt
