// How a file's end is read (file_ending::reading_of), as the engine's open and the hot folder's
// watch read it for every input, however large.
//   bench_file_ending <in.pdf> <times>
//       Reads the end `times` times. Exits 1, saying how it ends, when the file does not end as
//       a revision: every shape the benchmark times is a whole file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdf/io/file_ending.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: bench_file_ending <in.pdf> <times>\n");
    return 2;
  }
  const int times = std::atoi(argv[2]);
  file_ending::Ending ending = file_ending::Ending::NoEnd;
  for (int i = 0; i < times; ++i) ending = file_ending::reading_of(argv[1]).ending;
  if (ending != file_ending::Ending::Revision) {
    static const char* const kSaid[] = {"ends as a revision", "has junk after its end", "is cut inside an update",
                                        "has no end"};
    std::fprintf(stderr, "%s %s\n", argv[1], kSaid[static_cast<int>(ending)]);
    return 1;
  }
  return 0;
}
