#pragma once
#include <stdexcept>
#include <vector>

#include "core/platform/printing.h"

namespace ivrelt::test {

// The print service as scripted answers; it records every call.
class FakePrinting final : public platform::Printing {
 public:
  struct Job {
    bool dialog;
    QString printerId;
    QString printerName;
    QString jobName;
    bool ownSettings;
    QByteArray pdf;
  };
  QStringList printerNames() override { return {}; }
  QCoro::Task<std::vector<platform::PrinterEntry>> printers() override {
    if (listFails) throw std::runtime_error("scheduler gone");
    co_return installed;
  }
  QCoro::Task<bool> printWithDialog(platform::PrintRequest request, platform::PdfSource pdf) override {
    // As the real dialog: the bytes are asked for only once the user has accepted.
    jobs.push_back({true, {}, {}, request.jobName, request.useOwnSettings, dialogAnswer ? pdf() : QByteArray()});
    co_return dialogAnswer;
  }
  QCoro::Task<bool> printDirect(platform::PrinterEntry printer, platform::PrintRequest request,
                                platform::PdfSource pdf) override {
    jobs.push_back({false, printer.id, printer.name, request.jobName, request.useOwnSettings, pdf()});
    const size_t index = jobs.size() - 1;
    co_return index < answers.size() ? answers[index] : true;
  }
  void printRaw(const QString& printer, const QString& documentName, const QByteArray& bytes) override {
    raw.push_back({printer, documentName, bytes});
    if (rawError) throw platform::RawPrintError(rawError);
  }

  std::vector<platform::PrinterEntry> installed;
  bool listFails = false;
  bool dialogAnswer = true;
  std::vector<bool> answers;  // per direct job, in order; true past the end
  std::vector<Job> jobs;
  struct RawJob {
    QString printer;
    QString documentName;
    QByteArray bytes;
  };
  const char* rawError = nullptr;  // thrown by printRaw when set
  std::vector<RawJob> raw;
};

}  // namespace ivrelt::test
