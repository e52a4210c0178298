/*
 * Builds a receipt from a bill that is not yet paid, turns it into page elements and prints them.
 * previewReceipt prepares the data, and the object from billPreviewPagesProvider takes it through
 * pages and then print.
 */
#include "features/till/model/bill_preview_model.h"

#include "core/time/instant.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_view.h"
#include "features/till/model/bill_date_model.h"
#include "features/till/model/provisional_receipt.h"

namespace ivrelt {

namespace {

// The receipt view's A4 form, one element for the whole bill.
class ReceiptA4Pages final : public BillPreviewPages {
 public:
  QCoro::Task<std::vector<doc::ElementPtr>> pages(ProviderContainer&, api::ReceiptDto receipt, PosStrings texts,
                                                  QDateTime now) override {
    ReceiptView view;
    view.receipt = std::move(receipt);
    view.paper = 0;
    view.texts = std::move(texts);
    // A time that cannot be converted falls back to the current one, so the view still gets a
    // print time.
    view.printTime = Instant::fromQDateTime(now).value_or(Instant::nowUtc());
    co_return std::vector<doc::ElementPtr>{view.build()};
  }
  QCoro::Task<> print(ProviderContainer& container, std::vector<doc::ElementPtr> pages) override {
    const QString jobName = QStringLiteral("Preview");
    // Waiting for each page before the next keeps them in order. The list is held by value and
    // survives the waits; the container is a reference and must outlive the task.
    for (doc::ElementPtr& page : pages) co_await printRendered(container, page, jobName, 0);
  }
};

}  // namespace

api::ReceiptDto previewReceipt(const CartState& bill, const PosContext& context,
                               const std::optional<QString>& registerName, const Decimal& total, const QDateTime& now) {
  // The total is the caller's and is passed on, not worked out here from the bill.
  api::ReceiptDto receipt = provisionalReceipt(bill, Decimal(), billMoment(bill.billDate, now), context, kPreviewKey,
                                               registerName, {}, total);
  receipt.sale.orderNumber = QStringLiteral("PREVIEW");
  receipt.sale.tenders.clear();
  return receipt;
}

// The declared return type is the interface, so another implementation can be put here without
// changing those who read the provider.
const Provider<std::shared_ptr<BillPreviewPages>> billPreviewPagesProvider{
    "billPreviewPagesProvider",
    [](Ref&) -> std::shared_ptr<BillPreviewPages> { return std::make_shared<ReceiptA4Pages>(); }};

}  // namespace ivrelt
