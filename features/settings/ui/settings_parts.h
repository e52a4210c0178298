#pragma once
// Small layout pieces the store settings tabs share.
#include <QLabel>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

class QLineEdit;

namespace ivrelt::settings {

// Widgets side by side, each with its share of the width.
QWidget* sideBySide(std::initializer_list<std::pair<QWidget*, int>> parts, QWidget* parent = nullptr);
// Widgets one under the other, `gap` apart.
QWidget* stacked(std::initializer_list<QWidget*> parts, int gap = 12, QWidget* parent = nullptr);
// A plain, wrapped line in the muted ink and the small body style.
QLabel* mutedLine(const char* name, QWidget* parent = nullptr);
// A label at the right end inside the input (the currency of an amount), kept clear of the text.
QLabel* addSuffix(QLineEdit* input);
// A thin line that runs while something loads.
QWidget* thinProgress(QWidget* parent = nullptr);

}  // namespace ivrelt::settings
