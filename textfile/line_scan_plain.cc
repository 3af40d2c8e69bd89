// Processors without wider kernel sets, and benchmark builds held to the portable set
// (PELKAVORSIN_KERNELS=portable): the portable set alone.
#include "textfile/line_scan_wide.h"

namespace pelkavorsin::scan {

std::vector<const Kernels*> wideKernelsForThisMachine() { return {}; }

}  // namespace pelkavorsin::scan
