#pragma once
// A counter sale's receipt: which paper this device prints on, and the receipts built here
// (the sample of a test print; the provisional receipt of a queued sale is in the till area).
#include <QString>
#include <QStringView>

#include <optional>

#include "core/api/generated/models/invoice_settings.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/time/instant.h"
#include "features/pos/model/pos_context.h"
#include "l10n/strings.h"

namespace ivrelt {

class Decimal;

// The identifier of the cashier of a receipt made on this device (and of the test sale).
inline constexpr char kZeroId[] = "00000000-0000-0000-0000-000000000000";

// 0 (A4), 58 or 80: this device's choice when it made one, else the shop's; an unknown shop
// value is a roll of 80 mm.
int paperFor(const std::optional<int>& devicePaper, const api::ShopSettingsDto& shop);

// "L-" and the first eight characters of the key without its dashes, in upper case.
QString localNumberOf(QStringView idempotencyKey);

// Money in a receipt made here: rounded to 2 places, written with exactly two decimals.
QString receiptAmount(const Decimal& amount);

// The built-in plain invoice design with only the shop's name and phone.
api::InvoiceSettingsDto plainInvoiceSettings(const QString& storeName, const std::optional<QString>& storePhone);

// The fixed sample of a test print, in the language of texts.
api::ReceiptDto testReceipt(const PosContext& context, const PosStrings& texts, const Instant& now = Instant::nowUtc());

}  // namespace ivrelt
