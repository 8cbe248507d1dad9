/* pointlists: the programs pelvane2, tarvel and tarvelw as a library.
 *
 * Two kinds of call:
 *  - pointlists_run runs a program on a working directory held in memory
 *    and gives back what the program would leave: its exit status, the
 *    files after the run, its standard output and error bytes, and the
 *    windowed build's report. The program's own code runs; nothing touches
 *    the real file system, standard streams, signals or the caller's
 *    floating-point settings.
 *  - the typed calls take points already held as doubles and give the
 *    hull's point numbers or the convexity verdict, exactly what the
 *    programs give for text that reads back to those doubles.
 *
 * Threads: every call is thread-safe; each call's run state belongs to the
 * calling thread, so calls on different threads never meet. No call is
 * async-signal-safe, and none may be made from a signal handler. A call
 * made while another call of the library is under way on the same thread
 * (as from a signal handler that interrupted one) does nothing and
 * returns POINTLISTS_ERROR_NESTED_CALL: it never gives a wrong answer,
 * and the call it interrupted goes on unharmed. No call is a cancellation
 * point: a cancellation of the calling thread waits until the call is
 * over.
 *
 * Returns: every call but pointlists_error_text, pointlists_version,
 * pointlists_last_error_detail and pointlists_free_result returns an int:
 * POINTLISTS_OK (0), a program stop (its error number, 1 to 255, for the
 * typed calls), or a negative pointlists_error. A call that returns a
 * negative error has written nothing through its pointers, except that
 * pointlists_run sets *result to null. No call throws, and none aborts the
 * process: memory running out is POINTLISTS_ERROR_NO_MEMORY.
 * pointlists_error_text names each error, pointlists_last_error_detail
 * says which argument it was.
 *
 * Ownership: every pointer passed in stays the caller's and is only read
 * (or, for output buffers, written) during the call. The one thing the
 * library hands over is the pointlists_run_result of pointlists_run, freed
 * with pointlists_free_result.
 *
 * Growth: pointlists_file and pointlists_run_options begin with
 * struct_size, which the caller sets to sizeof the struct as its header
 * has it. A later version appends fields and accepts every size from
 * earlier headers, reading the fields a caller's struct lacks as zero. */
#ifndef POINTLISTS_H
#define POINTLISTS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(POINTLISTS_BUILDING_DLL)
#define POINTLISTS_EXPORT __declspec(dllexport)
#elif defined(_WIN32)
#define POINTLISTS_EXPORT __declspec(dllimport)
#elif defined(__GNUC__)
#define POINTLISTS_EXPORT __attribute__((visibility("default")))
#else
#define POINTLISTS_EXPORT
#endif
/* No call throws: a C++ caller may rely on it. */
#ifdef __cplusplus
#define POINTLISTS_NOEXCEPT noexcept
#else
#define POINTLISTS_NOEXCEPT
#endif

/* The most points in one list: more stops the hull with 201, and the
 * convexity test (which keeps a slot for the closing vertex) stops with
 * 201 above POINTLISTS_MAX_VERTICES. */
#define POINTLISTS_POINT_CAPACITY 100
#define POINTLISTS_MAX_VERTICES 99

/* The report's length: "Runtime error NNN at LLLLLLLL", without the zero
 * byte that follows it. */
#define POINTLISTS_REPORT_LENGTH 29

typedef enum pointlists_program {
  POINTLISTS_PELVANE2 = 0, /* input1.txt -> output1.txt, report on stdout */
  POINTLISTS_TARVEL = 1,   /* input2.txt -> output2.txt, report on stdout */
  POINTLISTS_TARVELW = 2,  /* input.txt -> output.txt, report in a box */
  /* No program: it makes every non-negative int a value of the type, so
   * that a wrong number is refused rather than undefined in C++. */
  POINTLISTS_PROGRAM_RANGE = 0x7FFFFFFF
} pointlists_program;

typedef enum pointlists_error {
  POINTLISTS_OK = 0,
  /* A null pointer where one is needed, or a count too large to hold. */
  POINTLISTS_ERROR_NULL_ARGUMENT = -1,
  /* A program number that is none of pointlists_program. */
  POINTLISTS_ERROR_UNKNOWN_PROGRAM = -2,
  /* A file name that is empty, ".", "..", holds '/', is longer than 255
   * bytes, or names a file twice. */
  POINTLISTS_ERROR_BAD_FILE_NAME = -3,
  /* A NaN coordinate: no text reads as one, so no program answer exists. */
  POINTLISTS_ERROR_NOT_A_NUMBER = -4,
  /* Offsets that start below 0 or decrease; in the C++ and Python faces,
   * which know the points' length, also offsets past the points given. */
  POINTLISTS_ERROR_BAD_OFFSETS = -5,
  /* Memory for the result could not be had. */
  POINTLISTS_ERROR_NO_MEMORY = -6,
  /* Not returned: a batch that cannot start a thread carries on with the
   * threads it has, which gives the same answer. Kept so that the numbers
   * stay put. */
  POINTLISTS_ERROR_THREAD = -7,
  /* Coordinate arrays of different lengths, or an odd number of
   * interleaved values: returned by the C++ and Python faces, which know
   * the lengths. */
  POINTLISTS_ERROR_BAD_LENGTH = -8,
  /* A program argument holding a zero byte: returned by the C++ face,
   * whose strings can hold one (a C string ends at it). */
  POINTLISTS_ERROR_BAD_ARGUMENT = -9,
  /* A call made while another is under way on the same thread. */
  POINTLISTS_ERROR_NESTED_CALL = -10,
  /* A struct_size that is 0, larger than this library's struct, or not the
   * same in every entry of one array. */
  POINTLISTS_ERROR_BAD_STRUCT_SIZE = -11
} pointlists_error;

/* A short English text for a return value: an error, a stop number, or
 * POINTLISTS_OK. Static storage; never null. */
POINTLISTS_EXPORT const char* pointlists_error_text(int code) POINTLISTS_NOEXCEPT;

/* What the last call on this thread that returned a negative error found
 * wrong, naming the argument: "files[2].name: holds '/'", "offsets[5] is
 * below offsets[4]". Empty after a call that returned no error (a refused
 * nested call leaves it alone). Thread-local storage, valid until the
 * thread's next call; never null. */
POINTLISTS_EXPORT const char* pointlists_last_error_detail(void) POINTLISTS_NOEXCEPT;

/* The library's version, "MAJOR.MINOR". Static storage. */
POINTLISTS_EXPORT const char* pointlists_version(void) POINTLISTS_NOEXCEPT;

/* ---- The in-process run --------------------------------------------- */

/* One entry of a working directory: a file of size bytes, or (is_directory
 * non-zero, bytes and size ignored) an empty directory of that name. */
typedef struct pointlists_file {
  size_t struct_size; /* sizeof(pointlists_file) */
  const char* name;   /* zero-terminated, one name in the directory */
  const unsigned char* bytes;
  size_t size;
  int is_directory;
} pointlists_file;

/* An entry of the directory a run leaves: the same facts, in a layout
 * that stays as it is in every version 1.x, since the caller steps
 * through an array of them. */
typedef struct pointlists_entry {
  const char* name;
  const unsigned char* bytes; /* null for a directory; may be null for size 0 */
  size_t size;
  int is_directory;
} pointlists_entry;

typedef struct pointlists_run_options {
  size_t struct_size; /* sizeof(pointlists_run_options) */
  /* Arguments after the program name (each zero-terminated); the programs
   * answer "--help" and "--version" alone and ignore any others. */
  const char* const* arguments;
  size_t argument_count;
  /* The largest file a write may make, in bytes, as RLIMIT_FSIZE limits a
   * process: a write is cut at the limit and the next one fails with 27.
   * Negative: no limit. */
  long long file_size_limit;
} pointlists_run_options;

/* What the run left. All of it is the library's, freed at once by
 * pointlists_free_result; the caller writes nothing through its pointers.
 * A later version appends fields only. */
typedef struct pointlists_run_result {
  /* The exit status the process would have: 0, or the error number. */
  int exit_status;
  /* The working directory after the run, in name order; an entry's bytes
   * are null when it is a directory, and may be null when size is 0. */
  const pointlists_entry* files;
  size_t file_count;
  /* The exact bytes of the two standard streams (the console report's
   * zero byte and CR LF included); null when empty. */
  const unsigned char* standard_output;
  size_t standard_output_size;
  const unsigned char* standard_error;
  size_t standard_error_size;
  /* tarvelw's report, which is returned here and never shown:
   * message_box_shown is 1 and caption and text hold "Error" and the
   * report with its zero byte. 0 and empty strings otherwise. */
  int message_box_shown;
  char message_box_caption[8];
  char message_box_text[POINTLISTS_REPORT_LENGTH + 1];
} pointlists_run_result;

/* Runs program (one of pointlists_program; any other int is refused) on a
 * working directory that holds exactly files (file_count entries, each
 * with the same struct_size; files may be null when file_count is 0).
 * options may be null: no arguments, no file-size limit. On
 * POINTLISTS_OK, *result points to a new result the caller frees with
 * pointlists_free_result; on an error it is set to null. A program stop
 * is not an error: it returns POINTLISTS_OK with the stop's number in
 * exit_status and its report where the program puts it.
 *
 * The report's location digits (LLLLLLLL) name the place in this library's
 * code, as an offset from its start in memory: the same stop gives the
 * same digits for one build of the library, other digits than the
 * programs' own. */
POINTLISTS_EXPORT int pointlists_run(int program, const pointlists_file* files, size_t file_count,
                                     const pointlists_run_options* options,
                                     pointlists_run_result** result) POINTLISTS_NOEXCEPT;

/* Frees a result of pointlists_run and everything in it; null is ignored. */
POINTLISTS_EXPORT void pointlists_free_result(pointlists_run_result* result) POINTLISTS_NOEXCEPT;

/* ---- Typed calls on doubles ----------------------------------------- */

/* Points are given either as two arrays (x[i], y[i]) or interleaved
 * (xy[2i], xy[2i+1]). Point numbers are 0-based, in the order given. A
 * return of 201, 205 or 207 is the stop the program makes on that list
 * (more points than the capacity, a value beyond the double range, an
 * undefined value from infinities); no answer is written then. A count
 * above the capacity returns 201 before any point is read, as the program
 * stops before it reads one; otherwise a NaN anywhere in the list returns
 * POINTLISTS_ERROR_NOT_A_NUMBER. Every point is read before anything is
 * written, so hull may lie over x, y or xy. */

/* The convex hull of count points: its point numbers counter-clockwise from
 * the leftmost, exactly the points tarvel writes. hull (the caller's, room
 * for count entries, at most POINTLISTS_POINT_CAPACITY are ever written)
 * receives them and *hull_count their number. No points give an empty
 * hull (the program writes an unread slot, which is none of the caller's
 * points). */
POINTLISTS_EXPORT int pointlists_convex_hull(const double* x, const double* y, size_t count,
                                             int32_t* hull, size_t* hull_count) POINTLISTS_NOEXCEPT;
POINTLISTS_EXPORT int pointlists_convex_hull_interleaved(const double* xy, size_t count,
                                                         int32_t* hull,
                                                         size_t* hull_count) POINTLISTS_NOEXCEPT;

/* pelvane2's verdict on the polygon of count vertices in order: *convex is
 * set to 1 for "yes", 0 for "no". No vertices, one or two (finite) give
 * "yes": every turn is exactly zero. */
POINTLISTS_EXPORT int pointlists_is_convex(const double* x, const double* y, size_t count,
                                           int* convex) POINTLISTS_NOEXCEPT;
POINTLISTS_EXPORT int pointlists_is_convex_interleaved(const double* xy, size_t count,
                                                       int* convex) POINTLISTS_NOEXCEPT;

/* ---- Batch forms ---------------------------------------------------- */

/* Many lists in the ragged layout of columnar data: all points interleaved
 * in xy, list i being points offsets[i] to offsets[i+1]-1 (offsets has
 * list_count + 1 entries, never decreasing, offsets[0] >= 0; the points
 * array holds offsets[list_count] points, which the call cannot check).
 * Each offset is read once, before any list is worked on. threads: how
 * many threads share the lists; 0 for one per available core, 1 for the
 * calling thread alone. A list above the capacity has its 201 without a
 * point of it read. No output may overlap an input or another output.
 *
 * statuses (the caller's, list_count entries) receives per list 0, the
 * stop number, or POINTLISTS_ERROR_NOT_A_NUMBER for a list with a NaN.
 * The call itself returns POINTLISTS_OK, or a negative error for bad
 * arguments or memory that could not be had (then nothing is written). */

/* hulls (the caller's, room for offsets[list_count] - offsets[0] entries)
 * receives the hulls one after another, each as 0-based point numbers
 * within its own list; hull_offsets (list_count + 1 entries) where each
 * starts, from 0. A list that stopped has an empty hull. */
POINTLISTS_EXPORT int pointlists_convex_hulls(const double* xy, const int64_t* offsets,
                                              size_t list_count, unsigned threads,
                                              int32_t* statuses, int32_t* hulls,
                                              int64_t* hull_offsets) POINTLISTS_NOEXCEPT;

/* convex (the caller's, list_count entries) receives 1 or 0 per list; 0
 * for a list that stopped. */
POINTLISTS_EXPORT int pointlists_are_convex(const double* xy, const int64_t* offsets,
                                            size_t list_count, unsigned threads, int32_t* statuses,
                                            uint8_t* convex) POINTLISTS_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* POINTLISTS_H */
