#pragma once
// The system's printing through Qt and CUPS. The program loads it as a module of its own
// (qt_printing_module.cpp); tests link it directly.
#include <QPointer>
#include <QWidget>

#include <functional>

#include "core/platform/printing.h"

QT_BEGIN_NAMESPACE
class QPrinter;
QT_END_NAMESPACE

namespace ivrelt::platform {

// Shows the print dialog for `printer` over `parent`; true when the user accepted it, with the
// choices made (the printer, copies, a file to print to) left on `printer`.
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;

// Gives every button of a dialog the program did not lay out (the system print dialog) at least
// the room its text takes under the program's style sheet, whose padding the dialog's own layout
// does not expect: "Properties" was cut.
void fitForeignButtons(QWidget* dialog);

// The system's printing through CUPS (the default server, or the one CUPS_SERVER names); the
// print dialog is Qt's, over `parent`, unless another runner is given.
class QtPrinting final : public Printing {
 public:
  explicit QtPrinting(QWidget* parent = nullptr, PrintDialogRunner dialog = {});
  QStringList printerNames() override;
  QCoro::Task<std::vector<PrinterEntry>> printers() override;
  QCoro::Task<bool> printWithDialog(PrintRequest request, PdfSource pdf) override;
  QCoro::Task<bool> printDirect(PrinterEntry printer, PrintRequest request, PdfSource pdf) override;
  void printRaw(const QString& printer, const QString& documentName, const QByteArray& bytes) override;

 private:
  QPointer<QWidget> parent_;
  PrintDialogRunner dialog_;
};

}  // namespace ivrelt::platform
