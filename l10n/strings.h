#pragma once
// PosStrings, the text lookup of every screen and printout, and the scope that hands it to
// widgets.
#include "l10n/string_tables.h"

#include <QAnyStringView>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ivrelt {

class MobileStrings;

// Placeholder values by name: texts and whole numbers; a null value leaves its placeholder.
using StringArgs = QVariantMap;

// Immutable and cheap to copy: the language code and two pointers to constant tables.
class PosStrings {
 public:
  explicit PosStrings(QString locale = QStringLiteral("bn"));
  // Over other tables; the lookup rules stay the same.
  PosStrings(QString locale, const text_tables::StringTable& bengali, const text_tables::StringTable& english);

  const QString& locale() const { return locale_; }
  bool isBangla() const { return locale_ == u"bn"; }

  // The current language's text, else the English one, else the key itself.
  QString call(QAnyStringView key) const;
  // The same with its placeholders filled from args. When args give the count ({count} or {n})
  // as 1, the key's singular form (key + ".one") is taken where the tables have it.
  QString call(QAnyStringView key, const StringArgs& args) const;
  QString operator()(QAnyStringView key) const { return call(key); }
  QString operator()(QAnyStringView key, const StringArgs& args) const { return call(key, args); }

  // True when the English table holds the key (every key has an English text).
  bool has(QAnyStringView key) const;

  // The label of a server code: the text of family + "." + code, or fallback when the English
  // table lacks that key (the raw code unless given).
  QString codeLabel(QStringView family, QStringView code) const;
  QString codeLabel(QStringView family, QStringView code, const QString& fallback) const;
  QString tender(QStringView code) const { return codeLabel(u"tender", code); }
  // A supplier payment's method: "BANK" is the bank transfer's older code, and a code without a
  // text shows its key, as every missing text does.
  QString tenderName(QStringView code) const;
  // Ledger entry kinds: the table's text only in Bengali, otherwise the server's own label.
  QString ledgerKind(QStringView code, const QString& serverLabel) const;

  friend bool operator==(const PosStrings& a, const PosStrings& b) {
    return a.locale_ == b.locale_ && a.bengali_ == b.bengali_ && a.english_ == b.english_;
  }

 private:
  const std::u16string_view* find(QAnyStringView key) const;

  QString locale_;
  const text_tables::StringTable* bengali_;
  const text_tables::StringTable* english_;
};

// Fills every {name} whose value args holds; other braces stay as written.
QString fillPlaceholders(QStringView text, const StringArgs& args);

// Holds the current PosStrings for the widgets under the object it is a child of. The app makes
// one and replaces its strings when the device settings change.
class PosStringsScope : public QObject {
  Q_OBJECT

 public:
  explicit PosStringsScope(QObject* parent = nullptr, PosStrings strings = PosStrings());

  const PosStrings& strings() const { return strings_; }
  // Emits languageChanged only when the language differs: a new object for a theme change
  // rebuilds nothing.
  void setStrings(PosStrings strings);

  // The scope on the context or its nearest ancestor, then one on the application object.
  static PosStringsScope* find(const QObject* context);
  // That scope's strings, or Bengali without one.
  static PosStrings of(const QObject* context);

 signals:
  void languageChanged(const ivrelt::PosStrings& strings);

 private:
  PosStrings strings_;
};

// The accessors of a widget: its PosStrings and a fresh facade over it.
PosStrings t(const QObject* context);
MobileStrings l10n(const QObject* context);

}  // namespace ivrelt
