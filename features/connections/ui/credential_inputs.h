#pragma once
// The credential form: one input per row of the schema, in schema order. It holds the typed
// texts only while its dialog lives; clear() drops them when the dialog closes.
#include <QMap>
#include <QPlainTextEdit>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

#include "core/ui/live.h"
#include "features/connections/model/credential_form.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

// A multi-line input whose text can be drawn as dots, for a private key: what is typed stays
// exactly as typed, and while hidden it cannot be copied out.
class SecretTextArea : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit SecretTextArea(QWidget* parent = nullptr);
  void setObscured(bool obscured);
  bool obscured() const { return obscured_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool obscured_ = false;
};

class CredentialInputs : public Live<QWidget> {
  Q_OBJECT

 public:
  CredentialInputs(std::vector<CredentialField> fields, bool editing, std::function<void()> onChanged,
                   QWidget* parent = nullptr);

  const std::vector<CredentialField>& fields() const { return fields_; }
  // A fresh copy of every input's text, by key.
  CredentialValues values() const;
  // From the first save attempt on, for the life of the dialog.
  void setShowErrors(bool show);
  // Empties every input; the dialog calls it as it closes.
  void clear();

  QLineEdit* lineInput(const QString& key) const { return lines_.value(key); }
  SecretTextArea* areaInput(const QString& key) const { return areas_.value(key); }
  QToolButton* revealButton(const QString& key) const { return toggles_.value(key); }
  QLabel* captionLine(const QString& key) const { return captions_.value(key); }
  QLabel* errorLine(const QString& key) const { return errors_.value(key); }
  bool revealed(const QString& key) const { return revealed_.contains(key); }

 protected:
  void render() override;

 private:
  QString textOf(const QString& key) const;

  std::vector<CredentialField> fields_;
  bool editing_;
  bool showErrors_ = false;
  std::function<void()> onChanged_;
  QSet<QString> revealed_;
  QMap<QString, QLineEdit*> lines_;
  QMap<QString, SecretTextArea*> areas_;
  QMap<QString, QToolButton*> toggles_;
  QMap<QString, QLabel*> captions_;
  QMap<QString, QLabel*> helps_;
  QMap<QString, QLabel*> errors_;
};

}  // namespace ivrelt
