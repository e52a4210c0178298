/*
 * Turns a text key into display text by searching sorted static tables, Bengali first when that is
 * the language and then English. A key is first narrowed to ASCII bytes in a stack buffer, so one
 * that is too long or not ASCII counts as missing. Placeholders are filled in a separate pass
 * after the lookup. Widgets get their strings by walking up the object tree to the nearest scope,
 * which announces language changes by signal.
 */
#include "l10n/strings.h"

#include "l10n/mobile_strings.h"

#include <QCoreApplication>

#include <array>
#include <optional>

namespace ivrelt {
namespace {

// Longer than any key: a longer one cannot be in the tables.
constexpr qsizetype kMaxKey = 96;

QString rawText(const std::u16string_view& text) {
  // The tables live as long as the program: no copy needed.
  return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

using KeyBuffer = std::array<char, kMaxKey>;

char32_t codeOf(QChar c) { return c.unicode(); }
// Through unsigned char a byte such as 0xE0 stays 224, even where plain char is signed.
char32_t codeOf(char c) { return static_cast<unsigned char>(c); }

// Keys are ASCII: narrowing the key once lets both tables compare plain bytes.
std::optional<std::string_view> narrowKey(QAnyStringView key, KeyBuffer& buffer) {
  // This check keeps the writes below inside the buffer: each code unit adds at most one byte, so
  // a key of exactly 96 units still fits.
  if (key.size() > kMaxKey) return std::nullopt;
  std::size_t size = 0;
  bool ascii = true;
  key.visit([&](auto view) {
    for (auto c : view) {
      const char32_t code = codeOf(c);
      if (code == 0 || code > 0x7f) {
        ascii = false;
        // Leaves only the lambda, so the flag has to carry the rejection out to the function.
        return;
      }
      buffer[size++] = static_cast<char>(code);
    }
  });
  if (!ascii) return std::nullopt;
  // The view points into the caller's buffer and is valid only as long as that buffer.
  return std::string_view(buffer.data(), size);
}

bool isNameChar(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The count a text shows, under either of its names, is exactly one.
bool countIsOne(const StringArgs& args) {
  // The first name present decides: with count = 2 and n = 1 the answer is false.
  for (const QString& name : {QStringLiteral("count"), QStringLiteral("n")}) {
    const auto it = args.constFind(name);
    if (it == args.constEnd()) continue;
    const QVariant& value = *it;
    if (value.typeId() == QMetaType::QString) {
      const QString text = value.toString().trimmed();
      // Text is compared, not parsed: " 1 " and the Bengali digit one match, "01" does not.
      return text == u"1" || text == u"\u09e7";
    }
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    return ok && n == 1;
  }
  return false;
}

}  // namespace

PosStrings::PosStrings(QString locale)
    : PosStrings(std::move(locale), text_tables::bengaliTable(), text_tables::englishTable()) {}

PosStrings::PosStrings(QString locale, const text_tables::StringTable& bengali, const text_tables::StringTable& english)
    : locale_(std::move(locale)), bengali_(&bengali), english_(&english) {}

const std::u16string_view* PosStrings::find(QAnyStringView key) const {
  KeyBuffer buffer;
  const auto k = narrowKey(key, buffer);
  if (!k) return nullptr;
  if (isBangla()) {
    if (const auto* text = bengali_->find(*k)) return text;
  }
  return english_->find(*k);
}

QString PosStrings::call(QAnyStringView key) const {
  if (const auto* text = find(key)) return rawText(*text);
  return key.toString();
}

QString PosStrings::call(QAnyStringView key, const StringArgs& args) const {
  if (countIsOne(args)) {
    // The singular form, where the table has one.
    const QString singular = key.toString() + QStringLiteral(".one");
    if (const auto* text = find(singular)) return fillPlaceholders(rawText(*text), args);
  }
  if (const auto* text = find(key)) return fillPlaceholders(rawText(*text), args);
  return key.toString();
}

bool PosStrings::has(QAnyStringView key) const {
  KeyBuffer buffer;
  const auto k = narrowKey(key, buffer);
  return k && english_->find(*k) != nullptr;
}

QString PosStrings::tenderName(QStringView code) const {
  const QStringView read = code == u"BANK" ? QStringView(u"BANK_TRANSFER") : code;
  return call(QStringLiteral("tender.") + read.toString());
}

QString PosStrings::codeLabel(QStringView family, QStringView code) const {
  return codeLabel(family, code, code.toString());
}

QString PosStrings::codeLabel(QStringView family, QStringView code, const QString& fallback) const {
  QString key = family.toString();
  key += u'.';
  key += code;
  // Asking has() first is what lets the fallback through, because call() answers a missing key
  // with the key itself.
  return has(key) ? call(key) : fallback;
}

QString PosStrings::ledgerKind(QStringView code, const QString& serverLabel) const {
  return isBangla() ? codeLabel(u"lg.kind", code, serverLabel) : serverLabel;
}

// Works in one pass from left to right and never rescans inserted values, so a value containing
// "{n}" appears literally. With n = 3, "{n} of {total}" becomes "3 of {total}" when total is not
// given.
QString fillPlaceholders(QStringView text, const StringArgs& args) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text[i];
    if (c == u'{') {
      qsizetype end = i + 1;
      while (end < text.size() && isNameChar(text[end])) ++end;
      // An empty or unclosed brace fails here; only the brace is copied and the scan resumes right
      // after it, so "{{n}" with n = 3 gives "{3".
      if (end > i + 1 && end < text.size() && text[end] == u'}') {
        const auto it = args.constFind(text.sliced(i + 1, end - i - 1).toString());
        if (it != args.cend() && !it->isNull()) {
          out += it->toString();
        } else {
          out += text.sliced(i, end - i + 1);
        }
        i = end + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

PosStringsScope::PosStringsScope(QObject* parent, PosStrings strings) : QObject(parent), strings_(std::move(strings)) {}

void PosStringsScope::setStrings(PosStrings strings) {
  // Compared before the assignment overwrites the old locale; the signal follows the assignment,
  // so slots that look up the scope already see the new strings.
  const bool notify = strings.locale() != strings_.locale();
  strings_ = std::move(strings);
  if (notify) emit languageChanged(strings_);
}

PosStringsScope* PosStringsScope::find(const QObject* context) {
  for (const QObject* o = context; o; o = o->parent()) {
    // Direct children only: a recursive search could pick up a scope that belongs to an unrelated
    // branch below an ancestor.
    if (auto* scope = o->findChild<PosStringsScope*>(QString(), Qt::FindDirectChildrenOnly)) {
      return scope;
    }
  }
  // Top-level windows have no parent; a scope on the application reaches them too.
  if (const QObject* app = QCoreApplication::instance()) {
    return app->findChild<PosStringsScope*>(QString(), Qt::FindDirectChildrenOnly);
  }
  return nullptr;
}

// Returns a copy, so strings a caller keeps do not follow a later setStrings().
PosStrings PosStringsScope::of(const QObject* context) {
  if (const auto* scope = find(context)) return scope->strings();
  return PosStrings(QStringLiteral("bn"));
}

PosStrings t(const QObject* context) { return PosStringsScope::of(context); }

MobileStrings l10n(const QObject* context) { return MobileStrings(t(context)); }

}  // namespace ivrelt

#include "moc_strings.cpp"
