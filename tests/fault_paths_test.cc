// Fault paths on the real programs: failing reads and writes, locks,
// interrupts and crashes, and many runs at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/program_cases.h"
#include "tests/program_harness.h"
#include "tests/programs.h"

namespace {

const std::string kConvexity = PELVANE2_PATH;
const std::string kConsoleHull = TARVEL_PATH;
const std::string kWindowedHull = TARVELW_PATH;
const std::string kProbe = FAULT_PROBE_PATH;
const std::string kWindowedProbe = WINDOWED_FAULT_PROBE_PATH;

// 100 points of y = x^2, all hull corners: 100 lines, about 1600 bytes.
std::string ParabolaPoints() {
  std::string text = "100\n";
  for (int x = -50; x < 50; ++x) text += std::to_string(x) + " " + std::to_string(x * x) + "\n";
  return text;
}

std::string Location(const ProgramOutcome& outcome) {
  return outcome.standardOutput.size() == 32 ? outcome.standardOutput.substr(21, 8) : "";
}

struct ProbeFault {
  const char* mode;
  int number;
};

void PrintTo(const ProbeFault& fault, std::ostream* os) { *os << fault.mode; }

class ProbeFaultTest : public testing::TestWithParam<ProbeFault> {};

// An integer division by zero is a fault of the processor on x86 and
// s390x (SIGFPE, FPE_INTDIV). On MIPS the divide instruction does not
// fault, but g++ follows each with a trap if the divisor is zero (teq
// divisor, zero, 7), which Linux turns into SIGFPE, FPE_INTDIV. 32-bit
// ARM's baselines (ARMv5TE for armel, ARMv7-A for armhf) have no divide
// instruction: libgcc's division routine raises SIGFPE itself, by raise(),
// and such a signal (SI_TKILL) carries no cause, so it is any other fault.
// Elsewhere the instruction gives a quotient and no fault: 0 on arm64, all
// ones on RISC-V (both as their architectures define it); POWER leaves it
// undefined.
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__) || defined(__mips__)
constexpr int kDivideByZeroStop = 200;
#elif defined(__arm__)
constexpr int kDivideByZeroStop = 255;
#else
constexpr int kDivideByZeroStop = 0;
#endif
#if defined(__aarch64__)
constexpr const char* kQuotientOfDivideByZero = "0\n";
#elif defined(__riscv)
constexpr const char* kQuotientOfDivideByZero = "-1\n";
#else
constexpr const char* kQuotientOfDivideByZero = nullptr;  // none, or any
#endif

TEST_P(ProbeFaultTest, StopsWithItsNumber) {
  const ProbeFault& fault = GetParam();
#if defined(__mips__)
  if (fault.number == 200 && UnderEmulator())
    GTEST_SKIP() << "qemu-user makes the divide check's trap SIGTRAP, where Linux gives SIGFPE";
#endif
  Sandbox sandbox;
  RunOptions options;
  options.arguments = {fault.mode};
  ProgramOutcome outcome = sandbox.Run(kProbe, options);
  EXPECT_EQ(outcome.exitStatus, fault.number);
  EXPECT_EQ(outcome.standardError, "");
  if (fault.number != 0) {
    EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, fault.number));
  } else if (kQuotientOfDivideByZero != nullptr) {
    EXPECT_EQ(outcome.standardOutput, kQuotientOfDivideByZero);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ProbeFaultTest,
                         testing::Values(ProbeFault{"null", 216}, ProbeFault{"stack", 202},
                                         ProbeFault{"divide", kDivideByZeroStop},
                                         ProbeFault{"illegal", 255}),
                         [](const auto& info) { return std::string(info.param.mode); });

const std::string kStandInBoxDirectory = STAND_IN_BOX_DIRECTORY;

// Nothing that allocates may run in the fault handler; the windowed report
// is shown by a fresh start of the program instead, whose own malloc is
// free.
TEST(ProbeFaults, AWindowedReportOfAFaultInsideMallocIsShownFromAFreshStart) {
  Sandbox sandbox;
  RunOptions options;
  options.arguments = {"malloc-null"};
  // A display is named, or no box is tried and no fresh start made; the
  // stand-in box fails as SDL2 does where that display is not there.
  options.environment = {"PATH=/usr/bin:/bin", "DISPLAY=:stand-in",
                         "LD_LIBRARY_PATH=" + kStandInBoxDirectory, "STAND_IN_BOX=fail"};
  ProgramOutcome outcome = sandbox.Run(kWindowedProbe, options);
  if (outcome.exitStatus == 77) GTEST_SKIP() << outcome.standardError;
  EXPECT_EQ(outcome.exitStatus, 216) << outcome.standardError;
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_TRUE(IsFallbackReport(outcome.standardError, 216)) << outcome.standardError;
}

// The windowed report with a box library that misbehaves: a stand-in for
// libSDL2-2.0.so.0 (stand_in_box.cc) first on the library path, whose box
// fails, shows, faults or is interrupted as STAND_IN_BOX says.
// Well beyond a run's few milliseconds, even under qemu: a run that takes
// this long is starting itself again and again.
constexpr auto kBoxRunLimit = std::chrono::seconds(10);

struct WindowedStop {
  const char* name;
  const char* program;
  const char* argument;  // nullptr: none
  int number;
  // A fault, whose box a fresh start of the program shows; an emulator
  // cannot make one, and then no box is asked for.
  bool inFaultHandler;
};

void PrintTo(const WindowedStop& stop, std::ostream* os) { *os << stop.name; }

const WindowedStop kWindowedStops[] = {
    {"ProbeFault", WINDOWED_FAULT_PROBE_PATH, "null", 216, true},
    {"MissingInput", TARVELW_PATH, nullptr, ENOENT, false},
};

struct BoxRun {
  ProgramOutcome outcome;
  std::vector<std::string> boxes;  // the message of each box asked for
  bool libraryLoaded = false;      // whether the stand-in was loaded at all
};

// A display for the stand-in to "show" its box on: only where one is named
// is a box tried.
const std::vector<std::string> kStandInDisplay = {"DISPLAY=:stand-in"};

// The stop with the stand-in's box in mode and display in the environment;
// started by loader when one is named, as "loader program".
BoxRun RunWithStandInBox(const WindowedStop& stop, const std::string& mode,
                         const std::string& loader = "",
                         const std::vector<std::string>& display = kStandInDisplay) {
  Sandbox sandbox;
  RunOptions options;
  options.environment = {"PATH=/usr/bin:/bin", "LD_LIBRARY_PATH=" + kStandInBoxDirectory,
                         "STAND_IN_BOX=" + mode, "STAND_IN_BOX_LOG=" + sandbox.Path("boxes"),
                         "STAND_IN_BOX_LOAD_LOG=" + sandbox.Path("loads")};
  options.environment.insert(options.environment.end(), display.begin(), display.end());
  if (!loader.empty()) options.arguments.push_back(stop.program);
  if (stop.argument != nullptr) options.arguments.push_back(stop.argument);
  options.timeLimit = kBoxRunLimit;
  BoxRun run;
  run.outcome = sandbox.Run(loader.empty() ? stop.program : loader, options);
  std::istringstream log(sandbox.Read("boxes").value_or(""));
  for (std::string line; std::getline(log, line);) run.boxes.push_back(line);
  run.libraryLoaded = sandbox.Exists("loads");
  return run;
}

// The stop's report where no box can be shown: the box asked for once, but
// for a fault under an emulator, and its line on standard error.
BoxRun ReportWithoutABox(const WindowedStop& stop) {
  BoxRun run = RunWithStandInBox(stop, "fail");
  const std::string& error = run.outcome.standardError;
  EXPECT_EQ(run.outcome.exitStatus, stop.number);
  EXPECT_TRUE(IsFallbackReport(error, stop.number)) << error;
  // Located at the statement that stopped, not in a library.
  EXPECT_NE(error.substr(28, 2), "FF") << error;
  EXPECT_EQ(run.boxes.size(), stop.inFaultHandler && UnderEmulator() ? 0u : 1u);
  for (const std::string& box : run.boxes) EXPECT_EQ("Error: " + box + "\n", error);
  return run;
}

struct BoxCase {
  WindowedStop stop;
  const char* mode;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.stop.name << " " << c.mode; }

std::vector<BoxCase> EveryStopInEveryMode() {
  std::vector<BoxCase> cases;
  for (const WindowedStop& stop : kWindowedStops)
    for (const char* mode : {"show", "null", "interrupt"}) cases.push_back({stop, mode});
  return cases;
}

class StandInBoxTest : public testing::TestWithParam<BoxCase> {};

// A fault or Ctrl-C in the box library is no new stop: the run ends with
// the report it was showing, said once, and never starts itself again.
TEST_P(StandInBoxTest, EndsWithTheReportItWasShowing) {
  const auto& [stop, mode] = GetParam();
  BoxRun withoutBox = ReportWithoutABox(stop);
  BoxRun run = RunWithStandInBox(stop, mode);
  EXPECT_EQ(run.outcome.exitStatus, stop.number);
  EXPECT_EQ(run.boxes, withoutBox.boxes);
  const bool shown = strcmp(mode, "show") == 0 && !run.boxes.empty();
  EXPECT_EQ(run.outcome.standardError, shown ? "" : withoutBox.outcome.standardError);
  EXPECT_EQ(run.outcome.standardOutput, "");
}

INSTANTIATE_TEST_SUITE_P(Stops, StandInBoxTest, testing::ValuesIn(EveryStopInEveryMode()),
                         [](const auto& info) {
                           return std::string(info.param.stop.name) + "_" + info.param.mode;
                         });

// The loader that the program's PT_INTERP names, or "" where it names none.
std::string LoaderOf(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ElfW(Ehdr) header;
  if (image.size() < sizeof header) return "";
  memcpy(&header, image.data(), sizeof header);
  for (size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    const size_t at = header.e_phoff + i * header.e_phentsize;
    if (at + sizeof segment > image.size()) return "";
    memcpy(&segment, image.data() + at, sizeof segment);
    if (segment.p_type != PT_INTERP) continue;
    if (segment.p_offset + segment.p_filesz > image.size()) return "";
    const char* name = image.data() + segment.p_offset;
    return std::string(name, strnlen(name, segment.p_filesz));
  }
  return "";
}

struct DisplayCase {
  const char* name;
  std::vector<std::string> environment;
  bool named;  // a display is named: a box is tried
};

// Without a display named no box can be shown, and the box library is not
// even loaded: the report goes straight to standard error, from the fault
// handler itself, as cheaply as the console build's. Where one is named,
// by X11's or Wayland's variable, the box is tried.
TEST(WindowedReport, TriesTheBoxOnlyWhereADisplayIsNamed) {
  const DisplayCase displays[] = {
      {"none", {}, false},
      {"X11", {"DISPLAY=:stand-in"}, true},
      {"Wayland", {"WAYLAND_DISPLAY=stand-in"}, true},
  };
  for (const WindowedStop& stop : kWindowedStops) {
    for (const DisplayCase& display : displays) {
      SCOPED_TRACE(std::string(stop.name) + " with display " + display.name);
      BoxRun run = RunWithStandInBox(stop, "fail", "", display.environment);
      EXPECT_EQ(run.outcome.exitStatus, stop.number);
      EXPECT_TRUE(IsFallbackReport(run.outcome.standardError, stop.number))
          << run.outcome.standardError;
      const bool tried = display.named && !(stop.inFaultHandler && UnderEmulator());
      EXPECT_EQ(run.boxes.size(), tried ? 1u : 0u);
      EXPECT_EQ(run.libraryLoaded, tried);
    }
  }
}

class LoaderStartTest : public testing::TestWithParam<WindowedStop> {};

// Started as "ld.so program", /proc/self/exe is the loader, from which no
// fresh start of the program can be made: the report of a fault goes to
// standard error instead, and a box's fault still ends with its report.
TEST_P(LoaderStartTest, KeepsTheReportAndItsNumber) {
  const WindowedStop& stop = GetParam();
  if (UnderEmulator()) GTEST_SKIP() << "under an emulator the loader is the emulator's own";
  const std::string loader = LoaderOf(stop.program);
  if (loader.empty()) GTEST_SKIP() << stop.program << " names no loader";
  BoxRun withoutBox = ReportWithoutABox(stop);
  BoxRun run = RunWithStandInBox(stop, "null", loader);
  EXPECT_EQ(run.outcome.exitStatus, stop.number) << run.outcome.standardError;
  EXPECT_EQ(run.outcome.standardError, withoutBox.outcome.standardError);
  EXPECT_EQ(run.boxes.size(), stop.inFaultHandler ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Stops, LoaderStartTest, testing::ValuesIn(kWindowedStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeFaults, ReadFailingPartwayStopsAtThatStatement) {
  Sandbox sandbox;
  sandbox.Write("input1.txt", "3\n1 2\n3 4\n5 6\n");
  RunOptions options;
  options.arguments = {"read-fails", "8"};
  ProgramOutcome outcome = sandbox.Run(kProbe, options);
  EXPECT_EQ(outcome.exitStatus, EIO);
  EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, EIO));
}

// A run whose result file may not grow beyond limit bytes.
struct LimitedRun {
  ProgramOutcome outcome;
  std::string result;
};

LimitedRun RunLimitedTo(const std::string& input, long limit) {
  Sandbox sandbox;
  sandbox.Write("input2.txt", input);
  RunOptions options;
  options.fileSizeLimit = limit;
  LimitedRun run;
  run.outcome = sandbox.Run(kConsoleHull, options);
  run.result = sandbox.Read("output2.txt").value_or("(none)");
  return run;
}

// 20 points of y = x^2 from x = 0, whose result is exactly two blocks.
std::string TwoBlocksOfPoints() {
  std::string text = "20\n";
  for (int x = 0; x < 20; ++x) text += std::to_string(x) + " " + std::to_string(x * x) + "\n";
  return text;
}

struct BlockFailure {
  const char* name;
  std::string (*input)();
  long limit;       // -1: all but the last block
  bool atTheClose;  // or at the check of the result line that filled the block
};

void PrintTo(const BlockFailure& c, std::ostream* os) { *os << c.name; }

const BlockFailure kBlockFailures[] = {
    {"FirstBlock", ParabolaPoints, 0, false},
    {"LaterBlock", ParabolaPoints, 256, false},
    {"PartBlockAtTheClose", ParabolaPoints, -1, true},
    // The last line fills the buffer exactly: it is written out there and
    // then, and the close has nothing left to write.
    {"SecondOfExactlyTwoBlocks", TwoBlocksOfPoints, -1, false},
};

class BlockFailureTest : public testing::TestWithParam<BlockFailure> {};

TEST_P(BlockFailureTest, StopsWhereTheBlockIsWrittenAndKeepsTheBlocksBefore) {
  const BlockFailure& c = GetParam();
  const std::string input = c.input();
  ResultRun complete = RunOnInput(kConsoleHull, "input2.txt", input, "output2.txt");
  ASSERT_EQ(complete.outcome.exitStatus, 0);
  const size_t size = complete.result->size();
  const long limit = c.limit >= 0 ? c.limit : static_cast<long>((size - 1) / 128 * 128);
  ASSERT_LT(static_cast<size_t>(limit), size);
  LimitedRun run = RunLimitedTo(input, limit);
  EXPECT_EQ(run.outcome.exitStatus, EFBIG);
  EXPECT_TRUE(IsConsoleReport(run.outcome.standardOutput, EFBIG)) << run.outcome.standardOutput;
  // Only the whole blocks written before the failure are in the file.
  EXPECT_EQ(run.result, complete.result->substr(0, static_cast<size_t>(limit)));
  // The first block is written out at a result line's check, whatever the input.
  const std::string atALine = Location(RunLimitedTo(ParabolaPoints(), 0).outcome);
  if (c.atTheClose) {
    EXPECT_NE(Location(run.outcome), atALine);
  } else {
    EXPECT_EQ(Location(run.outcome), atALine);
  }
}

INSTANTIATE_TEST_SUITE_P(ResultWriteFailure, BlockFailureTest, testing::ValuesIn(kBlockFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A character device is written through at each line end: the first
// line's write fails, at that line's check.
TEST(ResultWriteFailures, AFullDeviceFailsAtTheFirstLine) {
  Sandbox sandbox;
  sandbox.Write("input2.txt", ParabolaPoints());
  ASSERT_TRUE(sandbox.MakeFullDevice("output2.txt"));
  ProgramOutcome outcome = sandbox.Run(kConsoleHull);
  EXPECT_EQ(outcome.exitStatus, ENOSPC);
  EXPECT_EQ(Location(outcome), Location(RunLimitedTo(ParabolaPoints(), 0).outcome));
  // Not the close's: its last part block is written there.
  const size_t size = RunOnInput(kConsoleHull, "input2.txt", ParabolaPoints(), "output2.txt")
                          .result.value_or("")
                          .size();
  ASSERT_GT(size % 128, 0u);
  const long lastBlock = static_cast<long>(size / 128 * 128);
  EXPECT_NE(Location(outcome), Location(RunLimitedTo(ParabolaPoints(), lastBlock).outcome));
}

// The sandbox's directory on a tmpfs of two pages, for as long as it lives.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& directory) : directory_(directory) {
    mounted_ = mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=8k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // Takes whatever room is left.
  void Fill() const {
    int filler = open((directory_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    std::string page(4096, 'f');
    while (write(filler, page.data(), page.size()) > 0) {
    }
    close(filler);
  }

 private:
  std::string directory_;
  bool mounted_;
};

TEST(ResultWriteFailures, AFullFileSystemFailsAtTheFirstBlock) {
  Sandbox sandbox;
  SmallFileSystem fileSystem(sandbox.Path(""));
  if (!fileSystem.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
  sandbox.Write("input2.txt", ParabolaPoints());
  fileSystem.Fill();
  ProgramOutcome outcome = sandbox.Run(kConsoleHull);
  EXPECT_EQ(outcome.exitStatus, ENOSPC);
  EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, ENOSPC));
  EXPECT_EQ(sandbox.Read("output2.txt"), std::string());
}

// A file held with an exclusive lock by another process.
int HoldExclusively(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX), 0);
  return fd;
}

bool BlockedInRead(pid_t pid) {
  std::string wchan;
  FILE* file = fopen(("/proc/" + std::to_string(pid) + "/wchan").c_str(), "r");
  if (file == nullptr) return false;
  char text[64] = {};
  if (fgets(text, sizeof text, file) != nullptr) wchan = text;
  fclose(file);
  return wchan.find("pipe") != std::string::npos || wchan.find("wait") != std::string::npos;
}

// Starts program on a FIFO as its input, with part of a list written, and
// returns once it waits in its read for the rest; writer is the FIFO's
// other end, to be closed after the program ends.
pid_t StartWaitingForInput(const Sandbox& sandbox, const Program& program,
                           const RunOptions& options, int& writer) {
  EXPECT_EQ(mkfifo(sandbox.Path(program.input).c_str(), 0600), 0);
  pid_t child = sandbox.Start(program.path, options);
  writer = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
    writer = open(sandbox.Path(program.input).c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(writer, 0) << "the program never opened its input";
  EXPECT_EQ(write(writer, "3\n0 0\n", 6), 6);
  for (int i = 0; i < 200 && !BlockedInRead(child); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return child;
}

class InterruptTest : public testing::TestWithParam<Program> {};

TEST_P(InterruptTest, SigintWhileReadingAFifoStopsWith217) {
  const Program& program = GetParam();
  Sandbox sandbox;
  sandbox.Write(program.result, "old");
  RunOptions options;
  options.environment = kNoDisplay;
  int writer;
  pid_t child = StartWaitingForInput(sandbox, program, options, writer);
  ASSERT_GE(writer, 0);
  kill(child, SIGINT);
  ProgramOutcome outcome = sandbox.Wait(child);
  close(writer);
  ExpectReport(program, outcome, 217);
  EXPECT_EQ(sandbox.Read(program.result), std::string("old"));
}

bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  const size_t nameEnd = text.rfind(')');
  return nameEnd != std::string::npos && text.compare(nameEnd, 4, ") T ") == 0;
}

// The outcome of a SIGSEGV and then a SIGINT that reach program together,
// while it waits for its input: held stopped, it takes the SIGSEGV first
// (the kernel hands out faults before other signals), and the SIGINT waits
// for the handler, blocked.
ProgramOutcome FaultThenInterrupt(const Program& program) {
  Sandbox sandbox;
  RunOptions options;
  // A display, so that the windowed report goes through a fresh start.
  options.environment = {"PATH=/usr/bin:/bin", "DISPLAY=:stand-in",
                         "LD_LIBRARY_PATH=" + kStandInBoxDirectory, "STAND_IN_BOX=fail"};
  int writer;
  pid_t child = StartWaitingForInput(sandbox, program, options, writer);
  kill(child, SIGSTOP);
  for (int i = 0; i < 400 && !Stopped(child); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(Stopped(child));
  kill(child, SIGSEGV);
  kill(child, SIGINT);
  kill(child, SIGCONT);
  ProgramOutcome outcome = sandbox.Wait(child);
  if (writer >= 0) close(writer);
  return outcome;
}

// A second signal while the first stop is being reported is no new stop:
// the windowed build's fresh start keeps the first report, as the console
// build does, whose handler ends the run with the second still blocked.
TEST(SecondSignal, WhileAFaultIsReportedLeavesTheFirstReport) {
  const Program& console = kPrograms[1];
  const Program& windowed = kPrograms[2];
  ASSERT_TRUE(console.hull && !console.windowed && windowed.hull && windowed.windowed);
  if (UnderEmulator())
    GTEST_SKIP() << "qemu-user hands the two to the guest in an order of its own, and ends "
                    "even the console build by the SIGSEGV left blocked";
  ExpectReport(console, FaultThenInterrupt(console), 216);
  ExpectReport(windowed, FaultThenInterrupt(windowed), 216);
}

INSTANTIATE_TEST_SUITE_P(Programs, InterruptTest, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

class StopTest : public testing::TestWithParam<ProgramStop> {};

// The result's name as the stop's set-up left it.
bool ResultLeftAsItWas(const Sandbox& sandbox, const Program& program, Setup setup) {
  struct stat status {};
  if (lstat(sandbox.Path(program.result).c_str(), &status) != 0) return false;
  switch (setup) {
    case Setup::kResultDirectory: return S_ISDIR(status.st_mode);
    case Setup::kResultFullDevice: return S_ISCHR(status.st_mode) || S_ISLNK(status.st_mode);
    default: return sandbox.Read(program.result) == std::string("old result");
  }
}

// Every stop before the result lines leaves an old result as it was; the
// files of the other builds play no part.
TEST_P(StopTest, ReportsTheNumberAndKeepsAnOldResult) {
  const auto& [program, stop, number] = GetParam();
  Sandbox sandbox;
  for (const Program& other : kPrograms)
    if (other.input != program.input) sandbox.Write(other.input, "1\n1 1\n");
  if (stop.input != nullptr) sandbox.Write(program.input, stop.input);
  if (stop.setup == Setup::kInputDirectory) {
    ASSERT_EQ(mkdir(sandbox.Path(program.input).c_str(), 0755), 0);
  }
  if (stop.setup == Setup::kResultDirectory) {
    ASSERT_EQ(mkdir(sandbox.Path(program.result).c_str(), 0755), 0);
  } else if (stop.setup == Setup::kResultFullDevice) {
    ASSERT_TRUE(sandbox.MakeFullDevice(program.result));
  } else {
    sandbox.Write(program.result, "old result");
  }
  int held = -1;
  if (stop.setup == Setup::kInputLocked) held = HoldExclusively(sandbox.Path(program.input));
  if (stop.setup == Setup::kResultLocked) held = HoldExclusively(sandbox.Path(program.result));
  ProgramOutcome outcome = sandbox.Run(program.path, kNoDisplay);
  if (held >= 0) close(held);
  ExpectReport(program, outcome, number);
  EXPECT_TRUE(ResultLeftAsItWas(sandbox, program, stop.setup));
  for (const Program& other : kPrograms) {
    if (other.result != program.result) {
      EXPECT_FALSE(sandbox.Exists(other.result)) << other.result;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, StopTest, testing::ValuesIn(EveryProgramStop()),
                         [](const auto& info) {
                           return std::string(info.param.program.name) + "_" + info.param.stop.name;
                         });

// Points on a circle, every one a corner of the hull and of a convex
// polygon.
std::string CirclePoints(int count) {
  std::ostringstream text;
  text.precision(17);
  text << count << "\n";
  for (int i = 0; i < count; ++i)
    text << std::cos(i * 2 * M_PI / count) << " " << std::sin(i * 2 * M_PI / count) << "\n";
  return text.str();
}

class CapacityTest : public testing::TestWithParam<Program> {};

TEST_P(CapacityTest, AFullListFitsAndOneMoreIsARangeError) {
  const Program& program = GetParam();
  const int capacity = Capacity(program);
  ResultRun fits = RunOnInput(program.path, program.input, CirclePoints(capacity), program.result);
  EXPECT_EQ(fits.outcome.exitStatus, 0) << fits.outcome.standardOutput;
  ASSERT_TRUE(fits.result.has_value());
  if (program.hull) {
    EXPECT_EQ(std::count(fits.result->begin(), fits.result->end(), '\n'), capacity);
  } else {
    EXPECT_EQ(*fits.result, "yes\r\n");
  }
  Sandbox sandbox;
  sandbox.Write(program.input, CirclePoints(capacity + 1));
  ExpectReport(program, sandbox.Run(program.path, kNoDisplay), 201);
  EXPECT_FALSE(sandbox.Exists(program.result));
}

INSTANTIATE_TEST_SUITE_P(Programs, CapacityTest, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether descriptor fd of process pid is open for writing only.
bool OpenForWriting(pid_t pid, int fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  for (std::string field; info >> field;) {
    if (field != "flags:") continue;
    int flags = 0;
    info >> std::oct >> flags;
    return (flags & O_ACCMODE) == O_WRONLY;
  }
  return false;
}

// Whether sig is still waiting to be taken by process pid.
bool SignalPending(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ull << (sig - 1);
  for (std::string field; status >> field;) {
    if (field != "SigPnd:" && field != "ShdPnd:") continue;
    unsigned long long pending = 0;
    status >> std::hex >> pending >> std::dec;
    if ((pending & bit) != 0) return true;
  }
  return false;
}

// The result file as a FIFO that the test reads, kept full, so that the
// program's first write to it waits until the test acts.
class FullResultPipe {
 public:
  FullResultPipe(const Sandbox& sandbox, const std::string& name) : path_(sandbox.Path(name)) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int filler = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader_, 0);
    EXPECT_GE(filler, 0);
    const std::string block(4096, 'f');
    for (ssize_t put; (put = write(filler, block.data(), block.size())) > 0;)
      filled_ += static_cast<size_t>(put);
    close(filler);  // the bytes stay while the reader is open
  }
  ~FullResultPipe() { CloseReader(); }
  FullResultPipe(const FullResultPipe&) = delete;
  FullResultPipe& operator=(const FullResultPipe&) = delete;

  // Whether child has opened the FIFO for writing within the time limit.
  // Until it starts the program, the child holds the test's reader.
  bool OpenedBy(pid_t child) const {
    const std::string directory = "/proc/" + std::to_string(child) + "/fd/";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      for (int fd = 0; fd < 64; ++fd) {
        char target[4096];
        ssize_t length = readlink((directory + std::to_string(fd)).c_str(), target, sizeof target);
        if (length > 0 && path_ == std::string(target, static_cast<size_t>(length)) &&
            OpenForWriting(child, fd))
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void CloseReader() {
    if (reader_ >= 0) close(reader_);
    reader_ = -1;
  }
  // What the program wrote into the FIFO after the filler, read until its
  // last writer has gone or the time limit has passed.
  std::string DrainToTheEnd() const {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char chunk[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{reader_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      ssize_t got = read(reader_, chunk, sizeof chunk);
      if (got == 0) break;
      if (got > 0) bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes.size() >= filled_ ? bytes.substr(filled_) : "(filler lost)";
  }

 private:
  std::string path_;
  int reader_ = -1;
  size_t filled_ = 0;
};

class ClosedPipeTest : public testing::TestWithParam<Program> {};

// A report into a pipe whose reader has gone is lost, but the run still
// ends with its number rather than by the signal.
TEST_P(ClosedPipeTest, AReportIntoAClosedPipeKeepsTheNumber) {
  const Program& program = GetParam();
  Sandbox sandbox;
  RunOptions options;
  options.environment = kNoDisplay;
  options.descriptorWithoutReader = ReportDescriptor(program);
  EXPECT_EQ(sandbox.Run(program.path, options).exitStatus, ENOENT);
}

TEST_P(ClosedPipeTest, AResultIntoAPipeWhoseReaderHasGoneStopsWith32) {
  const Program& program = GetParam();
  Sandbox sandbox;
  sandbox.Write(program.input, "1\n1 1\n");
  FullResultPipe pipe(sandbox, program.result);
  RunOptions options;
  options.environment = kNoDisplay;
  pid_t child = sandbox.Start(program.path, options);
  const bool opened = pipe.OpenedBy(child);
  pipe.CloseReader();
  ProgramOutcome outcome = sandbox.Wait(child);
  ASSERT_TRUE(opened) << "the program never opened its result";
  ExpectReport(program, outcome, EPIPE);
}

// With its report's descriptor closed at the start, a program must not
// take that number for its result file: a stop while the result is open
// would write the report into the result.
TEST_P(ClosedPipeTest, AClosedReportDescriptorNeverBecomesTheResult) {
  const Program& program = GetParam();
  Sandbox sandbox;
  sandbox.Write(program.input, "1\n1 1\n");
  FullResultPipe pipe(sandbox, program.result);
  RunOptions options;
  options.environment = kNoDisplay;
  options.closedDescriptors = {ReportDescriptor(program)};
  pid_t child = sandbox.Start(program.path, options);
  const bool opened = pipe.OpenedBy(child);
  kill(child, SIGINT);
  // Room in the FIFO before the signal is taken would let the blocked
  // result write go on first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (SignalPending(child, SIGINT) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string written = pipe.DrainToTheEnd();
  ProgramOutcome outcome = sandbox.Wait(child);
  ASSERT_TRUE(opened) << "the program never opened its result";
  EXPECT_EQ(outcome.exitStatus, 217);
  EXPECT_EQ(written, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedPipeTest, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs at once: two for each core this process may use, so that a slow
// machine (an emulator, a sanitizer) still gives each run its time
// within the kill limit.
size_t RunsInFlight() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  return 2 * static_cast<size_t>(std::max(count, 1));
}

// A few hundred runs of each program, many at a time, each in its own
// directory, give what the same runs give one at a time.
std::string RandomInput(std::mt19937_64& random) {
  std::uniform_int_distribution<int> count(-1, 30), coordinate(-20, 20), kind(0, 19);
  int n = count(random);
  std::string text = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    text += std::to_string(coordinate(random)) + "." + std::to_string(coordinate(random) + 20);
    text += kind(random) == 0 ? " 1e400\n" : " " + std::to_string(coordinate(random)) + "\n";
  }
  return text;
}

TEST(Load, ParallelRunsMatchSequentialOnes) {
  constexpr size_t kRunsPerProgram = 200;
  const size_t inFlight = RunsInFlight();
  std::mt19937_64 random(77);
  std::vector<std::string> inputs;
  for (size_t i = 0; i < kRunsPerProgram; ++i) inputs.push_back(RandomInput(random));

  for (const Program& program : kPrograms) {
    std::vector<ResultRun> alone;
    for (const std::string& input : inputs)
      alone.push_back(RunOnInput(program.path, program.input, input, program.result));

    std::vector<std::unique_ptr<Sandbox>> sandboxes;
    std::vector<pid_t> children;
    for (const std::string& input : inputs) {
      sandboxes.push_back(std::make_unique<Sandbox>());
      sandboxes.back()->Write(program.input, input);
    }
    // Run i is started once run i - inFlight has been waited for.
    for (size_t i = 0; i < inputs.size(); ++i) {
      while (children.size() < std::min(inputs.size(), i + inFlight))
        children.push_back(sandboxes[children.size()]->Start(program.path));
      ProgramOutcome outcome = sandboxes[i]->Wait(children[i]);
      ASSERT_EQ(outcome.exitStatus, alone[i].outcome.exitStatus) << program.path << " " << i;
      ASSERT_EQ(outcome.standardOutput, alone[i].outcome.standardOutput) << i;
      ASSERT_EQ(sandboxes[i]->Read(program.result), alone[i].result) << i;
    }
  }
}

}  // namespace
