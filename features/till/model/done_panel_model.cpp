/*
 * Works out what the done panel shows for a completed payment, and the values its animations have
 * at a given moment. doneViewOf picks title, figure and call-outs from the kind of payment and its
 * amounts. progressAt turns elapsed time into eased progress, while markShapeAt and countUpText
 * turn a progress into a shape or a text. The functions keep no state, so a frame can be computed
 * in any order.
 */
#include "features/till/model/done_panel_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/money/money.h"

namespace ivrelt {

DoneView doneViewOf(const DoneInfo& done, bool online, bool sent) {
  DoneView v;
  const Decimal change = parseMoney(done.change);
  const Decimal due = parseMoney(done.due);
  const Decimal total = parseMoney(done.total);
  const Decimal refund = parseMoney(done.refund);
  const bool queued = done.kind == DoneKind::queued;
  switch (done.kind) {
    case DoneKind::sale:
      v.titleKey = QStringLiteral("done.title");
      break;
    case DoneKind::added:
      v.titleKey = QStringLiteral("done.addedTitle");
      break;
    case DoneKind::exchange:
      v.titleKey = QStringLiteral("done.exchangeTitle");
      break;
    case DoneKind::queued:
      v.titleKey = QStringLiteral("done.queued");
      break;
  }
  v.number = done.orderNumber.value_or(QString());
  // A sale the service has under its key without naming it (a reused key refused without the
  // sale's id, an answer that could not be read) has no number to show: the title goes without.
  if (!queued && v.number.isEmpty()) v.titleKey += QStringLiteral("Bare");
  v.markTone = queued ? Tone::warn : Tone::good;
  // Change to hand back goes before the total: a sale of 80 with 20 change shows 20. A queued sale
  // without change has no figure.
  if (change > Decimal()) {
    v.figure = DoneFigure{QStringLiteral("done.giveBack"), change, true};
  } else if (!queued) {
    const QString label = done.kind == DoneKind::added ? QStringLiteral("done.addedTotal")
                          : due > Decimal()            ? QStringLiteral("bill.total")
                                                       : QStringLiteral("done.paid");
    v.figure = DoneFigure{label, total, false};
  }
  // Without a dueBalance the sale's own due stands in as the balance, so a due of 30 shows 30 for
  // both.
  if (!queued && due > Decimal())
    v.callouts.append(
        {Tone::warn, QStringLiteral("done.onDue"), due, done.dueBalance ? parseMoney(done.dueBalance) : due});
  if (done.kind == DoneKind::exchange && refund > Decimal())
    v.callouts.append({Tone::info, QStringLiteral("done.refunded"), refund, std::nullopt});
  // `sent` matters for a queued sale only; the other kinds ignore it.
  if (queued && sent) {
    v.callouts.append({Tone::good, QStringLiteral("done.queuedLeft"), Decimal(), std::nullopt});
  } else if (queued) {
    v.callouts.append({Tone::warn, QStringLiteral("done.queuedBody"), Decimal(), std::nullopt});
  }
  v.addTo = done.orderId.has_value() && done.kind != DoneKind::exchange && online;
  return v;
}

// Fast at first, slow at the end: t = 0.5 already gives 1 − 0.125 = 0.875.
double easeOutCubic(double t) {
  const double u = 1.0 - std::clamp(t, 0.0, 1.0);
  return 1.0 - u * u * u;
}

MarkShape markShapeAt(double t, double size) {
  MarkShape shape;
  t = std::clamp(t, 0.0, 1.0);
  // The ring closes at t = 0.6 while the tick starts at 0.5, so they overlap. At t = 0.55 the ring
  // is about 0.92 of a turn and the tick a quarter of the way from A to B.
  shape.ringFraction = std::min(t / 0.6, 1.0);
  const double u = std::clamp((t - 0.5) / 0.5, 0.0, 1.0);
  if (u <= 0) return shape;
  const QPointF a(0.28 * size, 0.52 * size);
  const QPointF b(0.44 * size, 0.67 * size);
  const QPointF c(0.73 * size, 0.36 * size);
  // The short stroke takes the first 0.4 of the tick's time, up to t = 0.7. At t = 0.85, u is 0.7
  // and the long stroke is half drawn.
  if (u < 0.4) {
    shape.tick.append(QLineF(a, a + (b - a) * (u / 0.4)));
  } else {
    shape.tick.append(QLineF(a, b));
    shape.tick.append(QLineF(b, b + (c - b) * ((u - 0.4) / 0.6)));
  }
  return shape;
}

double progressAt(int elapsedMs, int durationMs, bool animate) {
  // This also keeps a zero duration out of the division below.
  if (!animate || durationMs <= 0) return 1.0;
  return easeOutCubic(static_cast<double>(elapsedMs) / durationMs);
}

QString countUpText(const Decimal& amount, double progress, QStringView currency) {
  // The finished amount skips the double, so its decimals stay exact: 149.90 passes 75 at progress
  // 0.5 and ends as 149.90.
  if (progress >= 1.0) return money(amount, currency);
  const double target = std::strtod(amount.toStdString().c_str(), nullptr);
  return money(Decimal(static_cast<long long>(std::round(target * progress))), currency);
}

}  // namespace ivrelt
