// The four programs in one module, so that the site carries their common
// code once: a run names its program as a process names itself, by its
// first argument, which the run wrapper (site/pointlists.js) sets. Each
// program's own main is built under the name given here.
#include <cstdio>
#include <cstring>

int pointlists_pelvane2_main(int argc, char** argv);
int pointlists_tarvel_main(int argc, char** argv);
int pointlists_tarvelw_main(int argc, char** argv);
int pointlists_pointplot_main(int argc, char** argv);

namespace {

struct Program {
  const char* name;
  int (*main)(int argc, char** argv);
};

constexpr Program kPrograms[] = {
    {"pelvane2", pointlists_pelvane2_main},
    {"tarvel", pointlists_tarvel_main},
    {"tarvelw", pointlists_tarvelw_main},
    {"pointplot", pointlists_pointplot_main},
};

// The name after the last slash, as a path names a program.
const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

constexpr int kUnknownProgramStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 0 ? BaseName(argv[0]) : "";
  for (const Program& program : kPrograms) {
    if (strcmp(name, program.name) == 0) return program.main(argc, argv);
  }
  fprintf(stderr, "%s: not a program of this module (pelvane2, tarvel, tarvelw, pointplot)\n",
          name);
  return kUnknownProgramStatus;
}
