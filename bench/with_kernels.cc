// The program with a kernel set of one's choice, for the benchmark: pelkavorsin_with_kernels NAME
// ARGS... names the set NAME on standard error, then runs what pelkavorsin runs (programMain()) on
// ARGS with that set, so that one build measures every set this processor runs. Never installed.
// A set this processor cannot run, or an unknown name, is refused with status 2.
#include <cstdio>

#include "app/program_main.h"
#include "textfile/scan/registry.h"

int main(int argc, char** argv) {
  using namespace pelkavorsin;
  const scan::Kernels* chosen = argc >= 2 ? scan::chooseKernels(argv[1]) : nullptr;
  if (chosen == nullptr) {
    if (argc >= 2) std::fprintf(stderr, "pelkavorsin_with_kernels: no kernel set '%s' on this processor\n", argv[1]);
    std::fprintf(stderr, "usage: pelkavorsin_with_kernels NAME [ARGS...], NAME one of:");
    for (const scan::Kernels* kernels : scan::runnableKernelSets()) std::fprintf(stderr, " %s", kernels->name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  std::fprintf(stderr, "pelkavorsin_with_kernels: kernel set %s\n", chosen->name);
  return programMain(argc - 1, argv + 1);
}
