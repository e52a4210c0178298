/*
 * Takes an export from the save dialog through the fetch to a file on disk and then reports the
 * outcome. The path is asked for before the fetch, so a cancelled dialog costs no request, and
 * writeCsvFile turns each file failure into false, which saveCsv shows like a failed request.
 */
#include "core/ui/export_csv.h"

#include "core/ui/feedback.h"
#include "l10n/strings.h"

#include <QDebug>
#include <QSaveFile>

#include <utility>

#include "core/async/async.h"
#include "core/files/private_files.h"

namespace ivrelt {

bool writeCsvFile(const QString& path, QStringView csv) {
  // Written beside the target and renamed over it: an old export is never left half replaced.
  QSaveFile file(path);
  if (!openPrivate(file)) {
    qWarning().noquote() << "saveCsv: cannot open the file:" << file.errorString();
    return false;
  }
  static constexpr char kBom[] = "\xEF\xBB\xBF";
  const QByteArray bytes = QByteArray(kBom, 3) + csv.toUtf8();
  // Until commit() succeeds the target keeps its old content; returning early drops the temporary
  // file.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    qWarning().noquote() << "saveCsv: cannot write the file:" << file.errorString();
    return false;
  }
  return true;
}

QCoro::Task<void> saveCsv(QPointer<QWidget> screen, platform::FileDialogs& dialogs,
                          std::function<QCoro::Task<QString>()> fetch, QString suggestedName) {
  platform::SaveFileOptions options;
  options.suggestedName = std::move(suggestedName);
  options.types = {{QStringLiteral("CSV"), {QStringLiteral("csv")}}};
  const std::optional<QString> path = co_await dialogs.saveFile(std::move(options));
  if (!path) co_return;

  std::optional<ApiProblem> problem;
  try {
    const QString csv = co_await apiCall(fetch());
    if (!writeCsvFile(*path, csv)) problem = ApiProblem::unknownProblem();
  } catch (const ApiProblem& p) {
    problem = p;
  }
  // The screen may have been destroyed during either wait; by now the file is already written, and
  // only the notice is skipped.
  if (screen.isNull()) co_return;
  if (problem) {
    showProblem(screen, *problem);
  } else {
    showToast(screen, t(screen)("desk.exported", StringArgs{{QStringLiteral("path"), *path}}), ToastTone::good);
  }
}

}  // namespace ivrelt
