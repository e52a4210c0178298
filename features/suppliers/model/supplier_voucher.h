#pragma once
// The payment voucher of a supplier's payment: the payments recorded together with it (same
// method, same person, within two seconds of it), its number, and the sheet as printed.
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/api/generated/models/suppliers.h"
#include "features/printing/public/voucher/voucher_sheet.h"
#include "l10n/strings.h"

namespace ivrelt {

class ProviderContainer;

inline constexpr std::int64_t kVoucherWindowMs = 2000;

// The lines of the voucher of the payment with this id: every payment with its method and
// recorder within 2,000 ms of it (both ends included, measured from it), sorted by their
// `createdAt` text; none when no payment has the id.
std::vector<api::SupplierPaymentDto> voucherRows(const std::vector<api::SupplierPaymentDto>& payments,
                                                 const QString& paymentId);
// "PV-" + the UTC date + "-" + the id's last eight characters, dashes removed, upper-cased.
QString voucherNumber(const api::SupplierPaymentDto& payment);
// The lines' notes that are not blank, each text once, in the order they first appear.
std::vector<QString> voucherNotes(const std::vector<api::SupplierPaymentDto>& lines);
// The sheet of non-empty `lines`, headed by the first.
voucher::VoucherSheet voucherSheet(const api::SupplierDetailDto& supplier,
                                   const std::vector<api::SupplierPaymentDto>& lines, const QString& shopName,
                                   const std::optional<QString>& shopPhone, const QString& currency,
                                   const PosStrings& strings);

// Prints the voucher of the payment through the system's print dialog, under its number. True
// only when printed; false when cancelled or when there was nothing to print.
QCoro::Task<bool> printPaymentVoucher(ProviderContainer& container, QString currency, QString paymentId,
                                      QString shopName, std::optional<QString> shopPhone,
                                      api::SupplierDetailDto supplier, PosStrings strings);

}  // namespace ivrelt
