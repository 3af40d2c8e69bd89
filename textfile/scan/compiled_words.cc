// The sets of a program for a processor family whose baseline has no vectors (s390x as Debian
// builds it, 32-bit x86 and ARM, riscv64): the portable set in 64-bit words, which the compiler
// would otherwise make of its vectors one byte at a time, then in vectors. On s390x, surveying
// 64 MiB under qemu-user took 0.060 s in words, 0.37 s in vectors.
#include "textfile/scan/portable.h"
#include "textfile/scan/registry.h"

namespace pelkavorsin::scan {
namespace {

constexpr KernelSet kCompiled[] = {
    {portableWordKernels, runsEverywhere, false},
    {portableVectorKernels, runsEverywhere, false},
};

}  // namespace

std::span<const KernelSet> compiledKernelSets() { return kCompiled; }

}  // namespace pelkavorsin::scan
