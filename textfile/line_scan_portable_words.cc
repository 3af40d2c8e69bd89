// Targets whose baseline has no vectors (s390x as Debian builds it, 32-bit x86 and ARM, riscv64):
// the portable set works in 64-bit words, which the compiler would otherwise make of its vectors
// one byte at a time.
#include "textfile/line_scan_portable.h"

namespace pelkavorsin::scan {

const Kernels& portableKernels() { return portableWordKernels(); }

}  // namespace pelkavorsin::scan
