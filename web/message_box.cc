// The windowed report on WebAssembly: the box is the page's, reached
// through the hook that the run wrapper (site/pointlists.js) sets on the
// module. Without one (under node, or a run without a box) the report
// falls back to its line on standard error, as natively without a display.
#include <emscripten.h>

#include "runframe/run_frame.h"

namespace {

// The wrapper's hook takes the caption and the text and returns at once:
// the page shows its dialog after the run, and the run's status only when
// the dialog is dismissed, as the native box ends the process only then.
// JavaScript, which clang-format would take apart.
// clang-format off
EM_JS(int, HandBoxToPage, (const char* caption, const char* text), {
  const show = Module["pointlistsShowMessageBox"];
  if (typeof show !== "function") return 0;
  show(UTF8ToString(caption), UTF8ToString(text));
  return 1;
});
// clang-format on

}  // namespace

// Tells the run wrapper whether the run reports in a box, so that it
// reports a trap there too: a module that carries this box may also hold
// console programs, which have said so before anything can trap.
extern "C" EMSCRIPTEN_KEEPALIVE int pointlists_windowed_report() { return ReportToConsole ? 0 : 1; }

bool ShowMessageBox(const char* caption, const char* text) {
  return HandBoxToPage(caption, text) != 0;
}

// No fault handler runs here: a trap is reported by the wrapper itself.
void RestartToShowReport(const char*) {}
void ShowReportHandedOver() {}
