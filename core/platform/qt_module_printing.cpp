/*
 * Forwards printing calls to an implementation created by a loadable module, fetched by the first
 * call that needs it. The printing methods reach it through loaded(), directly or by way of
 * required(). Without a module the two list methods give empty lists, while the PDF methods and
 * printRaw throw.
 */
#include <QDebug>

#include "core/platform/module_entry.h"
#include "core/platform/qt_platform_services.h"
#include "core/platform/qt_printing_module.h"

namespace ivrelt::platform {

ModulePrinting::ModulePrinting(QWidget* parent, QString modulePath)
    : parent_(parent), modulePath_(std::move(modulePath)) {}

ModulePrinting::~ModulePrinting() = default;

Printing* ModulePrinting::loaded() {
  // One attempt is made per object. After a failed one impl_ stays null, so later calls return
  // null at once and failure_ keeps the text that required() reports.
  if (tried_) return impl_.get();
  tried_ = true;
  const auto create =
      reinterpret_cast<PrintingModuleEntry>(loadModuleEntry(modulePath_, kPrintingModuleEntry, "printing", &failure_));
  if (create == nullptr) return nullptr;
  impl_.reset(create(parent_.data()));
  return impl_.get();
}

Printing& ModulePrinting::required() {
  Printing* impl = loaded();
  if (!impl) throw PrintingUnavailable(("printing is unavailable: " + failure_).toStdString());
  return *impl;
}

QStringList ModulePrinting::printerNames() {
  Printing* impl = loaded();
  return impl ? impl->printerNames() : QStringList();
}

QCoro::Task<std::vector<PrinterEntry>> ModulePrinting::printers() {
  Printing* impl = loaded();
  if (!impl) co_return std::vector<PrinterEntry>{};
  co_return co_await impl->printers();
}

// Not printed would read as a cancelled dialog or a refused job: a missing module is a failure.
QCoro::Task<bool> ModulePrinting::printWithDialog(PrintRequest request, PdfSource pdf) {
  // This throws inside the coroutine, so PrintingUnavailable reaches the caller when the task is
  // awaited, not at the call itself.
  Printing& impl = required();
  co_return co_await impl.printWithDialog(std::move(request), std::move(pdf));
}

QCoro::Task<bool> ModulePrinting::printDirect(PrinterEntry printer, PrintRequest request, PdfSource pdf) {
  Printing& impl = required();
  co_return co_await impl.printDirect(std::move(printer), std::move(request), std::move(pdf));
}

void ModulePrinting::printRaw(const QString& printer, const QString& documentName, const QByteArray& bytes) {
  Printing* impl = loaded();
  if (!impl) throw RawPrintError(QStringLiteral("Could not open the printer \"%1\".").arg(printer).toStdString());
  impl->printRaw(printer, documentName, bytes);
}

}  // namespace ivrelt::platform
