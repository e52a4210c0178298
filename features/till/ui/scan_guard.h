#pragma once
// A barcode scanner is a keyboard: its burst goes into whatever field has the focus and its
// Enter submits that field. On a field where a code has no place (an amount, a quantity) or must
// not mix with what the cashier types (the search field), the guard takes such a burst back out:
// the field holds again what it held before the burst, the burst's Enter goes no further, and
// the code goes to the guard's sink as a scan.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "features/till/model/scan_buffer.h"

class QLineEdit;

namespace ivrelt {

class ScanGuard : public QObject {
  Q_OBJECT

 public:
  using Sink = std::function<void(const QString& code)>;
  // Lives with the field.
  explicit ScanGuard(QLineEdit* field, Sink sink = {});

  void setSink(Sink sink) { sink_ = std::move(sink); }
  // The guard of a field, or null.
  static ScanGuard* of(const QLineEdit* field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Before {
    QString text;
    int cursor = 0;
    bool allSelected = false;
  };

  QPointer<QLineEdit> field_;
  Sink sink_;
  ScanBuffer buffer_;
  std::optional<Before> before_;  // the field before the first key of the run being collected
};

// Guards `field` and returns it; a field already guarded gets the new sink.
QLineEdit* guardFromScans(QLineEdit* field, ScanGuard::Sink sink = {});

}  // namespace ivrelt
