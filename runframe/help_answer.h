// The one argument a program answers instead of running: "--help" or
// "--version".
#pragma once

// Writes usage or version (each a whole text with its line ends) to
// standard output and returns true when argv holds exactly one argument,
// "--help" or "--version"; otherwise returns false at once and writes
// nothing, and the program runs as it would without arguments.
// A text that cannot be written whole (a full device, a closed pipe
// with SIGPIPE ignored) is a write error: it is said on standard error,
// "NAME: write error: REASON" with NAME the first word of version, and
// the process exits with 1, as the GNU tools do.
bool AnsweredHelpOrVersion(int argc, const char* const* argv, const char* usage,
                           const char* version);
