// The kernel sets that need instructions beyond the target's baseline. One source per processor
// family provides them (line_scan_x86.cc, or line_scan_plain.cc where there are none).
#pragma once

#include <vector>

#include "textfile/line_scan.h"

namespace pelkavorsin::scan {

// The portable set, which the wider ones may use for the last bytes of their data.
const Kernels& portableKernels();

// Whether [data, data + size) is in the file's form (see BlockSurvey::crLfPaired) when afterCr
// says that a CR stands right before it, whose LF must then come first. For the last bytes of
// the wider forms of surveyPairedBlock() and surveyPairedUnits().
bool crLfPairedFrom(const char* data, std::size_t size, bool afterCr);
bool crLfPairedUnitsFrom(const char* data, std::size_t units, UnitOrder order, bool afterCr);

// The wider sets this processor can run, narrowest first; empty when there are none.
std::vector<const Kernels*> wideKernelsForThisMachine();

}  // namespace pelkavorsin::scan
