#pragma once
// The texts and badge tones of the upper-case codes the service uses for orders, payments,
// shipments and order risk. Codes are compared exactly; a code no table knows is shown as sent
// unless a function says otherwise.
#include <QString>

#include <optional>

#include "core/ui/tone.h"

namespace ivrelt {

class MobileStrings;
class PosStrings;

using OptionalCode = std::optional<QString>;

QString orderStatusLabel(const MobileStrings& strings, const OptionalCode& status);
// Unknown statuses are neutral.
Tone orderStatusTone(const OptionalCode& status);

QString paymentStatusLabel(const MobileStrings& strings, const OptionalCode& status);
// Good for PAID, warn for UNPAID and PENDING, bad for FAILED, neutral otherwise.
Tone paymentStatusTone(const OptionalCode& status);
// The state of one payment or refund of an order: the order's payment labels where they hold
// the code, else the transactions' labels ("CAPTURED" reads "Paid"), else the code itself.
QString paymentRecordStatusLabel(const MobileStrings& strings, const OptionalCode& status);
// The brand names are the same in every language.
QString paymentProviderLabel(const MobileStrings& strings, const OptionalCode& provider);

QString shipmentStatusLabel(const MobileStrings& strings, const OptionalCode& status);
// Unknown statuses are info.
Tone shipmentStatusTone(const OptionalCode& status);
// False for no status and for parcels that ended badly (failed, cancelled, returned); a
// delivered or unknown parcel counts as live.
bool parcelIsLive(const OptionalCode& status);

// Fixed names; no code gives the empty text.
QString courierName(const OptionalCode& courier);

// Unknown sources read in lower case with blanks for underscores ("GOOGLE_ADS" -> "google ads").
QString sourceLabel(const MobileStrings& strings, const OptionalCode& source);

// "paid" and "organic" only (lower case); any other kind has no label.
std::optional<QString> trafficLabel(const MobileStrings& strings, const OptionalCode& traffic);
Tone trafficTone(const OptionalCode& traffic);

// The store page the order was placed on; without a known one, the order's source.
QString placedOnLabel(const MobileStrings& strings, const OptionalCode& source, const OptionalCode& placement);

// An order's or a customer's traffic source, by its lower-cased code; brand names are not
// translated, and a code no table knows gets its first character raised.
QString attributionLabel(const PosStrings& strings, const QString& source);

// Unknown reasons read like unknown sources.
QString fraudReasonLabel(const MobileStrings& strings, const OptionalCode& reason);

// (current - previous) / previous; none without a previous number or when it is 0.
std::optional<double> changeRatio(double current, std::optional<double> previous);

}  // namespace ivrelt
