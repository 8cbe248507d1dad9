// Text streams over real files, and over a replaced system-call table
// where only that can show short writes, interrupted calls and failures.
#include "textfiles/text_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runframe/run_frame.h"
#include "tests/death_tests.h"
#include "tests/program_harness.h"
#include "textfiles/point_list.h"
#include "textfiles/system_calls.h"
#include "textfiles/token_reader.h"

namespace {

// A file system of one output file in memory, with failures on demand.
struct FakeFiles {
  // A failed call adds an empty entry and an interrupted one adds none, so the size is the number
  // of calls that got past the interruption check.
  std::vector<std::string> writes;  // every write call's bytes
  int failWriteNumber = 0;          // 1-based write call that fails, 0 for none
  int failWriteErrno = ENOSPC;
  size_t shortWriteLimit = 0;  // bytes a write accepts, 0 for all
  // Reads and writes share the count in calls. 0 turns interruptions off; 1 would fail every call,
  // and a caller that retries would never get through.
  int interruptEvery = 0;      // every n-th call fails with EINTR
  int failCloseErrno = 0;
  std::string input;
  size_t inputPosition = 0;
  // 1-based like failWriteNumber. Interrupted reads are not counted, and 0 never matches because
  // readCalls is raised before the comparison.
  int failReadNumber = 0;
  size_t shortReadLimit = 0;  // bytes a read delivers, 0 for all asked
  int calls = 0;
  int readCalls = 0;
};

// Global because the system-call table holds plain functions, which have no object to carry their
// state.
FakeFiles fake;

// What a file would hold after the successful writes, in order; the empty entries of failed writes
// add nothing.
std::string Written() {
  std::string all;
  for (const std::string& w : fake.writes) all += w;
  return all;
}

// The other fakes ignore the descriptor, so any non-negative number will do.
int FakeOpen(const char*, int, mode_t) { return 42; }
int FakeFlock(int, int) { return 0; }
int FakeTruncate(int, off_t) { return 0; }
// Reports a regular file, so that output is held back until a block is full or the stream is
// closed, not written at each line end as for a character device.
int FakeStat(int, struct stat* status) {
  *status = {};
  status->st_mode = S_IFREG | 0644;
  return 0;
}
// With interruptEvery at 3, calls 3, 6 and 9 fail. It runs before any other effect of a read or
// write, so an interrupted call moves no bytes and can simply be repeated.
bool Interrupted() {
  ++fake.calls;
  if (fake.interruptEvery != 0 && fake.calls % fake.interruptEvery == 0) {
    errno = EINTR;
    return true;
  }
  return false;
}
ssize_t FakeWrite(int, const void* bytes, size_t count) {
  if (Interrupted()) return -1;
  // The size plus one is this call's own number. The empty entry added on failure moves the number
  // on, so the fault strikes once and later writes succeed.
  if (static_cast<int>(fake.writes.size()) + 1 == fake.failWriteNumber) {
    fake.writes.emplace_back();
    errno = fake.failWriteErrno;
    return -1;
  }
  if (fake.shortWriteLimit != 0 && count > fake.shortWriteLimit) count = fake.shortWriteLimit;
  fake.writes.emplace_back(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}
ssize_t FakeRead(int, void* bytes, size_t count) {
  if (Interrupted()) return -1;
  if (++fake.readCalls == fake.failReadNumber) {
    errno = EIO;
    return -1;
  }
  // Once the input is used up this is 0 and the call returns 0, which a reader takes as the end of
  // the file.
  size_t left = fake.input.size() - fake.inputPosition;
  if (count > left) count = left;
  if (fake.shortReadLimit != 0 && count > fake.shortReadLimit) count = fake.shortReadLimit;
  memcpy(bytes, fake.input.data() + fake.inputPosition, count);
  fake.inputPosition += count;
  return static_cast<ssize_t>(count);
}
int FakeClose(int) {
  if (fake.failCloseErrno == 0) return 0;
  errno = fake.failCloseErrno;
  return -1;
}

class FakeStreamTest : public testing::Test {
 protected:
  // Tests that loop over many inputs also call this directly, to start each round with clean
  // counters, no pending error and a fresh stream.
  void SetUp() override {
    fake = FakeFiles{};
    pendingIoError = 0;
    systemCalls = {FakeOpen, FakeRead, FakeWrite, FakeClose, FakeFlock, FakeTruncate, FakeStat};
    stream = TextStream{};
  }
  // The table is shared by the whole program, so the tests on real files need the platform's calls
  // back.
  void TearDown() override { systemCalls = kPlatformCalls; }
  TextStream stream{};
};

// 300 bytes are two blocks of 128 and a rest of 44, which stays in the buffer until the close.
TEST_F(FakeStreamTest, FullBlocksGoOutWhileWritingAndTheRestAtClose) {
  CreateOutput(stream, "out");
  PutText(stream, std::string(300, 'a'));
  ASSERT_EQ(fake.writes.size(), 2u);
  EXPECT_EQ(fake.writes[0].size(), 128u);
  EXPECT_EQ(fake.writes[1].size(), 128u);
  CloseStream(stream);
  ASSERT_EQ(fake.writes.size(), 3u);
  EXPECT_EQ(fake.writes[2].size(), 44u);
  EXPECT_EQ(pendingIoError, 0);
}

// The 128th character fills the buffer but causes no write; the 129th finds it full, sends the
// block out and becomes the first byte of the next, hence position 1.
TEST_F(FakeStreamTest, PutCharWritesOutOnlyABufferThatIsAlreadyFull) {
  CreateOutput(stream, "out");
  for (int i = 0; i < 128; ++i) PutChar(stream, 'c');
  EXPECT_TRUE(fake.writes.empty());
  PutChar(stream, 'd');
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(stream.position, 1);
}

// PutChar leaves a full buffer behind, a state in which PutText has no room for even one byte, so
// it must write the block out before it copies.
TEST_F(FakeStreamTest, TextAfterABufferFilledByPutCharWritesItOutFirst) {
  CreateOutput(stream, "out");
  for (int i = 0; i < 128; ++i) PutChar(stream, 'c');
  PutText(stream, "ab");
  PutLineEnd(stream);
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(fake.writes[0], std::string(128, 'c'));
  CloseStream(stream);
  EXPECT_EQ(Written(), std::string(128, 'c') + "ab\r\n");
}

TEST_F(FakeStreamTest, FailedBlockWriteRecordsItsNumberAndDropsTheBuffer) {
  fake.failWriteNumber = 1;
  CreateOutput(stream, "out");
  PutText(stream, std::string(200, 'a'));  // 128 lost, the 72 after them dropped
  EXPECT_EQ(pendingIoError, 28);           // ENOSPC, as Linux numbers it
  EXPECT_EQ(stream.position, 0);
  // An error still pending does not keep later text out: these two bytes are buffered and written
  // at the close, and the failed call's entry is empty, so they are all that Written() returns.
  PutText(stream, "ok");
  CloseStream(stream);
  EXPECT_EQ(Written(), "ok");
  EXPECT_EQ(stream.state, StreamState::kClosed);
}

// The writes run 50, 50, interrupted, 28 for the first block, 50, interrupted, 50, 28 for the
// second, then interrupted and 44 for the rest. The text repeats every 26 bytes, which does not
// divide 50, so a piece lost, repeated or out of place would show.
TEST_F(FakeStreamTest, ShortAndInterruptedWritesStillDeliverEveryByte) {
  fake.shortWriteLimit = 50;
  fake.interruptEvery = 3;
  CreateOutput(stream, "out");
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  PutText(stream, text);
  CloseStream(stream);
  EXPECT_EQ(Written(), text);
  EXPECT_EQ(pendingIoError, 0);
}

// The last bytes could not be written, so the close stops there and the stream keeps its open
// state, unlike when only the release of the descriptor fails.
TEST_F(FakeStreamTest, FailedCloseWriteLeavesTheStreamOpen) {
  fake.failWriteNumber = 1;
  CreateOutput(stream, "out");
  PutText(stream, "yes");
  CloseStream(stream);
  EXPECT_EQ(pendingIoError, 28);  // ENOSPC, as Linux numbers it
  EXPECT_EQ(stream.state, StreamState::kOpenForOutput);
}

// Nothing was buffered, so the release is the only step that can fail. The stream still counts as
// closed afterwards.
TEST_F(FakeStreamTest, FailedReleaseIsRecordedAndTheStreamIsClosed) {
  fake.failCloseErrno = EIO;
  CreateOutput(stream, "out");
  CloseStream(stream);
  EXPECT_EQ(pendingIoError, 5);  // EIO
  EXPECT_EQ(stream.state, StreamState::kClosed);
}

TEST_F(FakeStreamTest, BlanksStopBetweenRunsOnceAnErrorIsPending) {
  fake.failWriteNumber = 1;
  CreateOutput(stream, "out");
  PutText(stream, std::string(100, 'a'));
  // The first run of 64 fills the buffer after 28 blanks and its write
  // fails; the other 36 are dropped and no further run is written.
  PutBlanks(stream, 200);
  EXPECT_EQ(pendingIoError, 28);  // ENOSPC, as Linux numbers it
  EXPECT_EQ(stream.position, 0);
  // The single entry is the empty one of the failed write; 200 blanks written in full would have
  // made more.
  EXPECT_EQ(fake.writes.size(), 1u);
}

TEST_F(FakeStreamTest, MisuseRecordsTheFixedNumbers) {
  CloseStream(stream);
  EXPECT_EQ(pendingIoError, kCloseNotOpen);
  // The number from the close is still pending here, and PutChar has to leave its own all the
  // same.
  PutChar(stream, 'x');
  EXPECT_EQ(pendingIoError, kNotOpenForOutput);
  pendingIoError = 0;
  PutText(stream, "x", 5);
  EXPECT_EQ(pendingIoError, kNotOpenForOutput);
  pendingIoError = 0;
  EXPECT_EQ(ReadIntegerToken(stream), 0);
  EXPECT_EQ(pendingIoError, kNotOpenForInput);
  pendingIoError = 0;
  // A stream open for output is as wrong for reading as a closed one, and the refused read must
  // not disturb it.
  CreateOutput(stream, "out");
  ReadRealToken(stream);
  EXPECT_EQ(pendingIoError, kNotOpenForInput);
  EXPECT_TRUE(fake.writes.empty());
}

// The failing call takes no input, so the second request finds 12 still there. It goes ahead
// although the first error is still pending.
TEST_F(FakeStreamTest, ReadFailureEndsThatRequestOnly) {
  fake.input = "12 34";
  fake.failReadNumber = 1;
  OpenInput(stream, "in");
  EXPECT_EQ(ReadIntegerToken(stream), 0);
  EXPECT_EQ(pendingIoError, 5);             // EIO
  EXPECT_EQ(ReadIntegerToken(stream), 12);  // the platform is asked again
}

// The first call delivers the 5, the second is interrupted and the third returns 0 bytes, the end.
// From then on the stream answers by itself, without another read.
TEST_F(FakeStreamTest, EndOfInputLatchesAndInterruptedReadsAreRetried) {
  fake.input = "5";
  fake.interruptEvery = 2;
  OpenInput(stream, "in");
  EXPECT_EQ(ReadIntegerToken(stream), 5);
  EXPECT_EQ(ReadIntegerToken(stream), 0);
  int readsAtEnd = fake.readCalls;
  EXPECT_EQ(ReadIntegerToken(stream), 0);
  EXPECT_EQ(fake.readCalls, readsAtEnd);  // not asked again
  EXPECT_EQ(pendingIoError, 0);
}

// Neither a further read nor a skip to the next line gets past the Ctrl-Z, so 2 and 3 are never
// seen, and no error is recorded.
TEST_F(FakeStreamTest, CtrlZEndsTheInputForGood) {
  fake.input = "1 \x1a 2 3";
  OpenInput(stream, "in");
  EXPECT_EQ(ReadIntegerToken(stream), 1);
  EXPECT_EQ(ReadIntegerToken(stream), 0);
  SkipToNextLine(stream);
  EXPECT_EQ(ReadIntegerToken(stream), 0);
  EXPECT_EQ(pendingIoError, 0);
}

TEST_F(FakeStreamTest, TokensCrossBufferBoundaries) {
  // The 127 blanks make the 1 the last byte of a 128-byte buffer, while 23 comes with the next.
  fake.input = std::string(127, ' ') + "123 456";
  OpenInput(stream, "in");
  EXPECT_EQ(ReadIntegerToken(stream), 123);
  EXPECT_EQ(ReadIntegerToken(stream), 456);
}

// Where a long token is cut: at 32 bytes for an integer and 64 for a
// real, the rest beginning the next token; alone, and across the end of
// a buffer.
TEST_F(FakeStreamTest, LongTokensAreCutAtTheirLimits) {
  struct Cut {
    const char* name;
    std::string token;
    bool real;
    double first, second;  // the two reads over the token and what follows
  };
  // In the last case 61 zeros and 2e3 make up the 64 bytes, so the first read gives 2000 and the 4
  // left over is a number of its own. With 32 zeros before the 7, an integer is cut just before it
  // and reads as 0, then 7.
  const Cut cuts[] = {
      {"IntegerOfThirtyTwoBytes", std::string(31, '0') + "7 5", false, 7, 5},
      {"IntegerOfThirtyThreeBytes", std::string(32, '0') + "7", false, 0, 7},
      {"RealOfSixtyFourBytes", std::string(63, '0') + "5 6", true, 5, 6},
      {"RealOfSixtyFiveBytes", std::string(64, '0') + "5", true, 0, 5},
      {"RealCutInsideItsExponent", std::string(61, '0') + "2e34", true, 2000, 4},
  };
  for (const Cut& cut : cuts) {
    // After 100 blanks a token of 32 bytes or more runs past byte 128, so the limit has to count
    // across a refill.
    for (size_t blanks : {size_t{0}, size_t{100}}) {
      SetUp();
      fake.input = std::string(blanks, ' ') + cut.token;
      OpenInput(stream, "in");
      for (double expected : {cut.first, cut.second}) {
        const double read = cut.real ? static_cast<double>(RoundToDouble(ReadRealToken(stream)))
                                     : ReadIntegerToken(stream);
        EXPECT_EQ(read, expected) << cut.name << " after " << blanks << " blanks";
      }
      EXPECT_EQ(pendingIoError, 0) << cut.name;
      CloseStream(stream);
    }
  }
}

// The stream reads exactly as the token reader over the same bytes in
// memory, whatever blocks the platform delivers them in: through its own
// reads, or through the token reader over its bytes taken one at a time.
enum class StreamReads { kOwn, kByteAtATime };

// The parameter chooses between the stream's own functions and the general token reader applied to
// the stream, so that one test body holds both to the same results.
class ReadsAsMemoryTest : public FakeStreamTest, public testing::WithParamInterface<StreamReads> {
 protected:
  int32_t IntegerFromStream() {
    return GetParam() == StreamReads::kOwn ? ReadIntegerToken(stream)
                                           : ReadIntegerTokenFrom(stream);
  }
  Extended RealFromStream() {
    return GetParam() == StreamReads::kOwn ? ReadRealToken(stream) : ReadRealTokenFrom(stream);
  }
  void SkipInStream() {
    if (GetParam() == StreamReads::kOwn) return SkipToNextLine(stream);
    SkipToNextLineIn(stream);
  }
};

TEST_P(ReadsAsMemoryTest, ReadsAsTheSameBytesInMemory) {
  // The line feed and the blank appear twice to come up more often, giving the skips lines to find
  // and the reads separate tokens.
  const std::string alphabet = "0123456789.-+eE$x  \t\r\n\n\x1a\x01\xff";
  // A fixed seed repeats the same rounds with the same standard library, so the round number in a
  // failure is enough to find its input.
  std::mt19937 random(5);
  // Gives 0 to bound - 1, so bound must be at least 1.
  auto below = [&random](int bound) {
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
  };
  for (int round = 0; round < 400; ++round) {
    SetUp();
    std::string bytes;
    // May be 0, for an empty input. The last run may carry the bytes past this size.
    int size = below(700);
    while (static_cast<int>(bytes.size()) < size) {
      char c = alphabet[static_cast<size_t>(below(static_cast<int>(alphabet.size())))];
      // Mostly long runs of token bytes, so that tokens reach their limits.
      bytes.append(static_cast<size_t>(below(3) == 0 ? 1 + below(70) : 1), c);
    }
    // In two rounds of three the Ctrl-Z bytes go, as they would often end the input early and
    // leave little to compare.
    if (below(3) != 0) bytes.erase(std::remove(bytes.begin(), bytes.end(), '\x1a'), bytes.end());
    fake.input = bytes;
    // One round in three gets reads of at most 1 to 40 bytes, which puts refills in the middle of
    // tokens; the others get all they ask for.
    fake.shortReadLimit = static_cast<size_t>(below(3) == 0 ? 1 + below(40) : 0);
    OpenInput(stream, "in");
    // In memory, the input simply ends where the stream finds Ctrl-Z.
    MemoryBytes memory{reinterpret_cast<const uint8_t*>(bytes.data()),
                       std::min(bytes.find('\x1a'), bytes.size()), 0};
    constexpr int kSteps = 60;
    // Operation 0 reads an integer, 1 a real, and 2 skips to the next line. Both sources get the
    // same one, so a difference in how far either has moved shows in a later read.
    for (int step = 0; step <= kSteps; ++step) {
      // The last read shows that both are left at the same place.
      int operation = step == kSteps ? 1 : below(3);
      pendingIoError = 0;
      if (operation == 0) {
        int32_t fromStream = IntegerFromStream();
        // Both readers record errors in the same variable, so the stream's is put aside and
        // cleared before memory is read; otherwise it could pass for the memory reader's.
        int streamError = pendingIoError;
        pendingIoError = 0;
        ASSERT_EQ(fromStream, ReadIntegerTokenFrom(memory)) << "round " << round;
        ASSERT_EQ(streamError, pendingIoError) << "round " << round;
      } else if (operation == 1) {
        Extended fromStream = RealFromStream();
        int streamError = pendingIoError;
        pendingIoError = 0;
        Extended fromMemory = ReadRealTokenFrom(memory);
        // Ten bytes hold an 80-bit value's sign, exponent and significand; bytes beyond them are
        // padding. Unlike ==, comparing bits tells -0 from 0 and lets identical NaNs match.
        ASSERT_EQ(memcmp(&fromStream, &fromMemory, 10), 0) << "round " << round;
        ASSERT_EQ(streamError, pendingIoError) << "round " << round;
      } else {
        // A skip returns nothing to compare, so its effect is checked by the reads that follow.
        SkipInStream();
        SkipToNextLineIn(memory);
      }
    }
    CloseStream(stream);
  }
}

// The names become the last part of each test's name, where googletest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reads, ReadsAsMemoryTest,
                         testing::Values(StreamReads::kOwn, StreamReads::kByteAtATime),
                         [](const testing::TestParamInfo<StreamReads>& info) {
                           return info.param == StreamReads::kOwn ? "OwnReads" : "ByteAtATime";
                         });

// Real files.
class FileStreamTest : public testing::Test {
 protected:
  void SetUp() override { pendingIoError = 0; }
  // googletest builds the fixture anew for each test, so each starts in an empty directory.
  Sandbox sandbox;
  TextStream stream{};
};

TEST_F(FileStreamTest, YesAndLineEndGiveFiveBytes) {
  CreateOutput(stream, sandbox.Path("out").c_str());
  PutText(stream, "yes");
  PutLineEnd(stream);
  CloseStream(stream);
  EXPECT_EQ(sandbox.Read("out"), std::string("yes\r\n"));
  EXPECT_EQ(pendingIoError, 0);
}

// Width 5 puts four blanks before the first 7. Widths 0, 1 and -3 add none and cut nothing, which
// leaves four blanks and four sevens.
TEST_F(FileStreamTest, PutTextPadsToTheMinimumWidth) {
  CreateOutput(stream, sandbox.Path("out").c_str());
  PutText(stream, "7", 5);
  PutText(stream, "7", 0);
  PutText(stream, "7", 1);
  PutText(stream, "7", -3);
  CloseStream(stream);
  EXPECT_EQ(sandbox.Read("out"), std::string("    7777"));
}

// The new text is shorter than the old, so any old bytes kept would show after it.
TEST_F(FileStreamTest, CreateEmptiesAnExistingFile) {
  sandbox.Write("out", "old contents");
  CreateOutput(stream, sandbox.Path("out").c_str());
  PutText(stream, "new");
  CloseStream(stream);
  EXPECT_EQ(sandbox.Read("out"), std::string("new"));
}

// /dev/null is a character device and takes every write. Position 0 after the line end shows that
// the five bytes went out long before a block was full.
TEST_F(FileStreamTest, ACharacterDeviceIsWrittenThroughAtLineEnds) {
  CreateOutput(stream, "/dev/null");
  EXPECT_TRUE(stream.writeThrough);
  PutText(stream, "abc");
  PutLineEnd(stream);
  EXPECT_EQ(stream.position, 0);
  CloseStream(stream);
}

// A path of exactly length bytes to the sandbox's file name: the
// directory's name, then as many slashes as it takes, then name.
std::string PathOfLength(const Sandbox& sandbox, const std::string& name, size_t length) {
  // POSIX treats a run of slashes within a path as one, so the padding changes the length but not
  // the file meant.
  const std::string directory = sandbox.Path("");
  EXPECT_LT(directory.size() + name.size(), length);
  return directory + std::string(length - directory.size() - name.size(), '/') + name;
}

enum class Direction { kInput, kOutput };

struct OpenCase {
  const char* name;
  Direction direction;
  // A function, because the path depends on a sandbox that is only made when the test runs.
  std::string (*path)(const Sandbox&);
  int32_t number;  // Linux's, which the manual pages list, on every platform; 0: opens
};

// googletest finds this by the argument's type and prints the name in place of the raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// 2 is ENOENT and 36 is ENAMETOOLONG. The pairs at the limit and one past it name the same file,
// so only the length can decide between them.
const OpenCase kOpenCases[] = {
    {"MissingInput", Direction::kInput, [](const Sandbox& s) { return s.Path("missing"); }, 2},
    {"OutputInAMissingDirectory", Direction::kOutput,
     [](const Sandbox& s) { return s.Path("no/such/dir"); }, 2},
    {"InputNameAtTheLimit", Direction::kInput,
     [](const Sandbox& s) { return PathOfLength(s, "in", kMaxNameLength); }, 0},
    {"InputNameOnePastTheLimit", Direction::kInput,
     [](const Sandbox& s) { return PathOfLength(s, "in", kMaxNameLength + 1); }, 36},
    {"OutputNameAtTheLimit", Direction::kOutput,
     [](const Sandbox& s) { return PathOfLength(s, "out", kMaxNameLength); }, 0},
    {"OutputNameOnePastTheLimit", Direction::kOutput,
     [](const Sandbox& s) { return PathOfLength(s, "out", kMaxNameLength + 1); }, 36},
    {"OutputNameFarPastTheLimit", Direction::kOutput,
     [](const Sandbox&) { return std::string(300, 'n'); }, 36},
};

class OpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, OpensOrRecordsTheNumber) {
  const OpenCase& c = GetParam();
  Sandbox sandbox;
  // Makes the input name at the limit open; its partner one byte longer can then fail only for its
  // length.
  sandbox.Write("in", "1");
  const std::string path = c.path(sandbox);
  pendingIoError = 0;
  TextStream stream{};
  if (c.direction == Direction::kInput) {
    OpenInput(stream, path.c_str());
  } else {
    CreateOutput(stream, path.c_str());
  }
  EXPECT_EQ(pendingIoError, c.number);
  const StreamState open =
      c.direction == Direction::kInput ? StreamState::kOpenForInput : StreamState::kOpenForOutput;
  EXPECT_EQ(stream.state, c.number == 0 ? open : StreamState::kClosed);
  // Closing a stream that never opened would record an error of its own.
  if (stream.state != StreamState::kClosed) CloseStream(stream);
}

INSTANTIATE_TEST_SUITE_P(Names, OpenTest, testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Linux lets a directory be opened for reading and refuses only the read, so the error appears
// with the first token.
TEST_F(FileStreamTest, ReadingADirectoryFailsAtTheFirstRead) {
  OpenInput(stream, sandbox.Path("").c_str());
  EXPECT_EQ(pendingIoError, 0);
  EXPECT_EQ(ReadIntegerToken(stream), 0);
  EXPECT_EQ(pendingIoError, 21);  // EISDIR
  CloseStream(stream);
}

TEST_F(FileStreamTest, AStopBeforeCloseLeavesOnlyWholeBlocks) {
  std::string path = sandbox.Path("out");
  EXPECT_EXIT(
      {
        ReportToConsole = true;
        CreateOutput(stream, path.c_str());
        PutText(stream, std::string(300, 'b'));
        ErrorStop(5, 1);
      },
      testing::ExitedWithCode(5), "");
  // Of the 300 bytes two blocks of 128 had gone out; the 44 still buffered are lost, as the stop
  // does not write them.
  EXPECT_EQ(sandbox.Read("out"), std::string(256, 'b'));
}

// The point-list read on files that read without error.
PointList ReadFile(Sandbox& sandbox, const std::string& bytes) {
  sandbox.Write("in", bytes);
  TextStream stream{};
  PointList points;
  ReadPointList(stream, sandbox.Path("in").c_str(), points);
  // The read closes the stream itself, even when the input ends before the last point.
  EXPECT_EQ(stream.state, StreamState::kClosed);
  return points;
}

// Points are numbered from 1. The result runs x, y, x, y, and is empty when upTo is 0.
std::vector<double> Coordinates(const PointList& points, int upTo) {
  std::vector<double> all;
  for (int i = 1; i <= upTo; ++i) {
    all.push_back(points.x[i]);
    all.push_back(points.y[i]);
  }
  return all;
}

TEST_F(FileStreamTest, PointListFormats) {
  struct Case {
    std::string bytes;
    int32_t count;
    std::vector<double> coordinates;  // of the first count points
  };
  // Text after the count or after a pair is skipped up to the line feed, while x and y may stand
  // on different lines. Coordinates missing at the end read as 0. With lone CRs the skip after the
  // count runs to the end of the file, so all four are 0. The 2 with 69 zeros is cut at 64 bytes:
  // x is 2e63 and the six zeros left give y. A negative count is kept and no points are read.
  const Case cases[] = {
      {"", 0, {}},
      {"3\n1 2\n", 3, {1, 2, 0, 0, 0, 0}},
      {"2 points follow\n1.5\t2.5 and more\n3 4", 2, {1.5, 2.5, 3, 4}},
      {"2\r\n1 2\r\n3 4\r\n", 2, {1, 2, 3, 4}},
      {"2\n\n\n1\n2 ignored\n3 4\n", 2, {1, 2, 3, 4}},
      {"2\r1 2\r3 4\r", 2, {0, 0, 0, 0}},  // a lone CR ends no line
      {"3\n1 2\n3 4\n\x1a"
       "5 6\n",
       3,
       {1, 2, 3, 4, 0, 0}},
      {"1\n" + std::string("2") + std::string(69, '0') + "\n", 1, {2e63, 0}},
      {"-4\n1 2\n", -4, {}},
      {"$2\n1 2\n3 4\n", 2, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    PointList points = ReadFile(sandbox, c.bytes);
    EXPECT_EQ(points.count, c.count) << c.bytes;
    // A count of -4 has no points to list, so it is compared as 0.
    EXPECT_EQ(Coordinates(points, c.count > 0 ? c.count : 0), c.coordinates) << c.bytes;
    EXPECT_EQ(pendingIoError, 0) << c.bytes;
  }
}

TEST_F(FileStreamTest, TheSeventyByteTokenSplitsIntoXAndY) {
  // The token is 64 ones and then 234567. The cut at 64 bytes gives x the ones, about 1.11e63, and
  // y the six digits after them.
  PointList points = ReadFile(sandbox, "1\n" + std::string(64, '1') + "234567\n");
  EXPECT_EQ(points.y[1], 234567.0);
  EXPECT_GT(points.x[1], 1e63);
}

}  // namespace
