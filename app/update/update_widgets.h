#pragma once
// The updater's screen elements: the button, the once-per-run prompt and the two dialogs.
#include <QDialog>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "app/update/updater.h"
#include "core/state/watch.h"
#include "core/ui/live.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ivrelt {

class BusyButton;

// Shows the download dialog for the offer, modal; ends when it closes.
QCoro::Task<> runUpdate(QWidget* context, UpdateOffer offer);

// The download and check, then (Windows) the installer start or (elsewhere) the file's place.
class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  UpdateDialog(UpdateOffer offer, QWidget* parent = nullptr);
  UpdateDialogController& controller() { return *controller_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void render();

  UpdateDialogController* controller_;
  QLabel* message_;
  QLabel* location_;
  QProgressBar* progress_;
  BusyButton* retry_;
  bool started_ = false;
};

// "Ivrelt {version} is out": accepted installs, the skip button answers false.
class UpdateOfferDialog : public QDialog {
  Q_OBJECT

 public:
  UpdateOfferDialog(const UpdateOffer& offer, const QString& currentVersion, QWidget* parent = nullptr);
  // true install, false skip, none dismissed.
  std::optional<bool> answer() const { return answer_; }

 private:
  std::optional<bool> answer_;
};

// "Update to {version}" while an installable offer exists (also a skipped one); else nothing.
class UpdateButton : public Live<QWidget> {
  Q_OBJECT

 public:
  UpdateButton(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  QPushButton* button_;
  std::optional<UpdateOffer> offer_;
  Watch watch_;
};

// Placed once in the shell; asks about each pending offer once per run.
class UpdatePrompt : public QWidget {
  Q_OBJECT

 public:
  UpdatePrompt(ProviderContainer& container, QWidget* parent = nullptr);

 private:
  UpdatePromptController* controller_;
};

}  // namespace ivrelt
