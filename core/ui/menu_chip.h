#pragma once
// A filter chip that opens a menu of entries, one of them checked: an icon, a label (the chosen
// entry's or the filter's name), a tooltip, and a highlighted ground while its filter is set.
// Entries are tall enough to tap and indented by their depth in a tree (a category's).
#include <QPushButton>

#include <functional>
#include <optional>
#include <vector>

#include "core/ui/glyphs.h"
#include "core/ui/list_view.h"

class QMenu;

namespace ivrelt {

class MenuChip : public QPushButton {
  Q_OBJECT

 public:
  using OnChosen = std::function<void(const std::optional<QString>&)>;
  MenuChip(Glyph glyph, OnChosen onChosen, QWidget* parent = nullptr);

  void setLabel(const QString& label, const QString& tip);
  // The entry whose value equals `checked` is checked (an entry without value for none). The
  // menu is rebuilt only when the entries changed.
  void setEntries(const std::vector<Choice>& entries, const std::optional<QString>& checked);
  void setHighlighted(bool on);
  bool highlighted() const { return highlighted_; }

  QMenu* entryMenu() const { return menu_; }
  const std::vector<Choice>& entries() const { return entries_; }
  // The text of an entry as its menu shows it, indentation included.
  QString entryText(std::size_t index) const;

  static constexpr int kEntryHeight = 48;
  static constexpr int kIndentPerLevel = 14;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void renderLook();

  Glyph glyph_;
  OnChosen onChosen_;
  QMenu* menu_;
  std::vector<Choice> entries_;
  std::optional<QString> checked_;
  bool highlighted_ = false;
  bool restyling_ = false;
};

}  // namespace ivrelt
