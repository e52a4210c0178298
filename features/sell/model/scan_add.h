#pragma once
// A code from the scanner or the search field's Enter put on the bill: looked up on the service,
// or in this device's copy of the catalogue while offline; a receipt number that no product has
// opens the exchange, another unknown code offers to create the product. Also how a found or
// tapped item goes on the bill, and when the line editor opens for it.
#include <QList>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/ui/tone.h"
#include "features/pos/public/pos_context.h"
#include "features/till/public/cart.h"
#include "features/till/public/till_state.h"
#include "l10n/strings.h"

namespace ivrelt {

// A code as typed or scanned: Bengali digits as ASCII, surrounding blanks gone.
QString scanCode(QStringView raw);
// A receipt number: an optional prefix of 1 to 6 letters and a hyphen, then 4 to 7 digits.
bool isReceiptNumber(const QString& code);

// What putting an item on the bill does.
struct AddPlan {
  enum class Kind {
    editNew,      // the editor opens for the line as it would be; only its Apply changes the bill
    addThenEdit,  // the item goes on the bill, then the editor opens on its line for the serial
    addThenFocus  // the item goes on the bill, the focus goes back to the search field
  };
  Kind kind = Kind::addThenFocus;
  std::optional<CartLine> line;  // the editor's line for editNew
};
// Before the item goes on: whether a tapped item opens the editor (the shop edits every item on
// adding). `context` may be null.
AddPlan planAdd(const PosContext* context, const CartState& cart, const api::CounterItemDto& item, bool tapped);
// After it went on: the bill's line of the item when the editor must open for its serial.
std::optional<CartLine> serialEditorLine(const PosContext* context, const CartState& cart,
                                         const api::CounterItemDto& item);

// Scans take turns in the order their codes were read: each looks its code up at once, and puts
// its item on the bill only once every earlier scan has finished.
class ScanTurns {
 public:
  // A place in the line, taken when a code is read and given up when its holder ends.
  class Ticket {
   public:
    explicit Ticket(std::shared_ptr<ScanTurns> turns);
    ~Ticket();
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    // Awaited: resumes once every earlier ticket was given up (at once when none is left).
    struct Wait {
      ScanTurns* turns;
      int number;
      bool await_ready() const noexcept { return turns->front_ == number; }
      void await_suspend(std::coroutine_handle<> handle) { turns->waiting_[number] = handle; }
      void await_resume() const noexcept {}
    };
    Wait wait() const { return Wait{turns_.get(), number_}; }

   private:
    std::shared_ptr<ScanTurns> turns_;
    int number_;
  };

 private:
  void release(int number);
  void resumeIfWaiting(int number);

  int next_ = 0;
  int front_ = 0;
  std::set<int> released_;  // given up before their turn
  std::map<int, std::coroutine_handle<>> waiting_;
  std::weak_ptr<ScanTurns> self_;
  friend std::shared_ptr<ScanTurns> makeScanTurns();
};
std::shared_ptr<ScanTurns> makeScanTurns();

class ScanAdd {
 public:
  struct Hooks {
    // Both read afresh on every call; the context may be null while it loads.
    std::function<const PosContext*()> context;
    std::function<const TillState&()> till;
    // The service's lookup; fails with an ApiProblem, kind notFound for a code nobody has.
    std::function<QCoro::Task<api::CounterItemDto>(QString code, QString registerId)> lookup;
    // The quick product dialog: the created item, or none when closed without one.
    std::function<QCoro::Task<std::optional<api::CounterItemDto>>(QString registerId, QString code)> quickProduct;
    std::function<void(const QString& code)> openExchange;
    std::function<void()> scanOk;
    std::function<void()> scanBad;
    std::function<void(const QString& text, ToastTone tone)> toast;
    std::function<void(const ApiProblem& problem)> showProblem;
    std::function<PosStrings()> strings;
    // The till commands and the screen's parts.
    std::function<void(const api::CounterItemDto& item)> tillAdd;
    std::function<void(const CartLine& line, bool newLine)> openEditor;
    std::function<void()> markOffline;
    std::function<void()> goPay;
    std::function<void()> focusSearch;
    // The products listed under the search field, and emptying the field with a search at once.
    std::function<QList<api::CounterItemDto>()> listed;
    // Takes the submitted text out of the field (what was typed after it stays) and searches.
    std::function<void(const QString& submitted)> clearSearch;
  };

  explicit ScanAdd(Hooks hooks);
  ~ScanAdd();
  ScanAdd(const ScanAdd&) = delete;
  ScanAdd& operator=(const ScanAdd&) = delete;

  // True when the code was dealt with (an item added, or the exchange opened). Quiet: a code
  // that finds nothing stays silent, no sound, dialog or toast. Scans end in the order they
  // started; one whose shop, register or panel changed while it was looked up adds nothing. A
  // scan away from the bill panel is refused aloud: the bill is not changed while paying.
  QCoro::Task<bool> scan(QString code, bool quiet = false);
  // Puts the item on the bill; `tapped` when it was tapped in the grid.
  void add(const api::CounterItemDto& item, bool tapped = false);
  // The search field's Enter.
  QCoro::Task<> submit(QString text);

 private:
  // Where a scan started: an answer for another shop, register or panel is dropped.
  struct Origin {
    QString tenantId;
    std::optional<QString> registerId;
    TillPanel panel = TillPanel::bill;
    friend bool operator==(const Origin&, const Origin&) = default;
  };
  Origin originNow() const;
  QCoro::Task<bool> scanInTurn(QString raw, bool quiet, const ScanTurns::Ticket& ticket);
  bool offlineHit(const std::optional<QList<api::CounterItemDto>>& catalogue, const QString& code, bool quiet);

  Hooks hooks_;
  std::shared_ptr<ScanTurns> turns_ = makeScanTurns();
  // Gone with the screen: a late answer adds nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ivrelt
