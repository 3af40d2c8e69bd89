// The portable kernel set, which every processor runs, in its two kinds of chunk, and its pairing
// check, which the wide sets use for the last characters of their data.
#pragma once

#include <cstddef>

#include "textfile/scan/kernels.h"

namespace pelkavorsin::scan {

// The portable set worked in the compiler's generic vectors of 16 bytes ("portable"), and in
// 64-bit words ("portable-words"). Both run on any processor.
const Kernels& portableVectorKernels();
const Kernels& portableWordKernels();
bool runsEverywhere();

// Whether the count characters at data are in the file's form (see BlockSurvey::crLfPaired) when
// afterCr says that a CR stands right before them, whose LF must then come first.
template <std::size_t W>
bool crLfPairedFrom(const char* data, std::size_t count, LineMarks marks, bool afterCr);

}  // namespace pelkavorsin::scan
