// The portable kernel set, which every processor runs, and its pairing checks, which the wider
// sets use for the last bytes of their data.
#pragma once

#include <cstddef>

#include "textfile/line_scan.h"

namespace pelkavorsin::scan {

const Kernels& portableKernels();

// Whether [data, data + size) is in the file's form (see BlockSurvey::crLfPaired) when afterCr
// says that a CR stands right before it, whose LF must then come first. For the last bytes of
// the wider forms of surveyPairedBlock() and surveyPairedUnits().
bool crLfPairedFrom(const char* data, std::size_t size, bool afterCr);
bool crLfPairedUnitsFrom(const char* data, std::size_t units, UnitOrder order, bool afterCr);

}  // namespace pelkavorsin::scan
