#pragma once
// The elements settings pages are made of (and the order, purchase and counter settings forms
// use some of): each made once and changed through setters, texts already translated by the
// page and shown as plain text.
//
//   SaveBar        "{count} unsaved changes", Discard and the busy Save (Ctrl+S too); hidden at 0
//   SettingSwitch  a title, an optional hint and a switch; disabled without a handler
//   Callout        a rounded box in a tone's soft colour: icon, optional title, selectable text
//   ViewOnlyNotice the Callout of a page shown without the permission to change it
//   CopyField      a label over a monospaced, selectable value with a copy button
//   GroupTitle     a section's title and optional hint, with the gap under them
//   TabBody        a tab's sections in one scrolling column (at most 980 wide) over its SaveBar.
//                  The pages of a QTabWidget stay alive with their state while another is shown,
//                  so typed edits survive a switch of tabs.
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/ui/attempt.h"
#include "core/ui/busy_button.h"
#include "core/ui/live.h"
#include "core/ui/tone.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class SaveBar : public Live<QFrame> {
  Q_OBJECT

 public:
  explicit SaveBar(QWidget* parent = nullptr);

  QLabel* countLine() const { return count_; }
  QPushButton* discardButton() const { return discard_; }
  BusyButton* saveButton() const { return save_; }
  int count() const { return shownCount_; }

  // 0 hides the bar.
  void setCount(int count);
  // None while saving is not allowed: Save is off, Discard still works.
  void setOnSave(BusyButton::Action onSave);
  void setOnDiscard(std::function<void()> onDiscard);

 protected:
  void render() override;

 private:
  int shownCount_ = 0;
  std::function<void()> onDiscard_;
  QLabel* icon_;
  QLabel* count_;
  QPushButton* discard_;
  BusyButton* save_;
};

class SettingSwitch : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit SettingSwitch(QWidget* parent = nullptr);

  QCheckBox* toggle() const { return switch_; }
  void setTitle(const QString& title);
  void setHint(const std::optional<QString>& hint);
  // Shown as given; only a toggle by the user calls the handler.
  void setValue(bool value);
  // None: the row is disabled.
  void setOnChanged(std::function<void(bool)> onChanged);

 protected:
  void render() override;

 private:
  std::function<void(bool)> onChanged_;
  QLabel* title_;
  QLabel* hint_;
  QCheckBox* switch_;
};

class Callout : public Live<QFrame> {
  Q_OBJECT

 public:
  explicit Callout(Tone tone = Tone::info, QWidget* parent = nullptr);

  QLabel* titleLine() const { return title_; }
  QLabel* textLine() const { return text_; }
  Tone tone() const { return tone_; }
  void setTitle(const std::optional<QString>& title);
  void setText(const QString& text);
  void setTone(Tone tone);

 protected:
  void render() override;

 private:
  Tone tone_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* text_;
};

class ViewOnlyNotice : public Callout {
  Q_OBJECT

 public:
  explicit ViewOnlyNotice(QWidget* parent = nullptr);

 protected:
  void render() override;
};

class CopyField : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit CopyField(CopyOptions options = {}, QWidget* parent = nullptr);

  QLabel* valueLine() const { return value_; }
  QToolButton* copyButton() const { return copy_; }
  void setLabel(const QString& label);
  void setValue(const QString& value);

 protected:
  void render() override;

 private:
  CopyOptions options_;
  QLabel* label_;
  QFrame* box_;
  QLabel* value_;
  QToolButton* copy_;
};

class GroupTitle : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit GroupTitle(QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setHint(const std::optional<QString>& hint);

 protected:
  void render() override;

 private:
  QLabel* title_;
  QLabel* hint_;
};

class TabBody : public QWidget {
  Q_OBJECT

 public:
  explicit TabBody(QWidget* parent = nullptr);
  // Below the sections before it, 14 apart.
  void addSection(QWidget* section);
  SaveBar* saveBar() const { return saveBar_; }

 private:
  QVBoxLayout* sections_;
  SaveBar* saveBar_;
};

}  // namespace ivrelt
