#pragma once
// A code from the scanner or the search field's Enter put on the bill: looked up on the service,
// or in this device's copy of the catalogue while offline; a receipt number that no product has
// opens the exchange, another unknown code offers to create the product. Also how a found or
// tapped item goes on the bill, and when the line editor opens for it.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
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
class OfflineIndex;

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

// How long the pay key waits for the scans read before it.
inline constexpr std::chrono::milliseconds kPayWaitsForScans{2500};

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
    // As wait, but resumes after `bound` at the latest; true when it is this ticket's turn.
    struct WaitAtMost {
      ScanTurns* turns;
      int number;
      std::chrono::milliseconds bound;
      bool await_ready() const noexcept { return turns->front_ == number; }
      void await_suspend(std::coroutine_handle<> handle) {
        turns->waiting_[number] = handle;
        turns->timeOutLater(number, bound);
      }
      bool await_resume() const noexcept { return turns->front_ == number; }
    };
    WaitAtMost waitAtMost(std::chrono::milliseconds bound) const { return WaitAtMost{turns_.get(), number_, bound}; }
    bool inTurn() const { return turns_->front_ == number_; }

   private:
    std::shared_ptr<ScanTurns> turns_;
    int number_;
  };

 private:
  void release(int number);
  void resumeIfWaiting(int number);
  void timeOutLater(int number, std::chrono::milliseconds bound);

  int next_ = 0;
  int front_ = 0;
  std::set<int> released_;  // given up before their turn
  std::map<int, std::coroutine_handle<>> waiting_;
  std::weak_ptr<ScanTurns> self_;
  friend std::shared_ptr<ScanTurns> makeScanTurns();
};
std::shared_ptr<ScanTurns> makeScanTurns();

// A scan's outputs for the screen are its signals; what it reads and changes is its counter.
class ScanAdd : public QObject {
  Q_OBJECT

 public:
  // The till a scan works on, read afresh on every call.
  class Counter {
   public:
    // May be null while it loads.
    virtual const PosContext* context() const = 0;
    virtual const TillState& till() const = 0;
    // The service's lookup; fails with an ApiProblem, kind notFound for a code nobody has.
    virtual QCoro::Task<api::CounterItemDto> lookup(QString code, QString registerId) = 0;
    // The quick product dialog: the created item, or none when closed without one.
    virtual QCoro::Task<std::optional<api::CounterItemDto>> quickProduct(QString registerId, QString code) = 0;
    // The products listed under the search field.
    virtual QList<api::CounterItemDto> listed() const = 0;
    // The index of the stored catalogue, for a code read offline; none while the first one builds.
    virtual std::shared_ptr<const OfflineIndex> offlineIndex() const { return nullptr; }
    virtual PosStrings strings() const = 0;
    // The till's commands; add is false when the till refused the item (the bill is frozen).
    virtual bool add(const api::CounterItemDto& item) = 0;
    virtual void markOffline() = 0;
    virtual void goPay() = 0;

   protected:
    ~Counter() = default;
  };

  explicit ScanAdd(Counter& counter, QObject* parent = nullptr);
  ~ScanAdd() override;

  // True when the code was dealt with (an item added, or the exchange opened). Quiet: a code
  // that finds nothing stays silent, no sound, dialog or toast. Scans end in the order they
  // started; one whose shop, register or panel changed while it was looked up adds nothing. A
  // scan away from the bill panel is refused aloud: the bill is not changed while paying.
  QCoro::Task<bool> scan(QString code, bool quiet = false);
  // Puts the item on the bill; `tapped` when it was tapped in the grid. Refused aloud while the
  // bill is frozen.
  void add(const api::CounterItemDto& item, bool tapped = false);
  // The search field's Enter.
  QCoro::Task<> submit(QString text);
  // The pay key (Enter on an empty search field, F4, the bill's pay button): waits for the scans
  // read before it, so the bill is priced with every one of them, then opens the pay panel.
  // While it waits it is busy; past its bound it opens nothing and says why.
  QCoro::Task<> pay();
  bool payWaiting() const { return payWaiting_; }

 signals:
  void scanOk();
  void scanBad();
  void toast(const QString& text, ToastTone tone);
  void problem(const ApiProblem& problem);
  // The line editor opens on this line; `newLine` when only its Apply puts it on the bill.
  void editLine(const CartLine& line, bool newLine);
  // A receipt number no product has: the exchange opens on it.
  void exchangeWanted(const QString& code);
  void focusSearch();
  // Takes the submitted text out of the field (what was typed after it stays) and searches.
  void submitted(const QString& text);
  // The pay key waits for scans (true) or no longer does (false).
  void payWaitingChanged(bool waiting);

 private:
  // Where a scan started: an answer for another shop, register or panel is dropped.
  struct Origin {
    QString tenantId;
    std::optional<QString> registerId;
    TillPanel panel = TillPanel::bill;
    friend bool operator==(const Origin&, const Origin&) = default;
  };
  Origin originNow() const;
  // Whether a scan from `origin` may still change the bill; says so when it came too late.
  bool stillOn(const Origin& origin, const QString& code, bool quiet);
  // True (after saying so) when the till takes no change of the bill now.
  bool refusedAloud();
  QCoro::Task<bool> scanInTurn(QString raw, bool quiet, const ScanTurns::Ticket& ticket);
  bool offlineHit(const std::optional<CatalogueStore>& catalogue, const QString& code, bool quiet);

  Counter& counter_;
  std::shared_ptr<ScanTurns> turns_ = makeScanTurns();
  bool payWaiting_ = false;
  // Gone with the screen: a late answer adds nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ivrelt
