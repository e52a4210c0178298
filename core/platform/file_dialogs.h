#pragma once
#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/platform/platform_services.h"

namespace ivrelt::platform {

// One entry of a dialog's file-type list: a label and its extensions without the dot.
struct FileTypeGroup {
  QString label;
  QStringList extensions;
};

struct OpenFileOptions {
  QString title;
  std::vector<FileTypeGroup> types;
  bool multiple = false;
};

struct SaveFileOptions {
  QString title;
  QString suggestedName;
  std::vector<FileTypeGroup> types;
};

class FileDialogs : public PlatformService {
 public:
  using Interface = FileDialogs;
  static constexpr std::string_view kName = "fileDialogs";

  // The chosen files' full paths in the dialog's order; empty when cancelled.
  virtual QCoro::Task<QStringList> openFiles(OpenFileOptions options) = 0;
  // The chosen path, or nothing when cancelled.
  virtual QCoro::Task<std::optional<QString>> saveFile(SaveFileOptions options) = 0;
};

}  // namespace ivrelt::platform
