// The sets of a program for a processor family whose baseline has vectors of 16 bytes but no
// wide set of this program's (arm64, ppc64el): the portable set, in vectors, then in words.
#include "textfile/scan/portable.h"
#include "textfile/scan/registry.h"

namespace pelkavorsin::scan {
namespace {

constexpr KernelSet kCompiled[] = {
    {portableVectorKernels, runsEverywhere, false},
    {portableWordKernels, runsEverywhere, false},
};

}  // namespace

std::span<const KernelSet> compiledKernelSets() { return kCompiled; }

}  // namespace pelkavorsin::scan
