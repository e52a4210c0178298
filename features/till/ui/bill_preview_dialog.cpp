/*
 * Shows a bill as page images in a dialog that ends accepted for payment or rejected for cancel.
 * The constructor lays out the widgets and starts build(), which makes a receipt from the bill,
 * waits for its pages, draws them to images and fills the labels. render() works out what to show
 * from pages_, failure_ and printing_, so the coroutines change those fields first and call it
 * after. layPages() fits the kept images to the width again on each resize.
 */
#include "features/till/ui/bill_preview_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/async/async.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/printing/public/document/render.h"
#include "features/till/model/bill_preview_model.h"
#include "features/till/ui/till_widgets.h"

namespace ivrelt {

BillPreviewDialog::BillPreviewDialog(ProviderContainer& container, PosContext context, CartState bill, Decimal total,
                                     std::optional<QString> registerName, QWidget* parent)
    : Live<QDialog>(parent),
      container_(container),
      context_(std::move(context)),
      bill_(std::move(bill)),
      total_(std::move(total)),
      registerName_(std::move(registerName)) {
  setObjectName(QStringLiteral("billPreview"));
  resize(900, 760);
  auto* column = new QVBoxLayout(this);
  description_ = plainLabel(this);
  description_->setWordWrap(true);
  column->addWidget(description_);
  // The order of adding fixes the indexes that render() relies on: 0 is the spinner, 1 the error,
  // 2 the scroll area with the pages.
  area_ = new QStackedWidget(this);
  auto* spinnerPage = new QWidget(area_);
  auto* spinnerBox = new QVBoxLayout(spinnerPage);
  spinnerBox->addWidget(new Spinner(spinnerPage, 28), 0, Qt::AlignCenter);
  area_->addWidget(spinnerPage);
  error_ = new ErrorState(nullptr, {}, area_);
  area_->addWidget(error_);
  auto* scroll = new QScrollArea(area_);
  scroll->setWidgetResizable(true);
  auto* pagesHost = new QWidget(scroll);
  pagesColumn_ = new QVBoxLayout(pagesHost);
  pagesColumn_->setSpacing(16);
  scroll->setWidget(pagesHost);
  area_->addWidget(scroll);
  column->addWidget(area_, 1);

  auto* actions = new QHBoxLayout;
  cancel_ = new QPushButton(this);
  // Cancel and Print give up auto-default, which buttons in a QDialog have from the start, so that
  // Enter falls to the pay button.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  print_ = new QPushButton(this);
  print_->setObjectName(QStringLiteral("previewPrint"));
  print_->setAutoDefault(false);
  connect(print_, &QPushButton::clicked, this, guarded([this] { return print(); }));
  pay_ = new QPushButton(this);
  pay_->setObjectName(QStringLiteral("previewPay"));
  setUiRole(pay_, UiRole::filledButton);
  // Paying only closes the dialog as accepted; what follows is up to the `done` callback given to
  // showBillPreview().
  connect(pay_, &QPushButton::clicked, this, &QDialog::accept);
  actions->addWidget(cancel_);
  actions->addStretch(1);
  actions->addWidget(print_);
  actions->addWidget(pay_);
  column->addLayout(actions);
  // Puts up the texts and the spinner before the work starts; build() renders again when it has
  // pages or a failure.
  render();
  runDetached(build());
}

// Runs once, from the constructor. The receipt is made inside the try, so a failure there ends on
// the error page just like a failure to make the pages.
QCoro::Task<> BillPreviewDialog::build() {
  QPointer<BillPreviewDialog> self(this);
  std::shared_ptr<BillPreviewPages> source = container_.read(billPreviewPagesProvider);
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<doc::ElementPtr> pages;
  std::exception_ptr failure;
  try {
    api::ReceiptDto receipt = previewReceipt(bill_, context_, registerName_, total_, now);
    pages = co_await source->pages(container_, std::move(receipt), t(this), now);
  } catch (...) {
    failure = std::current_exception();
  }
  // The dialog deletes itself on close, which can happen during the wait: no member may be touched
  // before this check.
  if (!self) co_return;
  if (failure) {
    failure_ = failure;
  } else {
    // Must come before the move below, which takes the elements out of `pages`. The images are
    // kept because each resize scales from them again.
    for (doc::ElementPtr& page : pages) images_.append(doc::renderToImage(*page, kA4PageWidth, 2, doc::Tone::color));
    pages_ = std::move(pages);
    for (qsizetype i = 0; i < images_.size(); ++i) {
      QLabel* label = plainLabel();
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      pagesColumn_->addWidget(label);
      pageLabels_.append(label);
    }
    // The stretch goes in after the last label, so a short bill's pages stay at the top.
    pagesColumn_->addStretch(1);
    layPages();
  }
  render();
}

// Works in logical pixels and scales back to device pixels at the end. An image 1600 pixels wide
// at ratio 2 is 800 logical: a 900 wide dialog has room for 820 and shows it whole, while a 680
// wide one has room for 600, so the scale is 0.75 and the result 1200 pixels. The floor of 100
// keeps the width positive in a very narrow dialog.
void BillPreviewDialog::layPages() {
  const int room = std::max(100, width() - 80);
  for (qsizetype i = 0; i < pageLabels_.size(); ++i) {
    const QImage& image = images_[i];
    const qreal logical = image.width() / image.devicePixelRatio();
    // Scaled down to fit, never up.
    const qreal scale = std::min<qreal>(1.0, room / logical);
    QImage shown = image.scaledToWidth(int(logical * scale * image.devicePixelRatio()), Qt::SmoothTransformation);
    shown.setDevicePixelRatio(image.devicePixelRatio());
    pageLabels_[i]->setPixmap(QPixmap::fromImage(shown));
  }
}

void BillPreviewDialog::resizeEvent(QResizeEvent* event) {
  Live<QDialog>::resizeEvent(event);
  // Resizes also arrive while the pages are still being made, when there is nothing to lay out.
  if (pages_) layPages();
}

// Prints the very pages on show. printing_ is set before the wait, so a second click returns at
// once, and the failure is caught so that the button comes back after it.
QCoro::Task<> BillPreviewDialog::print() {
  QPointer<BillPreviewDialog> self(this);
  if (!pages_ || printing_) co_return;
  printing_ = true;
  render();
  std::shared_ptr<BillPreviewPages> source = container_.read(billPreviewPagesProvider);
  std::exception_ptr failure;
  try {
    co_await source->print(container_, *pages_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showProblem(this, failure);
  printing_ = false;
  render();
}

void BillPreviewDialog::render() {
  const PosStrings s = t(this);
  setWindowTitle(s("preview.title"));
  description_->setText(s("preview.description"));
  // A failure wins over everything else; without one, the spinner stays until pages_ is set. A
  // failed build leaves Print disabled but payment open.
  if (failure_) {
    error_->setError(failure_);
    area_->setCurrentWidget(error_);
  } else {
    area_->setCurrentIndex(pages_ ? 2 : 0);
  }
  cancel_->setText(buttonLabel(s("desk.cancel")));
  print_->setText(buttonLabel(QStringLiteral("🖨  ") + s("preview.print")));
  print_->setEnabled(pages_.has_value() && !printing_);
  pay_->setText(buttonLabel(s("preview.pay")));
}

// Returns at once: open() does not wait for the cashier. The dialog holds its own copy of the bill
// and deletes itself on close. `done` gets false for any way out other than accepting, such as
// Cancel or Escape.
void showBillPreview(QWidget* parent, ProviderContainer& container, const CartState& bill, const PosContext& context,
                     const std::optional<QString>& registerName, const Decimal& total, std::function<void(bool)> done) {
  auto* dialog = new BillPreviewDialog(container, context, bill, total, registerName, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
  dialog->open();
}

}  // namespace ivrelt

#include "moc_bill_preview_dialog.cpp"
