#pragma once
// What the done panel says about a completed payment, and the two small animations under its
// title as values of the time since the panel appeared.
#include <QLineF>
#include <QList>
#include <QString>

#include <optional>

#include "core/money/decimal.h"
#include "core/ui/tone.h"
#include "features/till/model/till_state.h"

namespace ivrelt {

struct DoneFigure {
  QString labelKey;
  Decimal amount{};
  bool change = false;  // drawn in the good tone
};

struct DoneCallout {
  Tone tone = Tone::info;
  QString key;
  Decimal amount{};
  std::optional<Decimal> balance;  // only for the due call-out
};

struct DoneView {
  QString titleKey;
  QString number;  // the sale's number, empty for a queued sale
  Tone markTone = Tone::good;
  std::optional<DoneFigure> figure;
  QList<DoneCallout> callouts;
  bool addTo = false;
};
// `sent`: a queued sale has left this device's queue since (sent, once the connection came back).
DoneView doneViewOf(const DoneInfo& done, bool online, bool sent = false);

// 1 − (1 − t)³ over t held within 0 and 1.
double easeOutCubic(double t);

inline constexpr int kMarkMs = 600;
inline constexpr int kCountUpMs = 550;

// The tick mark at progress t (0 to 1): the ring's share of a full turn, from the top
// clockwise, and the tick's drawn segments (none, A toward B, or A-B and B toward C), in the
// square of side `size`.
struct MarkShape {
  double ringFraction = 0;
  QList<QLineF> tick;
};
MarkShape markShapeAt(double t, double size);

// The progress of an animation `elapsedMs` into it; 1 from the start when animations are off.
double progressAt(int elapsedMs, int durationMs, bool animate);

// The count-up's text: on its way, the value so far rounded to a whole amount; at the end the
// exact amount.
QString countUpText(const Decimal& amount, double progress, QStringView currency);

}  // namespace ivrelt
