#include <gtest/gtest.h>

#include <QProcess>

namespace {

// The till trims the heap on pool threads, two at once after a catalogue refresh. Where nothing
// had used glibc's allocator before (under AddressSanitizer), such a pair crashed the till on a
// null read in libc now and then. The race needs a fresh process, so a small program tries it
// a few hundred times, a fork each.
TEST(HeapArenasTest, TrimsFromManyThreadsAtOnceInAFreshProcess) {
  QProcess trims;
  trims.setProcessChannelMode(QProcess::MergedChannels);
  trims.start(QStringLiteral(HEAP_TRIM_CHILD), {QStringLiteral("200")});
  ASSERT_TRUE(trims.waitForFinished(-1));
  EXPECT_EQ(trims.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(trims.exitCode(), 0) << trims.readAll().toStdString();
}

}  // namespace
