#pragma once
// Small parts the till's panels share: a text box in a tone, a choice tile, and plain-text
// labels in a tone's colour. Their colours follow the theme by themselves.
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <optional>

#include "core/ui/live.h"
#include "core/ui/tone.h"
#include "features/till/model/till_state.h"

namespace ivrelt {

// Text on a rounded box in the tone's colours; always plain text, wrapped.
class ToneBox : public Live<QLabel> {
  Q_OBJECT

 public:
  explicit ToneBox(Tone tone, QWidget* parent = nullptr);
  void setTone(Tone tone);
  Tone tone() const { return tone_; }

 protected:
  void render() override;

 private:
  Tone tone_;
};

// A tile of a one-line choice, 44 px high; selected in the accent colour. A disabled tile is
// drawn faded and takes no clicks.
class ChoiceTile : public Live<QPushButton> {
  Q_OBJECT

 public:
  explicit ChoiceTile(QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  void setAccent(bool accent);

 protected:
  void render() override;
  void changeEvent(QEvent* event) override;

 private:
  bool selected_ = false;
  bool accent_ = false;
};

// Line icons of the till that the kit's set lacks, in a colour.
QIcon personIcon(const QColor& color);
QIcon calendarIcon(const QColor& color);

// A plain-text label; its colour is the tone's text colour, or the normal ink without one.
QLabel* plainLabel(QWidget* parent = nullptr);
void setToneInk(QLabel* label, std::optional<Tone> tone);

// After the till refused a change of the bill: says why, with the error sound, so that a tap or a
// key never fails unseen. Nothing when the till takes changes.
void sayBillRefused(QWidget* where, const TillState& till);

}  // namespace ivrelt
