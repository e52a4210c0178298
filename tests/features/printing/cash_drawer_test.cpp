/*
 * Checks how a cash drawer pulse is sent, either over TCP to a network printer or as a raw job to
 * an installed one. Real sockets on loopback stand in for the network side and a fake spooler
 * records the raw jobs, so each test can also assert that the other route stayed unused. Failures
 * are compared as text: a helper runs the coroutine and turns its exception into a string. The
 * expected bytes are spelled out in one test, and the rest compare against drawerPulse().
 */
#include "features/printing/public/cash_drawer.h"

#include <gtest/gtest.h>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <memory>
#include <vector>

#include "fake_printing.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::FakePrinting;
using test::run;
using test::spinUntil;

// A network printer on loopback: what one connection delivered, and whether it was closed.
class LoopbackPrinter {
 public:
  LoopbackPrinter() {
    // No port is given, so the system picks a free one; port() has a value only once this has
    // succeeded.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      ++connections;
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { received += socket->readAll(); });
      QObject::connect(socket, &QTcpSocket::disconnected, [this, socket] {
        // Takes whatever is still buffered before closed is set, so a test that waits for closed
        // sees the complete data.
        received += socket->readAll();
        closed = true;
        // The socket is still emitting its own signal here, so it may only be deleted once control
        // is back in the event loop.
        socket->deleteLater();
      });
    });
  }
  int port() const { return server_.serverPort(); }

  // Bytes of all connections run together here; the connections count tells one delivery from
  // several.
  QByteArray received;
  bool closed = false;
  int connections = 0;

 private:
  // Declared last so it is destroyed first, along with its child sockets: the lambdas write to the
  // fields above, which must outlive them.
  QTcpServer server_;
};

// Gives the exception's message, or "no failure" when the task completes, so one string comparison
// covers both outcomes.
std::string failureOf(QCoro::Task<> task) {
  try {
    run(std::move(task));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

TEST(CashDrawer, PulseIsTheFiveBytes) { EXPECT_EQ(drawerPulse().toHex(' '), QByteArray("1b 70 00 19 fa")); }

TEST(CashDrawer, NetworkPrinterGetsExactlyThePulseThenEndOfStream) {
  LoopbackPrinter printer;
  FakePrinting spooler;
  const DrawerSettings settings{.via = DrawerVia::network,
                                .printer = QStringLiteral("till"),
                                .host = QStringLiteral("127.0.0.1"),
                                .port = printer.port()};
  run(kickDrawer(settings, spooler));
  // The end of the stream is part of what is tested, and received is final only after it.
  ASSERT_TRUE(spinUntil([&] { return printer.closed; }));
  EXPECT_EQ(printer.received, drawerPulse());
  EXPECT_EQ(printer.connections, 1);
  EXPECT_TRUE(spooler.raw.empty()) << "the installed printer is not used for network";
}

TEST(CashDrawer, NetworkFailuresCarryTheSocketsText) {
  // A port that was just free: nothing listens there.
  int freePort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    freePort = probe.serverPort();
  }
  EXPECT_EQ(failureOf(sendToNetwork(QStringLiteral("127.0.0.1"), freePort, drawerPulse())), "Connection refused");

  // A listener whose queue is full takes no further connection: the connect times out.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays 0, so bind picks a free one and getsockname reads it back below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  std::vector<int> fillers;
  // Even a backlog of 0 can admit a connection, so several are opened to fill the queue. They are
  // non-blocking because a connect that finds it full would otherwise hang the test.
  for (int i = 0; i < 4; ++i) {
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(filler, F_SETFL, O_NONBLOCK);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(filler);
  }
  const std::string timedOut =
      failureOf(sendToNetwork(QStringLiteral("127.0.0.1"), port, drawerPulse(), std::chrono::milliseconds(300)));
  EXPECT_EQ(timedOut, QStringLiteral("Connection to 127.0.0.1:%1 timed out.").arg(port).toStdString());
  // The fillers must stay open until the timed attempt is over, since they are what occupies the
  // queue.
  for (int filler : fillers) ::close(filler);
  ::close(listener);

  // Cut to 16 bits, 70000 would become 4464, a valid port, so the number has to be refused before
  // it is narrowed.
  EXPECT_EQ(failureOf(sendToNetwork(QStringLiteral("127.0.0.1"), 70000, drawerPulse())),
            "The port 70000 is not a TCP port.");
}

TEST(CashDrawer, OnlyAUsableDrawerIsSentTo) {
  struct Case {
    const char* name;
    DrawerSettings settings;
    const char* failure;  // nullptr: sent to the installed printer "till"
  };
  const std::optional<QString> none;
  const Case cases[] = {
      {"printer", {.via = DrawerVia::printer, .printer = QStringLiteral("till")}, nullptr},
      {"printer without a name, a host filled in",
       {.via = DrawerVia::printer, .printer = QString(), .host = QStringLiteral("127.0.0.1")},
       "No cash drawer is set up on this computer."},
      {"printer with no name at all",
       {.via = DrawerVia::printer, .host = QStringLiteral("127.0.0.1")},
       "No cash drawer is set up on this computer."},
      {"network without a host",
       {.via = DrawerVia::network, .printer = QStringLiteral("till"), .host = QString()},
       "No cash drawer is set up on this computer."},
      {"none",
       {.via = DrawerVia::none, .printer = QStringLiteral("till"), .host = QStringLiteral("h")},
       "No cash drawer is set up on this computer."},
      {"network with a stored port past 65535",
       {.via = DrawerVia::network, .host = QStringLiteral("127.0.0.1"), .port = 74636},
       "The drawer's network port 74636 is not a port from 1 to 65535."},
      {"network with port 0",
       {.via = DrawerVia::network, .host = QStringLiteral("127.0.0.1"), .port = 0},
       "The drawer's network port 0 is not a port from 1 to 65535."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh spooler for each case keeps jobs of earlier cases out of the counts.
    FakePrinting spooler;
    const std::string got = failureOf(kickDrawer(c.settings, spooler));
    if (c.failure == nullptr) {
      EXPECT_EQ(got, "no failure");
      // Stops the test before raw[0] is read from an empty list.
      ASSERT_EQ(spooler.raw.size(), 1u);
      EXPECT_EQ(spooler.raw[0].printer, QStringLiteral("till"));
      EXPECT_EQ(spooler.raw[0].documentName, QStringLiteral("Ivrelt"));
      EXPECT_EQ(spooler.raw[0].bytes, drawerPulse());
    } else {
      EXPECT_EQ(got, c.failure);
      // A refused setting must not fall back to the other route: "network without a host" still
      // names the printer "till", yet nothing may reach it.
      EXPECT_TRUE(spooler.raw.empty());
    }
  }
  // The spooler's own message reaches the caller.
  FakePrinting refusing;
  refusing.rawError = "The printer refused the job.";
  EXPECT_EQ(failureOf(kickDrawer({.via = DrawerVia::printer, .printer = QStringLiteral("till")}, refusing)),
            "The printer refused the job.");
}

}  // namespace
}  // namespace ivrelt
