#pragma once
// What a form holds while it is edited: for each field the value last loaded and the value now
// typed, whether it changed, its problem, and the change body built from the changed fields.
// The screen binds its inputs to the fields (core/ui/form_rows.h) and turns the problems, which
// are the form's own enumeration, into texts.
//
//   Draft<NameProblem> draft;
//   draft.addField("name", "Corner", FormDraft::trimmedOrNull);
//   draft.addCheck("name", [](const FormDraft& d) -> std::optional<NameProblem> { ... });
//   draft.setText("name", "  ");
//   draft.changes();  // {"name": null}
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/json.h"

namespace ivrelt {

class FormDraft : public QObject {
  Q_OBJECT

 public:
  // How a field's value goes into the change body; none sends it as held.
  using Send = std::function<Json(const Json& value)>;
  // A text trimmed, and JSON null when blank: a cleared field clears the stored value.
  static Json trimmedOrNull(const Json& value);
  // A text trimmed, and left as an empty text when blank.
  static Json trimmed(const Json& value);

  explicit FormDraft(QObject* parent = nullptr);

  // Declares a field with its loaded value; changes() and body() list fields in this order.
  // A key declared twice throws std::logic_error.
  void addField(const QString& key, Json loaded, Send send = {});
  bool hasField(const QString& key) const;
  QStringList keys() const;

  // Unknown keys throw std::out_of_range: a misspelt key is a fault of the form, never a blank.
  const Json& value(const QString& key) const;
  const Json& loaded(const QString& key) const;
  // The value as a text (empty unless it is one) or a flag (false unless true).
  QString text(const QString& key) const;
  bool flag(const QString& key) const;

  // An edit. The value the field already holds changes nothing and signals nothing, so an input
  // that writes back what the draft gave it needs no "filling" flag.
  void set(const QString& key, Json value);
  void setText(const QString& key, const QString& text);
  void setFlag(const QString& key, bool on);

  // Changed against the loaded value, as it would be sent.
  bool dirty(const QString& key) const;
  bool dirty() const;
  int dirtyCount() const;
  // A field once edited, or every field once a submit was tried: only then are problems shown.
  bool touched(const QString& key) const;
  void revealProblems();

  enum class Load {
    unlessDirty,  // a refetched record: ignored while unsaved edits are held
    always,       // the answer of a save, or a reset
  };
  // New loaded values, also the current ones, for the keys the record holds (others keep
  // theirs). False when ignored.
  bool load(const Json& record, Load mode = Load::unlessDirty);
  // Back to the loaded values.
  void discard();
  // The current values become the loaded ones (a save answered without a record to load).
  void markSaved();

  // The changed fields in declared order, each as its Send gives it (JSON null included).
  Json changes() const;
  // Every field as sent, for a form that sends its whole record.
  Json body() const;

  // Without the permission to edit, inputs show the values read-only.
  void setEditable(bool editable);
  bool editable() const { return editable_; }

 signals:
  // After any edit, load, discard or change of editability.
  void changed();

 protected:
  // Whether a field's check finds a problem; the typed Draft answers it.
  virtual bool hasProblem(const QString& key) const;

 private:
  struct Field {
    QString key;
    Json loaded;
    Json current;
    Send send;
    bool touched = false;
  };
  const Field& field(const QString& key) const;
  Field& field(const QString& key);
  static Json sent(const Field& f);
  static Json sentLoaded(const Field& f);
  static bool differs(const Field& f);

  std::vector<Field> fields_;
  bool revealed_ = false;
  bool editable_ = true;

 public:
  // A problem found and due to be shown: the field was edited or a submit was tried.
  bool showsProblem(const QString& key) const { return touched(key) && hasProblem(key); }
};

// A draft whose fields are checked into the form's own problem enumeration.
template <class Problem>
class Draft : public FormDraft {
 public:
  using Check = std::function<std::optional<Problem>(const FormDraft& draft)>;
  using FormDraft::FormDraft;

  // A field's check may read other fields (a compare-at price against the price).
  void addCheck(const QString& key, Check check) {
    (void)value(key);
    checks_.emplace_back(key, std::move(check));
  }
  // The field's first problem, shown or not.
  std::optional<Problem> problem(const QString& key) const {
    for (const auto& [k, check] : checks_)
      if (k == key)
        if (std::optional<Problem> p = check(*this)) return p;
    return std::nullopt;
  }
  // The problem as the screen shows it under the field: only once the field was touched.
  std::optional<Problem> shownProblem(const QString& key) const { return touched(key) ? problem(key) : std::nullopt; }
  // Every field's problem, in declared order.
  std::vector<std::pair<QString, Problem>> problems() const {
    std::vector<std::pair<QString, Problem>> found;
    for (const QString& key : keys())
      if (std::optional<Problem> p = problem(key)) found.emplace_back(key, *p);
    return found;
  }
  bool valid() const { return problems().empty(); }

 protected:
  bool hasProblem(const QString& key) const override { return problem(key).has_value(); }

 private:
  std::vector<std::pair<QString, Check>> checks_;
};

}  // namespace ivrelt
