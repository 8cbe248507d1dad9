# How a program becomes a WebAssembly module: an ES module factory that
# the run wrapper (site/pointlists.js) instantiates afresh for every run.
option(POINTLISTS_WEB_DWARF "Keep DWARF in the modules, to turn a location into a source line" OFF)

set(pointlists_web_link_options
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=FS,callMain
  # The web's loader also serves node: the run wrapper hands each instance
  # its compiled module and its files, so nothing of node's is needed, and
  # this emscripten's node loader fails in an ES module (no __dirname).
  -sENVIRONMENT=web
  # __builtin_return_address, for a stop's location. Binaryen's inliner
  # knows nothing of noinline: a function that locates its caller must
  # stay a call of its own, so it inlines nothing.
  -sUSE_OFFSET_CONVERTER=1
  -sBINARYEN_EXTRA_PASSES=--always-inline-max-function-size=0,--flexible-inline-max-function-size=0,--one-caller-inline-max-function-size=0)
# DWARF for every object, kept through the link. Binaryen leaves out the
# passes that would spoil it, so these locations are not the web build's.
if(POINTLISTS_WEB_DWARF)
  add_compile_options(-g)
  list(APPEND pointlists_web_link_options -g)
endif()

function(pointlists_web_module target)
  target_link_options(${target} PRIVATE ${pointlists_web_link_options})
endfunction()
