#pragma once
#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

#include "core/platform/platform_services.h"

namespace ivrelt::platform {

// One installed printer as the system lists it. `name` may be empty: show the id then.
struct PrinterEntry {
  QString id;
  QString name;
  bool isDefault = false;

  friend bool operator==(const PrinterEntry&, const PrinterEntry&) = default;
};

struct PrintRequest {
  QString jobName;
  // The printer's own defaults (tray, scaling, duplex) apply; off, the document's page sizes
  // are asked for as they are.
  bool useOwnSettings = true;
};

// Called once per job for the finished PDF bytes.
using PdfSource = std::function<QByteArray()>;

// A raw job that did not go through; the message is for the user.
class RawPrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system's printing could not be reached at all (its module did not load): a failure of the
// print, never an answer of "not printed". The message says why, for the log.
class PrintingUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Printing : public PlatformService {
 public:
  using Interface = Printing;
  static constexpr std::string_view kName = "printing";

  // The names of the printers the system knows, in its order.
  virtual QStringList printerNames() = 0;
  // The installed printers with their identifiers, display names and the system default.
  virtual QCoro::Task<std::vector<PrinterEntry>> printers() = 0;
  // Asks through the system print dialog; true when the job was printed, false when cancelled.
  // This and printDirect throw PrintingUnavailable when there is no printing to ask.
  virtual QCoro::Task<bool> printWithDialog(PrintRequest request, PdfSource pdf) = 0;
  // Sends the PDF to one printer without asking; true when the job was accepted.
  virtual QCoro::Task<bool> printDirect(PrinterEntry printer, PrintRequest request, PdfSource pdf) = 0;
  // Sends `bytes` untouched as one job named `documentName` to the installed printer `printer`.
  // Throws RawPrintError: "Could not open the printer "<name>".", "The printer refused the
  // job." or "The printer took only part of it."
  virtual void printRaw(const QString& printer, const QString& documentName, const QByteArray& bytes) = 0;
};

}  // namespace ivrelt::platform
