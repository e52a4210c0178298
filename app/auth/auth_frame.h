#pragma once
// The frame of every page shown before a shop is open, and the small parts those pages share.
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/state/provider_container.h"
#include "core/ui/app_colors.h"
#include "core/ui/live.h"
#include "core/ui/theme.h"

class QToolButton;

namespace ivrelt {

// Makes the brand mark and the licence texts reachable under ":/assets/" (idempotent).
void ensureBrandResources();

class Watch;

// The brand mark at a size in logical pixels.
QPixmap brandMark(int size);

// Full-window page: the brand mark, a card holding the child, the version line, and the language
// button in the top right corner. The column is `width` wide (narrower only in a narrower
// window), whatever its content asks for. Without a keyring a note under the card says that the
// sign-in lasts for this run only.
class AuthFrame : public Live<QWidget> {
  Q_OBJECT

 public:
  AuthFrame(QWidget* child, ProviderContainer& container, int width = 440, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  QToolButton* language_;
  QLabel* runOnly_;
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
// Up to `max` ASCII digits, nothing else: a code field's rule, without a pattern to compile (the
// sign-in page's fields are made before its first frame).
class DigitsValidator final : public QValidator {
 public:
  explicit DigitsValidator(int max, QObject* parent = nullptr);
  State validate(QString& input, int& position) const override;

 private:
  int max_;
};
// Lets only up to `max` digits be typed.
void digitsOnly(QLineEdit* field, int max);
// Sets the text only when it differs, so that the cursor stays where it is.
void syncText(QLineEdit* field, const QString& text);
void setLine(QLabel* label, const std::optional<QString>& text);

}  // namespace ivrelt
