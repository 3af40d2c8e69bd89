// The kernel sets that need instructions beyond the target's baseline. One source per processor
// family provides them (line_scan_x86.cc, or line_scan_plain.cc where there are none).
#pragma once

#include <vector>

#include "textfile/line_scan.h"

namespace pelkavorsin::scan {

// The portable set, which the wider ones may use for the last bytes of their data.
const Kernels& portableKernels();

// The wider sets this processor can run, narrowest first; empty when there are none.
std::vector<const Kernels*> wideKernelsForThisMachine();

}  // namespace pelkavorsin::scan
