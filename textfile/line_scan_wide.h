// The kernel sets that need instructions beyond the target's baseline. One source per processor
// family, or per cap of a benchmark build, says which this processor runs (line_scan_x86.cc,
// line_scan_x86_avx2_only.cc, or line_scan_plain.cc where there are none).
#pragma once

#include <vector>

#include "textfile/line_scan.h"

namespace pelkavorsin::scan {

// The wider sets this processor can run, narrowest first; empty when there are none.
std::vector<const Kernels*> wideKernelsForThisMachine();

}  // namespace pelkavorsin::scan
