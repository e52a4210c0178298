#pragma once
// Counting one serial-numbered variant at one location: scan every unit on the shelf, check the
// list against the books, choose what to remove, add or put back in stock, and save one count.
// The dialog refreshes no stock itself; its caller does when it answers true.
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/ui/live.h"
#include "features/inventory/model/serial_count.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace ivrelt {
class BusyButton;
class DialogHeader;
class PosStrings;
class ProviderContainer;
class RowList;
}  // namespace ivrelt

namespace ivrelt::inventory {

// One group of serials with a choice: its header with the choose-all button, its hint, and a
// row per serial with the action or, once chosen, what will happen and "Undo".
class SerialGroup : public QWidget {
  Q_OBJECT

 public:
  SerialGroup(SerialChoice choice, bool danger, QWidget* parent = nullptr);

  SerialChoice choice() const { return choice_; }
  QPushButton* allButton() const { return all_; }
  // The row's button: the action, or "Undo" once chosen; none for a serial not listed.
  QPushButton* button(const QString& serial) const;
  // What the row says once chosen; none for a serial not listed.
  QLabel* chosenLabel(const QString& serial) const;
  // Shows the model's serials of this group; `second` gives a line under a serial (or none).
  void show(const PosStrings& s, const SerialCountModel& model, const QString& title, const QString& hint,
            const QString& action, const QString& chosenText,
            const std::function<std::optional<QString>(qsizetype)>& second);

 signals:
  void toggled(const QString& serial);
  void toggledAll();

 private:
  SerialChoice choice_;
  bool danger_;
  QLabel* title_;
  QPushButton* all_;
  QLabel* hint_;
  RowList* rows_;
};

class SerialCountDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  SerialCountDialog(QWidget* parent, ProviderContainer& container, api::StockLevelDto level);

  const SerialCountModel& model() const { return *model_; }
  QPlainTextEdit* scanField() const { return scan_; }
  // The chips of the scanned serials, in order; a click removes its serial.
  QList<QPushButton*> chipButtons() const;
  QPushButton* checkButton() const { return check_; }
  QLabel* problemLine() const { return problem_; }
  SerialGroup* group(SerialChoice choice) const;
  QWidget* results() const { return results_; }
  QLabel* summaryLine() const { return summary_; }
  QLineEdit* noteField() const { return note_; }
  BusyButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  QToolButton* foundToggle() const { return foundToggle_; }
  QLabel* blockedLine(qsizetype index) const;
  void reject() override;

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void takeField();
  void syncChips();
  QCoro::Task<> runCheck();
  QCoro::Task<> runSave();
  QCoro::Task<> askToClose();

  ProviderContainer& container_;
  std::shared_ptr<SerialCountModel> model_;
  bool asking_ = false;
  DialogHeader* header_;
  QLabel* intro_;
  QLabel* scanLabel_;
  QPlainTextEdit* scan_;
  QLabel* scanHint_;
  QWidget* chips_;
  QStringList chipped_;
  QPushButton* check_;
  QLabel* problem_;
  QWidget* results_;
  QLabel* foundOf_;
  SerialGroup* remove_;
  SerialGroup* add_;
  SerialGroup* restore_;
  QWidget* blocked_;
  QLabel* blockedTitle_;
  QLabel* blockedHint_;
  RowList* blockedRows_;
  QToolButton* foundToggle_;
  QLabel* foundList_;
  QLabel* unnumbered_;
  QLabel* noteLabel_;
  QLineEdit* note_;
  QLabel* summary_;
  QPushButton* cancel_;
  BusyButton* save_;
};

// True when the count was saved; false when cancelled or dismissed.
QCoro::Task<bool> showSerialCountDialog(QWidget* context, ProviderContainer& container, api::StockLevelDto level);

// Makes this dialog the one the counter's stock screen opens for a serial-numbered row.
void installSerialCountLauncher();

}  // namespace ivrelt::inventory
