#pragma once
// The dialog that edits one bill line: quantity, serial numbers (picked from the units in stock
// or typed), price, discount and note. The bill changes only through Apply or Remove. One is built
// per window and kept, hidden, between uses (openLineEditor); each opening starts it afresh.
#include <QDialog>
#include <QStringList>

#include <QMetaObject>

#include <functional>
#include <optional>

#include "core/state/provider_container.h"
#include "core/ui/kept_dialog.h"
#include "core/ui/live.h"
#include "features/pos/public/pos_context.h"
#include "features/till/model/cart.h"
#include "features/till/model/line_editor_model.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class LineEditorDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  // `adding`: the line is not on the bill yet; it gets there only through Apply.
  LineEditorDialog(ProviderContainer& container, CartLine line, PosContext context, bool adding,
                   QWidget* parent = nullptr);
  // Made ahead of any opening, for no line: its reopen() starts it; buildStep() readies it.
  struct Ahead {};
  LineEditorDialog(ProviderContainer& container, PosContext context, QWidget* parent, Ahead);

  // One part of readying an editor made ahead for its show; false once there is nothing left.
  bool buildStep();
  bool readied() const { return ahead_.done(); }

  // The next opening, for `line`: every field, the serials and their picker, the cost shown and
  // the focus start afresh; serials still on their way to the last opening are dropped.
  void reopen(CartLine line, PosContext context, bool adding);
  // One opening's ties to the widget that opened it: codes scanned into the numbers go to
  // `scanSink` and `closed` runs once when this opening closes, both only while `owner` stands;
  // the editor closes should `owner` go first.
  void bindOpening(QWidget* owner, std::function<void(const QString& code)> scanSink, std::function<void()> closed);
  ProviderContainer& container() const { return container_; }

  LineFields fields() const;
  QPushButton* applyButton() const { return apply_; }
  const std::optional<QStringList>& inStock() const { return inStock_; }
  QLineEdit* quantityField() const { return quantity_; }
  // Where a code scanned into the quantity, price or discount goes; the field keeps its value.
  void setScanSink(std::function<void(const QString& code)> sink) { scanSink_ = std::move(sink); }

 protected:
  void render() override;

 private:
  QCoro::Task<> loadSerials();
  void apply();
  void serialsEdited();
  // Built the first time a line that tracks its serial numbers opens the editor.
  void buildSerials();
  void build();
  void start();

  ProviderContainer& container_;
  CartLine line_;
  // The bill's line when the editor opened; none when it adds one.
  std::optional<CartLine> opened_;
  PosContext context_;
  bool adding_;
  DiscountType type_;
  std::optional<QStringList> inStock_;
  bool costShown_ = false;
  // The line's serials as it came, for a line without the serials' section.
  QString startSerials_;
  std::function<void(const QString& code)> scanSink_;
  std::function<void()> closed_;
  QMetaObject::Connection ownerGone_;
  // Counts the openings, so that serials fetched for an earlier one are dropped.
  int opening_ = 0;
  QVBoxLayout* column_;

  QLabel* title_;
  QWidget* costRow_;
  QLabel* cost_;
  QToolButton* costToggle_;
  QLabel* quantityLabel_;
  QLineEdit* quantity_;
  // The serials' section, only for an item that tracks its serial numbers.
  QWidget* serialBox_ = nullptr;
  QLabel* serialsLabel_ = nullptr;
  QPlainTextEdit* serials_ = nullptr;
  QLabel* serialsCount_ = nullptr;
  QLabel* serialsMismatch_ = nullptr;
  QWidget* stockBox_ = nullptr;
  QLabel* stockLabel_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLabel* stockNone_ = nullptr;
  QListWidget* chips_ = nullptr;
  QWidget* discountBox_;
  QLabel* priceLabel_;
  QLineEdit* price_;
  QLabel* listPrice_;
  QLabel* discountHeading_;
  QPushButton* amountType_;
  QPushButton* percentType_;
  QLineEdit* discount_;
  QLabel* capped_;
  QLabel* noteLabel_;
  QLineEdit* note_;
  QPushButton* remove_;
  QPushButton* cancel_;
  QPushButton* apply_;
  AheadSteps ahead_;
};

// Opens the line editor of `owner`'s window for `line`: the kept one when it is free, else one for
// this opening only. See LineEditorDialog::bindOpening for `scanSink` and `closed`.
LineEditorDialog* openLineEditor(QWidget* owner, ProviderContainer& container, const CartLine& line,
                                 const PosContext& context, bool adding,
                                 std::function<void(const QString& code)> scanSink, std::function<void()> closed);
// Makes the kept editor of `context`'s window a while after the till's first frame, a part a turn,
// so that the first opening only starts it and shows it.
void prepareLineEditor(QWidget* context, ProviderContainer& container);

}  // namespace ivrelt
