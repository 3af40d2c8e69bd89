// The choice of the kernel set in use, from the sets compiled in (compiledKernelSets()).
#include "textfile/scan/registry.h"

namespace pelkavorsin::scan {
namespace {

// Null until activeKernels() first needs a set or chooseKernels() finds one; never set back to
// null.
const Kernels* gChosen = nullptr;

}  // namespace

std::vector<const Kernels*> runnableKernelSets() {
  std::vector<const Kernels*> runnable;
  for (const KernelSet& set : compiledKernelSets()) {
    if (set.runsHere()) runnable.push_back(&set.kernels());
  }
  return runnable;
}

const Kernels& defaultKernels() {
  const std::span<const KernelSet> sets = compiledKernelSets();
  // The fallback is taken without asking runsHere(), so the list must not be empty and must begin
  // with a portable set.
  const Kernels* chosen = &sets.front().kernels();
  for (const KernelSet& set : sets) {
    // No break: the wide sets come narrowest first, so the last match is the widest.
    if (set.wide && set.runsHere()) chosen = &set.kernels();
  }
  return *chosen;
}

const Kernels& activeKernels() {
  if (gChosen == nullptr) gChosen = &defaultKernels();
  return *gChosen;
}

const Kernels* chooseKernels(std::string_view name) {
  for (const KernelSet& set : compiledKernelSets()) {
    // References handed out by activeKernels() before this still mean the earlier set.
    if (set.kernels().name == name && set.runsHere()) return gChosen = &set.kernels();
  }
  return nullptr;
}

}  // namespace pelkavorsin::scan
