// Arbitrary sequences of writes through the 128-byte buffer, over an
// in-memory file: every byte arrives once and in order, in whole blocks
// while writing goes on, and the buffer is never overrun.
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_file.h"
#include "textfiles/fixed_text.h"
#include "textfiles/text_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallStopHook();
  UseMemoryFile(nullptr, 0);
  const std::string& file = memoryFile.written;
  static TextStream stream;
  stream = TextStream{};
  CreateOutput(stream, "output");
  std::string expected;
  // Each operation is one byte of kind and one of argument.
  for (size_t i = 0; i + 1 < size; i += 2) {
    uint8_t argument = data[i + 1];
    switch (data[i] % 5) {
      case 0:
        PutChar(stream, static_cast<char>(argument));
        expected += static_cast<char>(argument);
        break;
      case 1: {
        std::string text(argument % 200, static_cast<char>('a' + argument % 26));
        int32_t width = argument % 7 == 0 ? argument : 0;
        PutText(stream, text, width);
        if (width > static_cast<int32_t>(text.size()))
          expected += std::string(width - text.size(), ' ');
        expected += text;
        break;
      }
      case 2:
        PutBlanks(stream, static_cast<int8_t>(argument));
        if (static_cast<int8_t>(argument) > 0)
          expected += std::string(static_cast<int8_t>(argument), ' ');
        break;
      case 3:
        PutLineEnd(stream);
        expected += "\r\n";
        break;
      case 4: {
        NumberText text =
            FormatFixed(static_cast<Extended>(static_cast<int8_t>(argument)) / 7, argument % 40, 2);
        WriteFixed(stream, static_cast<Extended>(static_cast<int8_t>(argument)) / 7, argument % 40,
                   2);
        expected += std::string(text.View());
        break;
      }
    }
    FUZZ_CHECK(stream.position >= 0 && stream.position <= kStreamBufferSize);
    FUZZ_CHECK(file.size() % kStreamBufferSize == 0 && memoryFile.wholeBlocks);
    FUZZ_CHECK(file.size() + static_cast<size_t>(stream.position) == expected.size());
  }
  CloseStream(stream);
  FUZZ_CHECK(pendingIoError == 0);
  FUZZ_CHECK(file == expected);
  return 0;
}
