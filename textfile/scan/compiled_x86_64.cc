// The sets of an x86-64 program: the portable set, in vectors (SSE2 is in the baseline) and in
// words, then AVX2 and AVX-512, where the processor runs them.
#include "textfile/scan/portable.h"
#include "textfile/scan/registry.h"
#include "textfile/scan/x86.h"

namespace pelkavorsin::scan {
namespace {

constexpr KernelSet kCompiled[] = {
    {portableVectorKernels, runsEverywhere, false},
    {portableWordKernels, runsEverywhere, false},
    {avx2Kernels, runsAvx2, true},
    {avx512Kernels, runsAvx512, true},
};

}  // namespace

std::span<const KernelSet> compiledKernelSets() { return kCompiled; }

}  // namespace pelkavorsin::scan
