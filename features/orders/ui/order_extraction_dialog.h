#pragma once
// The dialog that hands a conversation to the service to read an order from: screenshots (chosen
// or pasted) and pasted text; it closes with what the service read, or with nothing.
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/orders.h"
#include "core/ui/live.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTemporaryDir;
class QToolButton;

namespace ivrelt {

class BusyButton;
class Callout;
class DialogAnswer;
class Feedback;
class OrderExtraction;
class ProviderContainer;
class RowList;
class Watch;

class OrderExtractionDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  OrderExtractionDialog(ProviderContainer& container, QWidget* parent, DialogAnswer* answer,
                        std::shared_ptr<std::optional<api::ExtractedOrderDto>> result);
  ~OrderExtractionDialog() override;

  OrderExtraction* model() const { return model_; }
  QPlainTextEdit* pasteField() const { return paste_; }
  QToolButton* pasteButton() const { return pasteButton_; }
  QPushButton* pickButton() const { return pick_; }
  RowList* chips() const { return chips_; }
  Callout* needsKey() const { return callout_; }
  QPushButton* setUpButton() const { return setUp_; }
  QPushButton* cancelButton() const { return cancel_; }
  BusyButton* goButton() const { return go_; }

  QCoro::Task<> pickFiles();
  void paste();
  QCoro::Task<> readConversation();

 protected:
  void render() override;

 private:
  void refresh();
  void finish();

  ProviderContainer& container_;
  QPointer<DialogAnswer> answer_;
  std::shared_ptr<std::optional<api::ExtractedOrderDto>> result_;
  std::shared_ptr<Feedback> feedback_;
  OrderExtraction* model_;
  QLabel* title_;
  QLabel* body_;
  RowList* chips_;
  QPushButton* pick_;
  QPlainTextEdit* paste_;
  QToolButton* pasteButton_;
  QLabel* counter_;
  Callout* callout_;
  QLabel* mistakes_;
  QPushButton* setUp_;
  QPushButton* cancel_;
  BusyButton* go_;
  Watch* accessWatch_;
  std::unique_ptr<QTemporaryDir> pasted_;
  int pastedCount_ = 0;
  bool answered_ = false;
};

// Opens the dialog over the screen and waits; none when it was cancelled or dismissed.
QCoro::Task<std::optional<api::ExtractedOrderDto>> showAiFillDialog(ProviderContainer& container, QWidget* screen);

}  // namespace ivrelt
