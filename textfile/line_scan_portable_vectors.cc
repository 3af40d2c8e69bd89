// Targets whose baseline has vectors of 16 bytes (x86-64, arm64, ppc64el): the portable set works
// in the compiler's vectors.
#include "textfile/line_scan_portable.h"

namespace pelkavorsin::scan {

const Kernels& portableKernels() { return portableVectorKernels(); }

}  // namespace pelkavorsin::scan
