#pragma once
// Ledger files the service renders (a statement or a report as PDF or spreadsheet): fetched as
// bytes through the main client, saved where the user picks or printed through the system dialog.
#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include <memory>

#include "features/ledgers/public/ledger_common.h"

namespace ivrelt {

class Feedback;
namespace net {
class HttpClient;
}
namespace platform {
class FileDialogs;
class Printing;
}  // namespace platform

// The bytes of "/api/v1/app/pos/" + path with the query and "format", through apiCall. Bytes
// without the asked format's signature (an empty body, an error page) fail as a problem, so they
// are never saved or printed as the file.
QCoro::Task<QByteArray> downloadLedgerFile(std::shared_ptr<net::HttpClient> http, QString path, LedgerFormat format,
                                           LedgerQuery query);

// What saving and printing need; the feedback tells the screen while it stands.
struct LedgerFileDeps {
  std::shared_ptr<net::HttpClient> http;
  platform::FileDialogs* dialogs = nullptr;
  platform::Printing* printing = nullptr;
  std::shared_ptr<Feedback> feedback;
  PosStrings strings;  // the screen's language
};

// Asks where first (cancelled: nothing is fetched), then fetches and writes the file whole or not
// at all; "Saved to …" or the problem. Never throws.
QCoro::Task<> saveLedgerFile(LedgerFileDeps deps, LedgerFormat format, QString fileName, QString path,
                             LedgerQuery query);
// Fetches the PDF and hands it unchanged to the system print dialog, the job named `fileName`.
// Never throws.
QCoro::Task<> printLedgerPdf(LedgerFileDeps deps, QString fileName, QString path, LedgerQuery query);

// Writes the bytes beside the target and renames them over it; false when that failed, and then
// no partial file is left.
bool writeLedgerFile(const QString& path, const QByteArray& bytes);

}  // namespace ivrelt
