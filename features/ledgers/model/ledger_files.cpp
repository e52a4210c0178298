/*
 * Fetches ledger files as bytes and either saves them to a path the user picks or sends them to
 * print. saveLedgerFile() asks for the path, then downloads, writes and shows a toast, while
 * printLedgerPdf() downloads a PDF and passes it to sendPdf(). Both catch whatever is thrown and
 * hand it to deps.feedback, so that object must live until they finish. The coroutines take their
 * arguments by value, because a reference could dangle once they wait.
 */
#include "features/ledgers/public/ledger_files.h"

#include <QDebug>
#include <QSaveFile>

#include <exception>
#include <utility>

#include "core/api/api_problem.h"
#include "core/api/endpoint_support.h"
#include "core/async/async.h"
#include "core/net/http_client.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/printing.h"
#include "core/screen/feedback.h"
#include "features/printing/public/print_output.h"

namespace ivrelt {

namespace {

// The values of these requests and notices are built here, outside the coroutines: g++ 12
// mis-compiles braced initialisation inside one.
net::RequestOptions ledgerFileRequest(const QString& path, LedgerFormat format, const LedgerQuery& query) {
  net::RequestOptions options =
      api::detail::requestOptions("GET", QStringLiteral("/api/v1/app/pos/") + path, {}, net::ResponseType::bytes);
  for (auto it = query.cbegin(); it != query.cend(); ++it) options.query.push_back({it.key(), {it.value()}});
  // The format is added here from the same value that later picks the expected file kind, so
  // callers leave it out of their query.
  api::detail::addQuery(options.query, "format", ledgerFormatName(format));
  return options;
}

QByteArray ledgerFileOf(const net::HttpResponse& response, LedgerFormat format) {
  return api::detail::responseFile(response, {format == LedgerFormat::pdf ? api::FileKind::pdf : api::FileKind::xlsx});
}

platform::SaveFileOptions ledgerSaveOptions(const QString& fileName, LedgerFormat format) {
  platform::SaveFileOptions options;
  options.suggestedName = ledgerFileName(fileName, format);
  options.types = {format == LedgerFormat::pdf
                       ? platform::FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}}
                       : platform::FileTypeGroup{QStringLiteral("Excel"), {QStringLiteral("xlsx")}}};
  return options;
}

QString ledgerSavedText(const PosStrings& strings, const QString& path) {
  return strings("dlg.saved", StringArgs{{QStringLiteral("path"), path}});
}

ApiProblem printingMissing(const PosStrings& strings) {
  return ApiProblem(ApiProblemKind::unknown, {.messages = {strings("desk.printer.unavailable")}});
}

// http is held by value in the coroutine's frame, which keeps the client alive until the response
// is there.
QCoro::Task<QByteArray> fetchLedgerBytes(std::shared_ptr<net::HttpClient> http, QString path, LedgerFormat format,
                                         LedgerQuery query) {
  net::RequestOptions options = ledgerFileRequest(path, format, query);
  const net::HttpResponse response = co_await http->fetch(std::move(options));
  co_return ledgerFileOf(response, format);
}

}  // namespace

QCoro::Task<QByteArray> downloadLedgerFile(std::shared_ptr<net::HttpClient> http, QString path, LedgerFormat format,
                                           LedgerQuery query) {
  QCoro::Task<QByteArray> fetch = fetchLedgerBytes(std::move(http), std::move(path), format, std::move(query));
  // The task given to apiCall() covers both the request and the reading of the file from the
  // response, so a failure in either passes through it.
  co_return co_await apiCall(std::move(fetch));
}

bool writeLedgerFile(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed save
  // therefore leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    qWarning().noquote() << "ledger file: cannot open:" << file.errorString();
    return false;
  }
  // A short write ends the test before commit() is called, so half a file never takes the target's
  // place.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    qWarning().noquote() << "ledger file: cannot write:" << file.errorString();
    return false;
  }
  return true;
}

QCoro::Task<> saveLedgerFile(LedgerFileDeps deps, LedgerFormat format, QString fileName, QString path,
                             LedgerQuery query) {
  try {
    platform::SaveFileOptions options = ledgerSaveOptions(fileName, format);
    const std::optional<QString> target = co_await deps.dialogs->saveFile(std::move(options));
    // Closing the dialog without a choice ends quietly, before anything is downloaded.
    if (!target) co_return;
    QCoro::Task<QByteArray> download = downloadLedgerFile(deps.http, std::move(path), format, std::move(query));
    const QByteArray bytes = co_await std::move(download);
    // Thrown so that a failed write reaches the catch below like a failed download. The cause
    // itself goes only to the log.
    if (!writeLedgerFile(*target, bytes)) throw ApiProblem::unknownProblem();
    deps.feedback->toast(ledgerSavedText(deps.strings, *target), ToastTone::good);
  } catch (...) {
    // current_exception() gives the problem only while it is being handled, so it is taken inside
    // the catch.
    deps.feedback->problem(std::current_exception());
  }
}

QCoro::Task<> printLedgerPdf(LedgerFileDeps deps, QString fileName, QString path, LedgerQuery query) {
  try {
    QCoro::Task<QByteArray> download =
        downloadLedgerFile(deps.http, std::move(path), LedgerFormat::pdf, std::move(query));
    const QByteArray bytes = co_await std::move(download);
    // A missing printing service becomes a problem with its own message, shown through the catch
    // below, and the pointer is not dereferenced.
    if (deps.printing == nullptr) throw printingMissing(deps.strings);
    // The finished file goes to the dialog as it came: the service laid its pages out.
    const PrintSettings settings;
    QCoro::Task<PrintOutcome> print =
        sendPdf(*deps.printing, settings, bytes, fileName, /*dialog=*/true, /*ownSettingsWhenDirect=*/false);
    // Awaited inside the try, so an exception from printing is reported in the same way as one
    // from the download.
    co_await std::move(print);
  } catch (...) {
    deps.feedback->problem(std::current_exception());
  }
}

}  // namespace ivrelt
