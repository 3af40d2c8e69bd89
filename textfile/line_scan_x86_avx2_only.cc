// A benchmark build held to the AVX2 set (PELKAVORSIN_KERNELS=avx2): the program runs what an x86-64
// processor without AVX-512 runs, on any x86-64 processor that has AVX2.
#include "textfile/line_scan_wide.h"
#include "textfile/line_scan_x86.h"

namespace pelkavorsin::scan {

std::vector<const Kernels*> wideKernelsForThisMachine() {
  const Kernels* avx2 = avx2KernelsIfRunnable();
  if (avx2 == nullptr) return {};
  return {avx2};
}

}  // namespace pelkavorsin::scan
