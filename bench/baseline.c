/* The floor for a whole run: a minimal C program making the system calls
 * a run makes (open and lock the input, read it, create, lock and empty
 * the result, write it in 128-byte blocks, close), and nothing else. */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int main(void) {
  static char text[16384];
  size_t used = 0;
  ssize_t got;
  struct stat status;
  int in = open("input2.txt", O_RDONLY | O_CLOEXEC);
  if (in < 0 || flock(in, LOCK_SH | LOCK_NB) != 0) return 2;
  while (used + 128 <= sizeof text && (got = read(in, text + used, 128)) > 0) used += (size_t)got;
  close(in);
  int out = open("baseline.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0 || flock(out, LOCK_EX | LOCK_NB) != 0 || fstat(out, &status) != 0) return 2;
  if (ftruncate(out, 0) != 0) return 2;
  for (size_t at = 0; at < used; at += 128) {
    size_t block = used - at < 128 ? used - at : 128;
    if (write(out, text + at, block) < 0) return 28;
  }
  return close(out) == 0 ? 0 : 5;
}
