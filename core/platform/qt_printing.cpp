/*
 * Lists printers and sends finished PDF or raw bytes to CUPS queues, one document to a job. Both
 * PDF methods obtain the bytes from the caller's source on the calling thread, then run sendJob on
 * a worker and await its result, which they reduce to true or false. printRaw instead runs sendJob
 * on the calling thread and turns each kind of failure into an exception with its own text. The
 * dialog only chooses the target and the copies: what is sent is the finished document, not
 * something painted on the QPrinter.
 */
#include <QAbstractButton>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtConcurrent>

#include <optional>

#include <qcoro/qcorofuture.h>

#include <cups/cups.h>

#include "core/platform/qt_printing.h"

namespace ivrelt::platform {

namespace {

// refused means that no document data was sent; partial means that a job was opened but writing
// the data or ending the request failed.
enum class JobResult { done, refused, partial };

// The size in points of the document's first page, from its first "/MediaBox [x0 y0 x1 y1]".
std::optional<QSizeF> firstPagePoints(const QByteArray& pdf) {
  // The raw bytes are searched without parsing the PDF, so a box inside a compressed object is not
  // found. No size means that the job goes out without paper options.
  const qsizetype at = pdf.indexOf("/MediaBox");
  if (at < 0) return std::nullopt;
  const qsizetype open = pdf.indexOf('[', at);
  const qsizetype close = open < 0 ? -1 : pdf.indexOf(']', open);
  if (open < 0 || close < 0 || close - open > 200) return std::nullopt;
  // simplified() folds line breaks and runs of blanks into single spaces, so a box written over
  // several lines still splits into four parts.
  const QList<QByteArray> parts = pdf.mid(open + 1, close - open - 1).simplified().split(' ');
  if (parts.size() != 4) return std::nullopt;
  double box[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    box[i] = parts[i].toDouble(&ok);
    if (!ok) return std::nullopt;
  }
  const QSizeF size(box[2] - box[0], box[3] - box[1]);
  // A box of 0 0 595.28 841.89 gives 595.28 by 841.89 points. Written as a negated test, it also
  // turns away NaN, for which each comparison is false.
  if (!(size.width() > 0 && size.height() > 0)) return std::nullopt;
  return size;
}

// One job of one document to a queue of the current thread's CUPS connection. With a page size
// the queue is asked for that paper as it is, not its own default scaled to fit.
JobResult sendJob(const QString& queue, const QString& title, const char* format, const QByteArray& bytes,
                  int copies = 1, std::optional<QSizeF> pagePoints = std::nullopt) {
  const QByteArray name = queue.toUtf8();
  const QByteArray titleUtf8 = title.toUtf8();
  int numOptions = 0;
  cups_option_t* options = nullptr;
  // cupsAddOption returns the new count and may move the array, so both must be carried into the
  // next call. It copies the text, so the temporary may go.
  if (copies > 1) numOptions = cupsAddOption("copies", QByteArray::number(copies).constData(), numOptions, &options);
  if (pagePoints) {
    // A page of 226.77 by 600 points becomes "Custom.226.77x600.00"; CUPS takes the numbers as
    // points when no unit follows. QByteArray::number writes a decimal point in any locale.
    const QByteArray media = "Custom." + QByteArray::number(pagePoints->width(), 'f', 2) + 'x' +
                             QByteArray::number(pagePoints->height(), 'f', 2);
    numOptions = cupsAddOption("media", media.constData(), numOptions, &options);
    numOptions = cupsAddOption("print-scaling", "none", numOptions, &options);
  }
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), titleUtf8.constData(), numOptions, options);
  cupsFreeOptions(numOptions, options);
  if (job == 0) return JobResult::refused;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, titleUtf8.constData(), format, 1) !=
      HTTP_STATUS_CONTINUE) {
    // The job already exists at this point, so it is cancelled rather than left in the queue
    // without a document.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
    return JobResult::refused;
  }
  const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), static_cast<size_t>(bytes.size())) ==
                       HTTP_STATUS_CONTINUE;
  // The request is ended in any case, so that the connection can carry the next one.
  const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
  // done says that the server accepted the whole document, not that paper came out.
  return written && finished ? JobResult::done : JobResult::partial;
}

bool queueExists(const QString& queue) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
  if (dest == nullptr) return false;
  cupsFreeDests(1, dest);
  return true;
}

std::vector<PrinterEntry> listPrinters() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<PrinterEntry> out;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& dest = dests[i];
    PrinterEntry entry;
    entry.id = QString::fromUtf8(dest.name);
    if (dest.instance != nullptr) entry.id += u'/' + QString::fromUtf8(dest.instance);
    // The option may be absent; cupsGetOption then returns null and the name becomes an empty
    // string.
    entry.name = QString::fromUtf8(cupsGetOption("printer-info", dest.num_options, dest.options));
    entry.isDefault = dest.is_default != 0;
    out.push_back(std::move(entry));
  }
  cupsFreeDests(count, dests);
  return out;
}

}  // namespace

void fitForeignButtons(QWidget* dialog) {
  dialog->ensurePolished();
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    // The style sheet must be applied before the size hint is asked for, or the hint would lack
    // its padding.
    button->ensurePolished();
    const QSize wanted = button->sizeHint();
    // This only ever enlarges: a minimum of 80x20 with a hint of 70x30 becomes 80x30.
    button->setMinimumSize(button->minimumSize().expandedTo(wanted));
    // A maximum below the hint would contradict the new minimum, so it is lifted.
    if (button->maximumWidth() < wanted.width()) button->setMaximumWidth(QWIDGETSIZE_MAX);
    if (button->maximumHeight() < wanted.height()) button->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

QtPrinting::QtPrinting(QWidget* parent, PrintDialogRunner dialog) : parent_(parent), dialog_(std::move(dialog)) {
  if (!dialog_) {
    dialog_ = [](QPrinter& printer, QWidget* over) {
      QPrintDialog shown(&printer, over);
      fitForeignButtons(&shown);
      return shown.exec() == QDialog::Accepted;
    };
  }
}

QStringList QtPrinting::printerNames() { return QPrinterInfo::availablePrinterNames(); }

QCoro::Task<std::vector<PrinterEntry>> QtPrinting::printers() {
  // The scheduler may be slow to answer; the UI thread does not wait for it.
  co_return co_await QtConcurrent::run(listPrinters);
}

QCoro::Task<bool> QtPrinting::printDirect(PrinterEntry printer, PrintRequest request, PdfSource pdf) {
  const QByteArray bytes = pdf();
  const QString queue = printer.id;
  const QString title = request.jobName;
  // An empty size leaves the choice of paper to the queue's own settings.
  const std::optional<QSizeF> pagePoints = request.useOwnSettings ? std::nullopt : firstPagePoints(bytes);
  // The worker gets copies of everything it needs and touches no member of this object.
  QFuture<JobResult> job = QtConcurrent::run(
      [queue, title, bytes, pagePoints] { return sendJob(queue, title, CUPS_FORMAT_PDF, bytes, 1, pagePoints); });
  const JobResult result = co_await job;
  co_return result == JobResult::done;
}

QCoro::Task<bool> QtPrinting::printWithDialog(PrintRequest request, PdfSource pdf) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(request.jobName);
  // This layout is only what the dialog starts from; it is not passed on to sendJob.
  printer.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
  // Cancelled: nothing is made or sent.
  if (!dialog_(printer, parent_)) co_return false;
  // The document is made only after the user accepts. If making it throws, no job has been opened
  // yet.
  const QByteArray bytes = pdf();
  // "Print to file" gets the finished document itself.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    QFile file(printer.outputFileName());
    co_return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }
  const QString queue = printer.printerName();
  const QString title = request.jobName;
  const int copies = printer.copyCount();
  // As a direct job: without the printer's own settings the pages go on their own paper at
  // 100 %, not fitted to the queue's default paper with its margins.
  const std::optional<QSizeF> pagePoints = request.useOwnSettings ? std::nullopt : firstPagePoints(bytes);
  QFuture<JobResult> job = QtConcurrent::run([queue, title, bytes, copies, pagePoints] {
    return sendJob(queue, title, CUPS_FORMAT_PDF, bytes, copies, pagePoints);
  });
  const JobResult result = co_await job;
  co_return result == JobResult::done;
}

void QtPrinting::printRaw(const QString& printer, const QString& documentName, const QByteArray& bytes) {
  // Asked first, so that an unknown queue gets its own message and not that of a refused job.
  if (!queueExists(printer)) {
    throw RawPrintError(QStringLiteral("Could not open the printer \"%1\".").arg(printer).toStdString());
  }
  switch (sendJob(printer, documentName, CUPS_FORMAT_RAW, bytes)) {
    case JobResult::done:
      return;
    case JobResult::refused:
      throw RawPrintError("The printer refused the job.");
    case JobResult::partial:
      throw RawPrintError("The printer took only part of it.");
  }
}

}  // namespace ivrelt::platform
