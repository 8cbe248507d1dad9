// The words of a failed call's error in pointplot's messages, the same
// bytes on every build.
#pragma once

// The C library's words for errno value number, as this platform numbers
// it; where WebAssembly's C library words a name's failure otherwise than
// Linux's, Linux's words.
const char* ErrorWords(int number);
