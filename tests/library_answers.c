/* A C consumer of the library that prints its answers, one per line: the
 * same source is built against libpointlists.so and against pointlists.dll,
 * and the two printouts must agree (tests/windows/dll_answers_test.py). A
 * report's location digits name a place in one build's code, so they are
 * checked for form and printed as LLLLLLLL. */
#include <errno.h>
#include <fenv.h>
#include <pointlists.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Prints the library's answers in a fixed order: the version, whole program runs, a check of the
   caller's state, the typed calls, then large batches. Runs go through PrintRun, which escapes raw
   bytes and masks report locations, while batch results are folded into digests, so every answer
   takes a few lines of text. A wrong answer shows only when two printouts are compared. What the
   program can judge alone, a report's form and the caller's kept state, is counted in the shared
   failures, which main turns into exit status 1. */
#define BATCH_LISTS 3000
#define BATCH_MOST_POINTS 110 /* past the capacity, so that some lists stop */

static int failures = 0;

/* Keeps any content on one line: bytes outside printable ASCII become \xNN, and so does the
   backslash, so an escape cannot be confused with the same characters in the data. The five bytes
   of "yes" with CR LF print as 5: yes\x0D\x0A. */
static void PrintBytes(const char* label, const unsigned char* bytes, size_t size) {
  printf("  %s %zu:", label, size);
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7F && c != '\\')
      putchar(c);
    else
      printf("\\x%02X", c);
  }
  putchar('\n');
}

/* The report with its location masked; a location that is not eight
 * upper-case hex digits, or is zero, is a failure. */
static void PrintReport(const char* label, const char* text, size_t size) {
  static const char kPrefix[] = "Runtime error ";
  char masked[64];
  /* The text comes with a size and need not end in a zero byte, so it is cut to 63 bytes and
     terminated before the string functions see it. */
  if (size >= sizeof masked) size = sizeof masked - 1;
  memcpy(masked, text, size);
  masked[size] = '\0';
  const char* at = strstr(masked, " at ");
  /* The NULL test must come before at + 4 is used. A span of exactly 8 refuses seven digits as
     well as nine. */
  if (strncmp(masked, kPrefix, sizeof kPrefix - 1) != 0 || at == NULL ||
      strspn(at + 4, "0123456789ABCDEF") != 8 || strncmp(at + 4, "00000000", 8) == 0) {
    printf("  %s: not a report: %s\n", label, masked);
    ++failures;
    return;
  }
  /* Copies eight characters and no terminator, so whatever follows the location stays in the
     printout. */
  memcpy(masked + (at + 4 - masked), "LLLLLLLL", 8);
  PrintBytes(label, (const unsigned char*)masked, size);
}

/* A call that is refused prints its code alone. After POINTLISTS_OK the result belongs to this
   function, which frees it once everything in it is printed. */
static void PrintRun(const char* name, int program, const pointlists_file* files, size_t count,
                     const pointlists_run_options* options) {
  pointlists_run_result* result = NULL;
  int code = pointlists_run(program, files, count, options, &result);
  printf("run %s: %d\n", name, code);
  if (code != POINTLISTS_OK) return;
  printf("  status %d\n", result->exit_status);
  for (size_t i = 0; i < result->file_count; ++i) {
    const pointlists_entry* entry = &result->files[i];
    if (entry->is_directory)
      printf("  directory %s\n", entry->name);
    else
      PrintBytes(entry->name, entry->bytes, entry->size);
  }
  /* A stopped run with empty standard output must take the other branch, since PrintReport would
     count the empty text as a failure. */
  if (result->exit_status != 0 && result->standard_output_size > 0)
    PrintReport("stdout", (const char*)result->standard_output, result->standard_output_size);
  else
    PrintBytes("stdout", result->standard_output, result->standard_output_size);
  PrintBytes("stderr", result->standard_error, result->standard_error_size);
  if (result->message_box_shown) {
    printf("  box %s\n", result->message_box_caption);
    PrintReport("box text", result->message_box_text, strlen(result->message_box_text));
  }
  pointlists_free_result(result);
}

/* The struct only points at name and text, so both must outlive it; the string literals passed
   here do. The size comes from strlen, so text cannot contain a zero byte. */
static pointlists_file TextFile(const char* name, const char* text) {
  pointlists_file file = {sizeof(pointlists_file), name, (const unsigned char*)text, strlen(text),
                          0};
  return file;
}

static void Runs(void) {
  pointlists_file hull[] = {TextFile("input2.txt", "5\n1 1\n0 0\n2 0\n0 2\n2 2\n")};
  PrintRun("tarvel hull", POINTLISTS_TARVEL, hull, 1, NULL);
  PrintRun("pelvane2 no input", POINTLISTS_PELVANE2, NULL, 0, NULL);
  pointlists_file square[] = {TextFile("input1.txt", "4\n0 0\n1 0\n1 1\n0 1\n")};
  PrintRun("pelvane2 square", POINTLISTS_PELVANE2, square, 1, NULL);
  /* The third vertex is a dent: the turn there is -0.8 * 0.8 - 0.2 * -0.2 = -0.6, while the other
     three turns are positive. */
  pointlists_file bent[] = {TextFile("input1.txt", "4\n0 0\n1 0\n0.2 0.2\n0 1\n")};
  PrintRun("pelvane2 bent", POINTLISTS_PELVANE2, bent, 1, NULL);
  /* Each coordinate fits a double, but their difference, 2e308, does not. */
  pointlists_file overflow[] = {TextFile("input2.txt", "2\n1e308 1e308\n-1e308 -1e308\n")};
  PrintRun("tarvel beyond doubles", POINTLISTS_TARVEL, overflow, 1, NULL);
  pointlists_file bad[] = {TextFile("input.txt", "2\n1 x\n")};
  PrintRun("tarvelw bad number", POINTLISTS_TARVELW, bad, 1, NULL);
  pointlists_file folder[] = {{sizeof(pointlists_file), "input2.txt", NULL, 0, 1}};
  PrintRun("tarvel directory input", POINTLISTS_TARVEL, folder, 1, NULL);
  const char* version[] = {"--version"};
  pointlists_run_options options = {sizeof options, version, 1, -1};
  PrintRun("tarvel --version", POINTLISTS_TARVEL, NULL, 0, &options);
  pointlists_run_options limited = {sizeof limited, NULL, 0, 10};
  PrintRun("tarvel file size limit", POINTLISTS_TARVEL, hull, 1, &limited);
  PrintRun("no program", 7, NULL, 0, NULL);
}

/* A run that stops leaves the caller's rounding and errno as they were. */
static void HostStateKept(void) {
  /* Neither value is the default, so a run that merely reset the state would be noticed. */
  fesetround(FE_DOWNWARD);
  errno = EDOM;
  PrintRun("tarvel under downward rounding", POINTLISTS_TARVEL, NULL, 0, NULL);
  /* Read before the rounding is restored and before the next printf, either of which could disturb
     what is being checked. */
  const int kept = fegetround() == FE_DOWNWARD && errno == EDOM;
  fesetround(FE_TONEAREST);
  printf("caller's rounding and errno kept: %s\n", kept ? "yes" : "no");
  if (!kept) ++failures;
}

static void TypedCalls(void) {
  /* Point 3 is the leftmost and point 0 lies inside, so the counter-clockwise hull is 3 4 1 5 2. */
  const double x[] = {0.5, 3, 1.25, -2, 0, 3};
  const double y[] = {0.5, 0, 2.75, 1e-300, -1, 3};
  int32_t hull[6];
  size_t hullCount = 0;
  int code = pointlists_convex_hull(x, y, 6, hull, &hullCount);
  printf("convex hull: %d, %zu points:", code, hullCount);
  for (size_t i = 0; i < hullCount && code == 0; ++i) printf(" %d", (int)hull[i]);
  printf("\n");
  const double xy[] = {0, 0, 2, 0, 2, 2, 1, 3, 0, 2};
  /* Neither verdict, so a call that leaves it unwritten shows as -1. */
  int convex = -1;
  code = pointlists_is_convex_interleaved(xy, 5, &convex);
  printf("is convex: %d, %d\n", code, convex);
  const double notANumber[] = {0, 0, 1, 0, strtod("nan", NULL), 1};
  code = pointlists_convex_hull_interleaved(notANumber, 3, hull, &hullCount);
  printf("NaN: %d (%s)\n", code, pointlists_last_error_detail());
  const double huge[] = {1e308, 0, -1e308, 0, 0, 1e308};
  code = pointlists_is_convex_interleaved(huge, 3, &convex);
  printf("beyond doubles: %d\n", code);
  printf("null: %d (%s)\n", pointlists_is_convex(NULL, y, 1, &convex),
         pointlists_last_error_detail());
}

/* A fixed series from a fixed seed: coordinates in eighths, exact on every
 * machine, with repeated values so that collinear and equal points occur. */
static uint32_t NextRandom(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  /* Drops the low eight bits, which repeat with short periods in a generator modulo 2^32; 24 bits
     remain. */
  return *state >> 8;
}

/* Takes the digest so far, so calls chain over several arrays and their order matters. The
   multiplication wraps modulo 2^64. */
static uint64_t Digest(uint64_t digest, const void* bytes, size_t size) {
  const unsigned char* p = (const unsigned char*)bytes;
  for (size_t i = 0; i < size; ++i) digest = (digest ^ p[i]) * 1099511628211u;
  return digest;
}

static void Batches(void) {
  static int64_t offsets[BATCH_LISTS + 1];
  uint32_t state = 12345;
  /* The static array supplies offsets[0] = 0. Sizes run from 0 to 110, so empty lists occur too,
     and offsets count points, not doubles. */
  for (size_t i = 0; i < BATCH_LISTS; ++i)
    offsets[i + 1] = offsets[i] + (int64_t)(NextRandom(&state) % (BATCH_MOST_POINTS + 1));
  const size_t points = (size_t)offsets[BATCH_LISTS];
  double* xy = malloc(2 * points * sizeof *xy);
  /* A hull has at most as many corners as its list has points, so the total number of points is
     enough room. */
  int32_t* hulls = malloc(points * sizeof *hulls);
  static int32_t statuses[BATCH_LISTS];
  static int64_t hullOffsets[BATCH_LISTS + 1];
  static uint8_t convex[BATCH_LISTS];
  if (xy == NULL || hulls == NULL) exit(1);
  /* Gives 0 to 20 in steps of 0.125; a draw of 13 becomes 1.625. These draws continue the series
     that chose the sizes, so another draw in between would change every point. */
  for (size_t i = 0; i < 2 * points; ++i) xy[i] = (double)(int)(NextRandom(&state) % 161) * 0.125;
  const unsigned threadCounts[] = {1, 4, 0};
  for (size_t t = 0; t < sizeof threadCounts / sizeof threadCounts[0]; ++t) {
    int code = pointlists_convex_hulls(xy, offsets, BATCH_LISTS, threadCounts[t], statuses, hulls,
                                       hullOffsets);
    uint64_t digest = Digest(1469598103934665603u, statuses, sizeof statuses);
    digest = Digest(digest, hullOffsets, sizeof hullOffsets);
    /* Only the entries up to the last hull offset are answers; the rest of the malloc'd block may
       never have been written. */
    digest = Digest(digest, hulls, (size_t)hullOffsets[BATCH_LISTS] * sizeof *hulls);
    size_t stopped = 0;
    for (size_t i = 0; i < BATCH_LISTS; ++i) stopped += statuses[i] != 0;
    printf("hulls, %u threads: %d, %zu stopped, %lld hull points, digest %016llx\n",
           threadCounts[t], code, stopped, (long long)hullOffsets[BATCH_LISTS],
           (unsigned long long)digest);
    /* Overwrites statuses, so the hull digest has to be finished before this call. */
    code = pointlists_are_convex(xy, offsets, BATCH_LISTS, threadCounts[t], statuses, convex);
    size_t yes = 0;
    for (size_t i = 0; i < BATCH_LISTS; ++i) yes += convex[i];
    digest = Digest(Digest(1469598103934665603u, statuses, sizeof statuses), convex, sizeof convex);
    printf("verdicts, %u threads: %d, %zu convex, digest %016llx\n", threadCounts[t], code, yes,
           (unsigned long long)digest);
  }
  free(hulls);
  free(xy);
}

int main(void) {
  printf("version %s\n", pointlists_version());
  Runs();
  HostStateKept();
  TypedCalls();
  Batches();
  return failures == 0 ? 0 : 1;
}
