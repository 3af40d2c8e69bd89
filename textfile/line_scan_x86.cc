// The wider kernel sets of x86-64 processors: AVX2, then AVX-512, each where the processor runs it.
#include "textfile/line_scan_x86.h"
#include "textfile/line_scan_wide.h"

namespace pelkavorsin::scan {

std::vector<const Kernels*> wideKernelsForThisMachine() {
  std::vector<const Kernels*> wide;
  for (const Kernels* kernels : {avx2KernelsIfRunnable(), avx512KernelsIfRunnable()}) {
    if (kernels != nullptr) wide.push_back(kernels);
  }
  return wide;
}

}  // namespace pelkavorsin::scan
