/*
 * Lays out a shift as one printable column. The builder goes through the shift from top to bottom,
 * appending elements to a list, and finally wraps that list in a white box. Amounts arrive as
 * text, are parsed, and are formatted in the shop's currency. Parts the shift doesn't have, such
 * as a closing, a count, movements or a note, are left out.
 */
#include "features/shifts/model/z_report.h"

#include <QColor>
#include <QMarginsF>

#include <utility>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "features/shifts/model/shift_figures.h"

namespace ivrelt {

namespace {

using doc::ElementPtr;
using doc::TextRun;

// The size of all text but the title (14) and the print time (10).
constexpr qreal kBase = 12;
constexpr qreal kLineHeight = 1.35;

class ZBuilder {
 public:
  explicit ZBuilder(const ZReportView& view) : v_(view), currency_(view.context.store.currency) {}

  ElementPtr build() {
    const api::SessionDetailDto& s = v_.shift;
    add(line(t("z.title", {{QStringLiteral("shop"), v_.context.store.name}}), 14, true, Qt::AlignHCenter));
    add(line(s.registerName, kBase, false, Qt::AlignHCenter));
    add(plain(t("reg.opened") + QStringLiteral(": ") + s.openedBy.name + QStringLiteral(" · ") +
              whole(shopTime(s.openedAt))));
    // A shift still open has no closing line. One closed without a named person keeps the line,
    // with the name left empty.
    if (s.closedAt) {
      const QString by = s.closedBy ? s.closedBy->name : QString();
      add(plain(t("reg.closed") + QStringLiteral(": ") + by + QStringLiteral(" · ") + whole(shopTime(*s.closedAt))));
    }
    rule();
    add(plain(summary()));
    rule();
    add(line(t("z.cash"), kBase, true));
    for (const DrawerLine& d : drawerLines(s, v_.texts)) add(pair(drawerLineLabel(d), money(d.amount, currency_)));
    add(pair(t("shift.expected"), money(parseMoney(s.cash.expected), currency_), true));
    // The count and the difference are tested separately, so either can print without the other;
    // the expected cash above prints in any case.
    if (s.countedCash) add(pair(t("reg.counted"), money(parseMoney(s.countedCash), currency_)));
    if (s.variance) add(pair(t("reg.difference"), signedDifference(parseMoney(s.variance), currency_).text));
    rule();
    add(line(t("z.byTender"), kBase, true));
    for (const api::TenderTotalDto& tender : s.tenders) {
      // A count of 3 puts " · 3" after the tender's label.
      add(pair(tenderLabel(v_.texts, tender.tender) + QStringLiteral(" · ") + QString::number(tender.count.toInt64()),
               money(parseMoney(tender.amount), currency_)));
    }
    // The rule is drawn inside the condition, so a shift without movements leaves no stray line.
    // The note below does the same.
    if (!s.movements.empty()) {
      rule();
      add(line(t("session.movements"), kBase, true));
      for (const api::CashMovementDto& m : s.movements) {
        QString label = clock(m.createdAt) + QStringLiteral(" ") + movementLabel(v_.texts, m.type);
        if (m.reason && !m.reason->isEmpty()) label += QStringLiteral(" — ") + *m.reason;
        add(pair(label, movementAmount(m, currency_)));
      }
    }
    if (s.note && !s.note->isEmpty()) {
      rule();
      add(plain(*s.note));
    }
    add(doc::spacer(28));
    const QString tail = QStringLiteral(": ________");
    add(doc::row({doc::flexible(plain(t("z.countedBy") + tail)), doc::flexible(plain(t("z.checkedBy") + tail))}, 8));
    add(doc::spacer(8));
    add(line(t("receipt.printed", {{QStringLiteral("time"), whole(shortDateTime(v_.printTime))}}), 10, false,
             Qt::AlignHCenter));
    // The list is moved out here, so a builder is good for one build() only.
    ElementPtr body = doc::column(std::move(blocks_));
    return doc::box(body, {.padding = QMarginsF(6, 6, 6, 6), .background = QColor(Qt::white)});
  }

 private:
  QString t(const char* key) const { return v_.texts(QLatin1StringView(key)); }
  QString t(const char* key, const StringArgs& args) const { return v_.texts(QLatin1StringView(key), args); }

  static ElementPtr line(const QString& s, qreal size, bool bold, Qt::Alignment align = Qt::AlignLeft) {
    return doc::text({TextRun{s, size, bold}}, {.align = align, .lineHeight = kLineHeight});
  }
  static ElementPtr plain(const QString& s) { return line(s, kBase, false); }
  // Only the label is flexible, so a long one gives way while the amount keeps its place at the
  // right.
  static ElementPtr pair(const QString& label, const QString& amount, bool bold = false) {
    return doc::row({doc::flexible(line(label, kBase, bold)), line(amount, kBase, bold, Qt::AlignRight)}, 8);
  }

  // A date and time that a narrow roll moves to the next line whole, never broken between its
  // day, month, year and time.
  static QString whole(QString text) { return text.replace(u' ', QChar(0x00A0)); }

  // A time that can't be parsed gives an empty string, so the movement still prints, just without
  // its time.
  static QString clock(const QString& iso) {
    const std::optional<Instant> at = parseInstant(iso);
    return at ? shortTime(*at) : QString();
  }

  // Joins sales count, money taken, discount and returns into one run of text, with a dot between
  // them. The wording for returns is left to returnsText(), which gets the bare count.
  QString summary() const {
    const api::SessionDetailDto& s = v_.shift;
    const QString dot = QStringLiteral(" · ");
    return t("z.summary", {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(s.salesCount.toInt64())}}) + dot +
           money(parseMoney(s.salesTotal), currency_) + QStringLiteral(" ") + t("z.taken") + dot +
           money(parseMoney(s.discountTotal), currency_) + QStringLiteral(" ") + t("z.discount") + dot +
           returnsText(v_.texts, s.returnsCount.toInt64());
  }

  void add(ElementPtr e) { blocks_.push_back(std::move(e)); }
  void rule() {
    add(doc::spacer(6));
    add(doc::rule(1));
    add(doc::spacer(6));
  }

  // A reference, not a copy: the view must outlive the builder.
  const ZReportView& v_;
  QString currency_;
  doc::Elements blocks_;
};

}  // namespace

// The temporary builder lives until this expression ends, and so never outlasts the view it refers
// to.
doc::ElementPtr ZReportView::build() const { return ZBuilder(*this).build(); }

}  // namespace ivrelt
