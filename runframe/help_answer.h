// The one argument a program answers instead of running: "--help" or
// "--version".
#pragma once

// Writes usage or version (each a whole text with its line ends) to
// standard output and returns true when argv holds exactly one argument,
// "--help" or "--version"; otherwise returns false at once and writes
// nothing, and the program runs as it would without arguments.
bool AnsweredHelpOrVersion(int argc, const char* const* argv, const char* usage,
                           const char* version);
