# How a program becomes a WebAssembly module: a .wasm alone, which the run
# wrapper (site/pointlists.js) compiles once and instantiates once, setting
# back its static storage before each run (web/static_storage.cc), and
# whose imports it meets itself (WASI, and web/host_calls.cc's).
# No emscripten loader: it was most of the site, and most of a run's time.
option(POINTLISTS_WEB_DWARF "Keep DWARF in the modules, to turn a location into a source line" OFF)

set(pointlists_web_link_options
  -sSTANDALONE_WASM=1
  # pointplot keeps a whole file in memory: as large as the page holds.
  -sALLOW_MEMORY_GROWTH=1
  # An instance's memory is most of its making's time (under node 1.1 ms
  # at 16 MiB, 0.45 ms at 6 MiB), paid again when a run has grown it past
  # what the wrapper keeps: the 5 MiB stack, the static data and a start
  # for the heap, which grows from there.
  -sINITIAL_MEMORY=6291456
  # This emscripten takes the wrapper's own imports (host_calls.cc) for
  # undefined symbols; the wrapper refuses a module that imports anything
  # it does not provide, at the first run. The same imports would be
  # warned of at every link (open, status, truncate...): expected, so quiet.
  -sERROR_ON_UNDEFINED_SYMBOLS=0
  -sWARN_ON_UNDEFINED_SYMBOLS=0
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

# The file system calls of the C library, met by the run wrapper, and the
# end of the static storage it sets back between runs.
add_library(web_host_calls OBJECT ${CMAKE_CURRENT_LIST_DIR}/host_calls.cc
                                  ${CMAKE_CURRENT_LIST_DIR}/static_storage.cc)

function(pointlists_web_module target)
  target_link_options(${target} PRIVATE ${pointlists_web_link_options})
  target_link_libraries(${target} PRIVATE web_host_calls)
  set_target_properties(${target} PROPERTIES SUFFIX ".wasm")
endfunction()
