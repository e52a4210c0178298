#pragma once
// The frame of every page shown before a shop is open, and the small parts those pages share.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/state/provider_container.h"
#include "core/ui/app_colors.h"
#include "core/ui/theme.h"

class QToolButton;

namespace ivrelt {

// Makes the brand mark and the licence texts reachable under ":/assets/" (idempotent).
void ensureBrandResources();

class Watch;

// The brand mark at a size in logical pixels.
QPixmap brandMark(int size);

// Full-window page: the brand mark, a card holding the child, the version line, and the language
// button in the top right corner.
class AuthFrame : public QWidget {
  Q_OBJECT

 public:
  AuthFrame(QWidget* child, ProviderContainer& container, int width = 440, QWidget* parent = nullptr);

 private:
  void render();

  ProviderContainer& container_;
  QToolButton* language_;
  QLabel* version_;
};

QLabel* authText(const QString& text, TextStyle TextTheme::*style, QColor AppColors::*ink = nullptr);
QPushButton* authButton(const QString& text, UiRole role);
// A caption above a field, and an error line under it (hidden while empty).
struct LabelledField {
  QWidget* box;
  QLabel* label;
  QLineEdit* field;
  QLabel* error;
};
LabelledField labelledField(const QString& label);
// Lets only up to `max` digits be typed.
void digitsOnly(QLineEdit* field, int max);
// Sets the text only when it differs, so that the cursor stays where it is.
void syncText(QLineEdit* field, const QString& text);
void setLine(QLabel* label, const std::optional<QString>& text);
// Calls `render` whenever the interface language changes.
void onLanguageChange(QWidget* widget, std::function<void()> render);

}  // namespace ivrelt
