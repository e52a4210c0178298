#pragma once
// Saving a CSV export that the service made to a file the user picks.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <functional>

#include "core/api/api_problem.h"
#include "core/platform/file_dialogs.h"

namespace ivrelt {

// How the screen that started an export hears of its end; called only while it still exists.
struct CsvExportFeedback {
  std::function<void(const QString& path)> saved;   // the "desk.exported" notice, tone good
  std::function<void(const ApiProblem&)> failed;    // showProblem
};

// Asks for a path in the save dialog (nothing else happens when cancelled), fetches the text
// through apiCall and writes it with writeCsvFile. A failure of either reaches feedback.failed,
// a file error as the unknown problem; nothing is retried.
QCoro::Task<void> saveCsv(QPointer<QObject> screen, platform::FileDialogs& dialogs,
                          std::function<QCoro::Task<QString>()> fetch, QString suggestedName,
                          CsvExportFeedback feedback);

// Replaces the file with the UTF-8 byte-order mark and the text as UTF-8, unchanged.
// Returns false when it could not be written.
bool writeCsvFile(const QString& path, QStringView csv);

}  // namespace ivrelt
