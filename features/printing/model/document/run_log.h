#pragma once
// What the elements drew, as lines of text, for tests and for checking a layout by eye without
// comparing pixels. Only recorded while a RunLog exists on the painting thread.
#include <QString>
#include <QStringList>

namespace ivrelt::doc {

class RunLog {
 public:
  RunLog();
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  const QStringList& lines() const { return lines_; }
  // Adds a line to the innermost log of this thread, if there is one.
  static void record(const QString& line);
  static bool active();

 private:
  QStringList lines_;
  RunLog* outer_;
};

}  // namespace ivrelt::doc
