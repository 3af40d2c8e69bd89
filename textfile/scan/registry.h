// The kernel sets compiled into this program, which of them this processor runs, and the one in
// use: the widest it runs, chosen once, unless chooseKernels() said otherwise.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "textfile/scan/kernels.h"

namespace pelkavorsin::scan {

// A kernel set compiled in.
struct KernelSet {
  const Kernels& (*kernels)();
  // Whether this processor has the instructions the set needs; the portable set's runs everywhere.
  bool (*runsHere)();
  bool wide;  // uses instructions beyond the target's baseline
};

// Every set compiled in: the portable set in the chunks this target runs by default first (in
// vectors where its baseline has them, in words elsewhere), then in the other chunks, then the
// wide sets, narrowest first. One source per processor family says which (compiled_*.cc).
std::span<const KernelSet> compiledKernelSets();

// The sets of compiledKernelSets() that this processor runs, in its order.
std::vector<const Kernels*> runnableKernelSets();

// The widest wide set this processor runs, else the portable set in the chunks this target
// uses.
const Kernels& defaultKernels();

// The set in use: defaultKernels(), unless chooseKernels() said otherwise.
const Kernels& activeKernels();

// Uses the set of that name from now on, when this processor runs it (the tests, the fuzzer and the
// benchmark's program, which run every set); returns it, or nullptr, and nothing changes, when
// the name is unknown or this processor cannot run the set.
const Kernels* chooseKernels(std::string_view name);

}  // namespace pelkavorsin::scan
