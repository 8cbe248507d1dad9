// Fault paths on the real programs: failing reads and writes, locks,
// interrupts and crashes, and many runs at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

const std::vector<std::string> kNoDisplay = {"PATH=/usr/bin:/bin"};

// The windowed build's report without a display: "Error: ", the text of
// the console report, a line feed.
bool IsFallbackReport(const std::string& error, int number) {
  return error.size() == 37 && error.compare(0, 7, "Error: ") == 0 && error.back() == '\n' &&
         IsConsoleReport(error.substr(7, 29) + std::string("\0\r\n", 3), number);
}

void ExpectReport(const Program& program, const ProgramOutcome& outcome, int number) {
  EXPECT_EQ(outcome.exitStatus, number);
  if (program.windowed) {
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_TRUE(IsFallbackReport(outcome.standardError, number)) << outcome.standardError;
  } else {
    EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, number)) << outcome.standardOutput;
    EXPECT_EQ(outcome.standardError, "");
  }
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

class ResultWriteFailure : public testing::Test {
 protected:
  void SetUp() override {
    ResultRun complete = RunOnInput(kConsoleHull, "input2.txt", ParabolaPoints(), "output2.txt");
    ASSERT_EQ(complete.outcome.exitStatus, 0);
    expected = *complete.result;
    ASSERT_GT(expected.size() % 128, 0u);
  }
  // A run whose result file may not grow beyond limit bytes.
  ProgramOutcome RunLimitedTo(long limit, std::string& result) {
    Sandbox sandbox;
    sandbox.Write("input2.txt", ParabolaPoints());
    RunOptions options;
    options.fileSizeLimit = limit;
    ProgramOutcome outcome = sandbox.Run(kConsoleHull, options);
    result = sandbox.Read("output2.txt").value_or("(none)");
    return outcome;
  }
  std::string expected;
};

TEST_F(ResultWriteFailure, AtTheFirstBlockALaterBlockAndTheClose) {
  long wholeBlocks = static_cast<long>(expected.size() / 128 * 128);
  std::string locations[3];
  const long limits[3] = {0, 256, wholeBlocks};
  for (int i = 0; i < 3; ++i) {
    std::string result;
    ProgramOutcome outcome = RunLimitedTo(limits[i], result);
    EXPECT_EQ(outcome.exitStatus, EFBIG) << limits[i];
    EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, EFBIG)) << limits[i];
    // Only the whole blocks written before the failure are in the file.
    EXPECT_EQ(result, expected.substr(0, static_cast<size_t>(limits[i]))) << limits[i];
    locations[i] = Location(outcome);
  }
  EXPECT_EQ(locations[0], locations[1]);  // both at a result line's check
  EXPECT_NE(locations[1], locations[2]);  // the close is a statement of its own
}

TEST(ResultWriteFailures, AFullDeviceFailsAtTheFirstLine) {
  Sandbox sandbox;
  sandbox.Write("input2.txt", ParabolaPoints());
  ASSERT_EQ(symlink("/dev/full", sandbox.Path("output2.txt").c_str()), 0);
  ProgramOutcome outcome = sandbox.Run(kConsoleHull);
  EXPECT_EQ(outcome.exitStatus, ENOSPC);
  EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, ENOSPC));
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

TEST(Locks, AResultFileHeldByAnotherRunIsLeftUntouched) {
  Sandbox sandbox;
  sandbox.Write("input2.txt", "1\n1 1\n");
  sandbox.Write("output2.txt", "held");
  int held = HoldExclusively(sandbox.Path("output2.txt"));
  ProgramOutcome outcome = sandbox.Run(kConsoleHull);
  close(held);
  EXPECT_EQ(outcome.exitStatus, EWOULDBLOCK);
  EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, EWOULDBLOCK));
  EXPECT_EQ(sandbox.Read("output2.txt"), std::string("held"));
}

TEST(Locks, AnInputFileBeingWrittenCannotBeRead) {
  Sandbox sandbox;
  sandbox.Write("input1.txt", "0\n");
  int held = HoldExclusively(sandbox.Path("input1.txt"));
  ProgramOutcome outcome = sandbox.Run(kConvexity);
  close(held);
  EXPECT_EQ(outcome.exitStatus, EWOULDBLOCK);
  EXPECT_FALSE(sandbox.Exists("output1.txt"));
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

struct Stop {
  const char* name;
  const char* input;  // nullptr: no input file
  int convexityNumber;
  int hullNumber;  // 0: the hull is found, no stop
};

const Stop kStops[] = {
    {"MissingInput", nullptr, ENOENT, ENOENT},
    {"CountWithPoint", "3.0\n", 106, 106},
    {"CountWithExponent", "3e0\n", 106, 106},
    {"CountOutOfRange", "2147483648\n", 106, 106},
    {"CommaInPoint", "1\n1.5,2.5\n", 106, 106},
    {"MalformedY", "1\n1 1e\n", 106, 106},
    {"WordForCoordinate", "2\n1 1\n2 two\n", 106, 106},
    {"CountAboveCapacity", "101\n", 201, 201},
    {"CoordinateBeyondDouble", "1\n0 -1e309\n", 205, 205},
    {"ScalingBeyondExtended", "1\n1e5000 0\n", 205, 205},
    {"TurnBeyondDouble", "3\n0 0\n1e200 0\n1e200 1e200\n", 205, 0},
    {"EdgeBeyondDouble", "2\n-1e308 0\n1e308 0\n", 205, 0},
    {"InfiniteCoordinate", "3\n0 0\n1 1\n-1e5120 5\n", 207, 207},
    {"InfiniteAmongTwo", "2\n0 0\n1 1e5120\n", 207, 207},
    {"InfiniteSingleVertex", "1\n1e5120 0\n", 207, 0},
};

struct ProgramStop {
  Program program;
  Stop stop;
  int number;
};

void PrintTo(const ProgramStop& c, std::ostream* os) {
  *os << c.program.name << " " << c.stop.name;
}

std::vector<ProgramStop> EveryProgramStop() {
  std::vector<ProgramStop> cases;
  for (const Program& program : kPrograms)
    for (const Stop& stop : kStops) {
      const int number = program.hull ? stop.hullNumber : stop.convexityNumber;
      if (number != 0) cases.push_back({program, stop, number});
    }
  return cases;
}

class StopTest : public testing::TestWithParam<ProgramStop> {};

// Every stop comes before the result file is created: an old one is kept,
// and the files of the other builds play no part.
TEST_P(StopTest, ReportsTheNumberAndKeepsAnOldResult) {
  const auto& [program, stop, number] = GetParam();
  Sandbox sandbox;
  for (const Program& other : kPrograms)
    if (other.input != program.input) sandbox.Write(other.input, "1\n1 1\n");
  if (stop.input != nullptr) sandbox.Write(program.input, stop.input);
  sandbox.Write(program.result, "old result");
  ProgramOutcome outcome = sandbox.Run(program.path, kNoDisplay);
  ExpectReport(program, outcome, number);
  EXPECT_EQ(sandbox.Read(program.result), std::string("old result"));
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

// A few hundred runs of each program at once, each in its own directory,
// give what the same runs give one at a time.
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
  constexpr int kRunsPerProgram = 200;
  std::mt19937_64 random(77);
  std::vector<std::string> inputs;
  for (int i = 0; i < kRunsPerProgram; ++i) inputs.push_back(RandomInput(random));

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
    for (auto& sandbox : sandboxes) children.push_back(sandbox->Start(program.path));
    for (size_t i = 0; i < inputs.size(); ++i) {
      ProgramOutcome outcome = sandboxes[i]->Wait(children[i]);
      ASSERT_EQ(outcome.exitStatus, alone[i].outcome.exitStatus) << program.path << " " << i;
      ASSERT_EQ(outcome.standardOutput, alone[i].outcome.standardOutput) << i;
      ASSERT_EQ(sandboxes[i]->Read(program.result), alone[i].result) << i;
    }
  }
}

}  // namespace
