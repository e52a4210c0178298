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

QCoro::Task<QByteArray> fetchLedgerBytes(std::shared_ptr<net::HttpClient> http, QString path, LedgerFormat format,
                                         LedgerQuery query) {
  net::RequestOptions options =
      api::detail::requestOptions("GET", QStringLiteral("/api/v1/app/pos/") + path, {}, net::ResponseType::bytes);
  for (auto it = query.cbegin(); it != query.cend(); ++it) options.query.push_back({it.key(), {it.value()}});
  api::detail::addQuery(options.query, "format", ledgerFormatName(format));
  const net::HttpResponse response = co_await http->fetch(std::move(options));
  co_return api::detail::responseFile(response,
                                      {format == LedgerFormat::pdf ? api::FileKind::pdf : api::FileKind::xlsx});
}

}  // namespace

QCoro::Task<QByteArray> downloadLedgerFile(std::shared_ptr<net::HttpClient> http, QString path, LedgerFormat format,
                                           LedgerQuery query) {
  QCoro::Task<QByteArray> fetch = fetchLedgerBytes(std::move(http), std::move(path), format, std::move(query));
  co_return co_await apiCall(std::move(fetch));
}

bool writeLedgerFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    qWarning().noquote() << "ledger file: cannot open:" << file.errorString();
    return false;
  }
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    qWarning().noquote() << "ledger file: cannot write:" << file.errorString();
    return false;
  }
  return true;
}

QCoro::Task<> saveLedgerFile(LedgerFileDeps deps, LedgerFormat format, QString fileName, QString path,
                             LedgerQuery query) {
  try {
    platform::SaveFileOptions options;
    options.suggestedName = ledgerFileName(fileName, format);
    options.types = {format == LedgerFormat::pdf
                         ? platform::FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}}
                         : platform::FileTypeGroup{QStringLiteral("Excel"), {QStringLiteral("xlsx")}}};
    const std::optional<QString> target = co_await deps.dialogs->saveFile(std::move(options));
    if (!target) co_return;
    QCoro::Task<QByteArray> download = downloadLedgerFile(deps.http, std::move(path), format, std::move(query));
    const QByteArray bytes = co_await std::move(download);
    if (!writeLedgerFile(*target, bytes)) throw ApiProblem::unknownProblem();
    deps.feedback->toast(deps.strings("dlg.saved", StringArgs{{QStringLiteral("path"), *target}}), ToastTone::good);
  } catch (...) {
    deps.feedback->problem(std::current_exception());
  }
}

QCoro::Task<> printLedgerPdf(LedgerFileDeps deps, QString fileName, QString path, LedgerQuery query) {
  try {
    QCoro::Task<QByteArray> download =
        downloadLedgerFile(deps.http, std::move(path), LedgerFormat::pdf, std::move(query));
    const QByteArray bytes = co_await std::move(download);
    if (deps.printing == nullptr) {
      throw ApiProblem(ApiProblemKind::unknown, {.messages = {deps.strings("desk.printer.unavailable")}});
    }
    // The finished file goes to the dialog as it came: the service laid its pages out.
    QCoro::Task<PrintOutcome> print =
        sendPdf(*deps.printing, PrintSettings{}, bytes, fileName, /*dialog=*/true, /*ownSettingsWhenDirect=*/false);
    co_await std::move(print);
  } catch (...) {
    deps.feedback->problem(std::current_exception());
  }
}

}  // namespace ivrelt
