// The Windows platform layer under Windows itself or Wine, many cases in
// one process: the mask override on a machine of its family, the file
// numbers where Windows differs from Linux by design, and the faults of
// the error table as a probe program meets them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "runframe/mask_override.h"
#include "runframe/run_frame.h"
#include "tests/windows/windows_runs.h"
#include "textfiles/system_calls.h"
#include "textfiles/text_stream.h"

namespace {

// ---- The mask override ------------------------------------------------

// One machine as the override sees it: its keyboard, its setting.
struct FakeMachine {
  int type;
  int subtype;
  bool keyOpens;
  bool valueReads;
  uint32_t value;
};

FakeMachine machine;
std::vector<std::string> calls;
int keysOpen = 0;

int FakeKeyboardType(int selector) {
  calls.push_back(selector == 0 ? "type" : "subtype");
  return selector == 0 ? machine.type : machine.subtype;
}
bool FakeOpen(void** key) {
  calls.push_back("open");
  if (!machine.keyOpens) return false;
  ++keysOpen;
  *key = &machine;
  return true;
}
bool FakeRead(void*, uint32_t* value) {
  calls.push_back("read");
  if (machine.valueReads) *value = machine.value;
  return machine.valueReads;
}
void FakeClose(void*) {
  calls.push_back("close");
  --keysOpen;
}
constexpr MachineSettingCalls kFakeCalls = {FakeKeyboardType, FakeOpen, FakeRead, FakeClose};

struct OverrideCase {
  const char* name;
  FakeMachine machine;
  uint16_t controlWord;
  const char* calls;  // the calls made, in order
};

// clang-format off
const OverrideCase kOverrideCases[] = {
    {"OtherKeyboard",        {4, 0x0D00, true,  true,  0x3F},   0x1332, "type"},
    {"FamilyType0D",         {7, 0x0D00, true,  true,  0x3F},   0x133F, "type subtype open read close"},
    {"FamilyType04",         {7, 0x0400, true,  true,  0x00},   0x1300, "type subtype open read close"},
    {"HighBitsKept",         {7, 0x0D42, true,  true,  0xFFC1}, 0x1301, "type subtype open read close"},
    {"OtherSubtype",         {7, 0x0E00, true,  true,  0x3F},   0x1332, "type subtype"},
    {"LowByteIsNotFamily",   {7, 0x000D, true,  true,  0x3F},   0x1332, "type subtype"},
    {"NoValue",              {7, 0x0D00, true,  false, 0},      0x1332, "type subtype open read close"},
    {"KeyDoesNotOpen",       {7, 0x0400, false, false, 0},      0x1332, "type subtype open"},
};
// clang-format on

class MaskOverride : public testing::TestWithParam<OverrideCase> {};

TEST_P(MaskOverride, GivesTheWordAndClosesTheKey) {
  const OverrideCase& c = GetParam();
  machine = c.machine;
  calls.clear();
  keysOpen = 0;
  EXPECT_EQ(ControlWordWithMaskOverride(kFloatControlWord, kFakeCalls), c.controlWord);
  std::string made;
  for (const std::string& call : calls) made += (made.empty() ? "" : " ") + call;
  EXPECT_EQ(made, c.calls);
  EXPECT_EQ(keysOpen, 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, MaskOverride, testing::ValuesIn(kOverrideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// This machine is none of the family: the word the run loads is the
// table's own.
TEST(MaskOverrideHere, OffTheFamilyTheWordIs1332) {
  if (GetKeyboardType(0) == 7) GTEST_SKIP() << "this machine's keyboard is of type 7";
  EXPECT_EQ(runControlWord, kFloatControlWord);
}

// ---- The file numbers where Windows differs ---------------------------

class FileNumbers : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = FreshDirectory("pointlists-layer-");
    ASSERT_FALSE(directory_.empty());
    pendingIoError = 0;
    stream_ = TextStream{};
  }
  std::string Path(const char* name) const { return directory_ + "\\" + name; }

  std::string directory_;
  TextStream stream_{};
};

TEST_F(FileNumbers, MissingFileIs2AndMissingDirectoryIs3) {
  OpenInput(stream_, Path("input2.txt").c_str());
  EXPECT_EQ(pendingIoError, 2);
  pendingIoError = 0;
  OpenInput(stream_, Path("gone\\input2.txt").c_str());
  EXPECT_EQ(pendingIoError, 3);
  pendingIoError = 0;
  CreateOutput(stream_, Path("gone\\output2.txt").c_str());
  EXPECT_EQ(pendingIoError, 3);
  EXPECT_EQ(stream_.state, StreamState::kClosed);
}

TEST_F(FileNumbers, DirectoryIs5AsInputAndAsResult) {
  ASSERT_TRUE(CreateDirectoryA(Path("input2.txt").c_str(), nullptr));
  OpenInput(stream_, Path("input2.txt").c_str());
  EXPECT_EQ(pendingIoError, 5);
  pendingIoError = 0;
  CreateOutput(stream_, Path("input2.txt").c_str());
  EXPECT_EQ(pendingIoError, 5);
  EXPECT_EQ(stream_.state, StreamState::kClosed);
}

// A result held without sharing, or being written: 32, and not emptied.
TEST_F(FileNumbers, HeldResultIs32AndIsNotEmptied) {
  WriteWholeFile(Path("output2.txt"), "kept");
  for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
    HANDLE held = CreateFileA(Path("output2.txt").c_str(), GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    pendingIoError = 0;
    CreateOutput(stream_, Path("output2.txt").c_str());
    EXPECT_EQ(pendingIoError, 32) << "share mode " << share;
    CloseHandle(held);
  }
  EXPECT_EQ(ReadWholeFile(Path("output2.txt")), "kept");
}

// Readers share the input with each other and with the result's writer
// in read mode; a writer holding it refuses the read (32).
TEST_F(FileNumbers, InputBeingWrittenIs32) {
  WriteWholeFile(Path("input2.txt"), "1\n1 1\n");
  HANDLE writer = CreateFileA(Path("input2.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  OpenInput(stream_, Path("input2.txt").c_str());
  EXPECT_EQ(pendingIoError, 32);
  CloseHandle(writer);
  pendingIoError = 0;
  HANDLE reader = CreateFileA(Path("input2.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  OpenInput(stream_, Path("input2.txt").c_str());
  EXPECT_EQ(pendingIoError, 0);
  CloseStream(stream_);
  CloseHandle(reader);
}

TEST_F(FileNumbers, NameBeyond259IsTheFileNameRangeError) {
  OpenInput(stream_, std::string(300, 'a').c_str());
  EXPECT_EQ(pendingIoError, ERROR_FILENAME_EXCED_RANGE);
}

// The console device is a character device: written at each line end.
TEST_F(FileNumbers, CharacterDeviceIsWrittenThrough) {
  CreateOutput(stream_, "NUL");
  EXPECT_EQ(pendingIoError, 0);
  EXPECT_TRUE(stream_.writeThrough);
  CloseStream(stream_);
}

// A pipe whose writer has gone ends the input (109), without an error.
TEST(PipeInput, BrokenPipeIsEndOfInput) {
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  DWORD written;
  WriteFile(writeEnd, "2\n", 2, &written, nullptr);
  CloseHandle(writeEnd);
  char bytes[128];
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(readEnd));
  EXPECT_EQ(kPlatformCalls.read(fd, bytes, sizeof bytes), 2);
  EXPECT_EQ(kPlatformCalls.read(fd, bytes, sizeof bytes), 0);
  CloseHandle(readEnd);
}

// ---- The programs as second processes ----------------------------------

std::string ZPath(const char* path) { return std::string("Z:") + path; }

struct WindowsProgram {
  const char* name;
  const char* path;
  const char* input;
  const char* result;
};

const WindowsProgram kConsolePrograms[] = {
    {"tarvel", TARVEL_PATH, "input2.txt", "output2.txt"},
    {"pelvane2", PELVANE2_PATH, "input1.txt", "output1.txt"},
};

class ConsoleProgram : public testing::TestWithParam<WindowsProgram> {
 protected:
  void SetUp() override { directory_ = FreshDirectory("pointlists-run-"); }
  std::string Path(const char* name) const { return directory_ + "\\" + name; }
  WindowsOutcome Run() const {
    return RunProgram("\"" + ZPath(GetParam().path) + "\"", directory_);
  }
  std::string directory_;
};

// Another process holds the result open without sharing: the run stops
// with 32 at the result's creation, and the held file keeps its bytes.
TEST_P(ConsoleProgram, ResultHeldWithoutSharingIs32) {
  const WindowsProgram& program = GetParam();
  WriteWholeFile(Path(program.input), "3\n0 0\n1 0\n1 1\n");
  WriteWholeFile(Path(program.result), "held");
  HANDLE held = CreateFileA(Path(program.result).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WindowsOutcome run = Run();
  CloseHandle(held);
  EXPECT_EQ(run.exitStatus, 32u);
  EXPECT_TRUE(IsConsoleReport(run.standardOutput, 32)) << run.standardOutput;
  EXPECT_EQ(ReadWholeFile(Path(program.result)), "held");
}

TEST_P(ConsoleProgram, DirectoryAsInputOrResultIs5) {
  const WindowsProgram& program = GetParam();
  ASSERT_TRUE(CreateDirectoryA(Path(program.input).c_str(), nullptr));
  WindowsOutcome run = Run();
  EXPECT_EQ(run.exitStatus, 5u);
  EXPECT_TRUE(IsConsoleReport(run.standardOutput, 5)) << run.standardOutput;
  RemoveDirectoryA(Path(program.input).c_str());
  WriteWholeFile(Path(program.input), "3\n0 0\n1 0\n1 1\n");
  ASSERT_TRUE(CreateDirectoryA(Path(program.result).c_str(), nullptr));
  run = Run();
  EXPECT_EQ(run.exitStatus, 5u);
  EXPECT_TRUE(IsConsoleReport(run.standardOutput, 5)) << run.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(Programs, ConsoleProgram, testing::ValuesIn(kConsolePrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The faults of the error table -------------------------------------

struct FaultCase {
  const char* mode;
  int number;
  bool insideImage;  // located at the faulting instruction in the image
};

// The raised codes cover the table; 0xC000013A is not among them, since
// Wine's UnhandledExceptionFilter ends the process itself on it (status 1).
// clang-format off
const FaultCase kFaultCases[] = {
    {"null",                  216, true},
    {"stack",                 202, true},
    {"divide",                200, true},
    {"illegal",               255, true},
    {"privileged",            218, true},
    {"raise C0000005",        216, false},
    {"raise C000008C",        201, false},
    {"raise C000008D",        206, false},
    {"raise C000008E",        200, false},
    {"raise C000008F",        207, false},
    {"raise C0000090",        207, false},
    {"raise C0000091",        205, false},
    {"raise C0000092",        207, false},
    {"raise C0000093",        206, false},
    {"raise C0000094",        200, false},
    {"raise C0000095",        215, false},
    {"raise C0000096",        218, false},
    {"raise C00000FD",        202, false},
    {"raise E0474343",        255, false},
};
// clang-format on

bool LocatedInImage(const std::string& report) {
  const std::string location = report.substr(21, 8);
  return location.compare(0, 2, "FF") != 0;
}

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, StopsWithItsNumber) {
  const FaultCase& c = GetParam();
  WindowsOutcome run = RunProgram("\"" + ZPath(FAULT_PROBE_PATH) + "\" " + c.mode,
                                  FreshDirectory("pointlists-fault-"));
  EXPECT_EQ(run.exitStatus, static_cast<DWORD>(c.number));
  ASSERT_TRUE(IsConsoleReport(run.standardOutput, c.number)) << run.standardOutput;
  EXPECT_EQ(LocatedInImage(run.standardOutput), c.insideImage) << run.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(Table, Fault, testing::ValuesIn(kFaultCases), [](const auto& info) {
  std::string name = info.param.mode;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
});

// The 32-bit image sits at its base: a location is the address as loaded.
TEST(Location, IsTheLoadedAddressOnThe32BitBuild) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "the 64-bit build gives the offset from its base";
  WindowsOutcome run =
      RunProgram("\"" + ZPath(FAULT_PROBE_PATH) + "\" null", FreshDirectory("pointlists-fault-"));
  ASSERT_TRUE(IsConsoleReport(run.standardOutput, 216)) << run.standardOutput;
  EXPECT_EQ(run.standardOutput.substr(21, 3), "004") << run.standardOutput;
}

}  // namespace
