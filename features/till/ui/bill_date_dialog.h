#pragma once
// The bill-date dialog: today or one of the three days before it as chips, any of the 31 days
// before today from a calendar, or Cancel.
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/ui/live.h"

class QLabel;
class QPushButton;

namespace ivrelt {

class ChoiceTile;

class BillDateDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  BillDateDialog(std::optional<QString> current, QWidget* parent = nullptr);

  // Set when the dialog closed with a choice: empty for today.
  const std::optional<QString>& chosen() const { return chosen_; }
  const QDate& today() const { return today_; }
  // The calendar's dialog; opens modal and hands back the picked day.
  void openCalendar();
  void choose(const QString& day);

 protected:
  void render() override;

 private:
  std::optional<QString> current_;
  QDate today_;
  std::optional<QString> chosen_;
  QLabel* description_;
  QList<ChoiceTile*> chips_;
  QPushButton* other_;
  QPushButton* cancel_;
};

// Opens the dialog; `done` runs only when a day was chosen, with none for today.
void pickBillDate(QWidget* parent, const std::optional<QString>& current,
                  std::function<void(const std::optional<QString>&)> done);

}  // namespace ivrelt
