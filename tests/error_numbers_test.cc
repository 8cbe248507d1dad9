// The error numbers a failed system call stops with: Linux's, by name,
// whatever numbers the C library gives its errno values.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "textfiles/system_calls.h"

namespace {

TEST(LinuxErrorNumber, EachNameGivesLinuxsNumber) {
  for (int i = 0; i < kNamedErrorNumberCount; ++i) {
    const NamedErrorNumber& named = kNamedErrorNumbers[i];
    EXPECT_EQ(LinuxErrorNumber(named.platform), named.linuxNumber) << named.name;
    EXPECT_EQ(PlatformErrorNumber(named.linuxNumber), named.platform) << named.name;
  }
}

// Each Linux machine here but MIPS numbers every name as x86 does, and
// errno is passed on as it is; MIPS and WebAssembly map it by name.
TEST(LinuxErrorNumber, IsErrnoItselfWhereTheMachineNumbersAsX86Does) {
#if defined(__mips__) || defined(__wasm__)
  EXPECT_FALSE(kErrnoIsLinuxNumber);
#elif defined(__linux__)
  EXPECT_TRUE(kErrnoIsLinuxNumber);
#endif
#if defined(__mips__)
  EXPECT_EQ(ENAMETOOLONG, 78);
  EXPECT_EQ(EDQUOT, 1133);  // not even an exit status
#endif
}

// The ones the manual pages name, and what a run in memory can meet.
TEST(LinuxErrorNumber, TheDocumentedOnes) {
  struct Case {
    int error;
    int32_t linuxNumber;
  };
  const Case cases[] = {{ENOENT, 2},  {EACCES, 13}, {EISDIR, 21},       {ENOSPC, 28},
                        {EAGAIN, 11}, {EIO, 5},     {ENAMETOOLONG, 36}, {EWOULDBLOCK, 11}};
  for (const Case& c : cases) EXPECT_EQ(LinuxErrorNumber(c.error), c.linuxNumber) << c.error;
}

#if !defined(__linux__) || defined(__mips__)
TEST(LinuxErrorNumber, ANumberWithoutALinuxNameIsUnnamed) {
  EXPECT_EQ(LinuxErrorNumber(ENOTSOCK), kUnnamedSystemError);
}
#endif

}  // namespace
