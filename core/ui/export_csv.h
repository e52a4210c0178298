#pragma once
// Saving a CSV export that the service made to a file the user picks.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <functional>

#include "core/api/api_problem.h"
#include "core/platform/file_dialogs.h"

namespace ivrelt {

// Asks for a path in the save dialog (nothing else happens when cancelled), fetches the text
// through apiCall and writes it with writeCsvFile. The outcome is shown over the screen while it
// still stands: the "Saved to" notice, or the problem bar (a file error as the unknown
// problem); nothing is retried.
QCoro::Task<void> saveCsv(QPointer<QWidget> screen, platform::FileDialogs& dialogs,
                          std::function<QCoro::Task<QString>()> fetch, QString suggestedName);

// Replaces the file with the UTF-8 byte-order mark and the text as UTF-8, unchanged.
// Returns false when it could not be written.
bool writeCsvFile(const QString& path, QStringView csv);

}  // namespace ivrelt
