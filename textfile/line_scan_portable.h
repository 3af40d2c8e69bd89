// The portable kernel set, which every processor runs, in its two forms, and its pairing checks,
// which the wider sets use for the last bytes of their data.
#pragma once

#include <cstddef>

#include "textfile/line_scan.h"

namespace pelkavorsin::scan {

// The portable set in the form that suits this target: vectors where its baseline has them,
// words where it has none. One source per kind of target says which
// (line_scan_portable_vectors.cc, line_scan_portable_words.cc).
const Kernels& portableKernels();

// The portable set worked in the compiler's generic vectors of 16 bytes ("portable"), and in
// 64-bit words ("portable-words"). Both run on any processor.
const Kernels& portableVectorKernels();
const Kernels& portableWordKernels();

// Whether [data, data + size) is in the file's form (see BlockSurvey::crLfPaired) when afterCr
// says that a CR stands right before it, whose LF must then come first. For the last bytes of
// the wider forms of surveyPairedBlock() and surveyPairedUnits().
bool crLfPairedFrom(const char* data, std::size_t size, bool afterCr);
bool crLfPairedUnitsFrom(const char* data, std::size_t units, UnitOrder order, bool afterCr);

}  // namespace pelkavorsin::scan
