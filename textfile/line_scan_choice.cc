// The choice of the kernel set in use: the widest that this processor runs, unless told.
#include "textfile/line_scan.h"
#include "textfile/line_scan_portable.h"
#include "textfile/line_scan_wide.h"

namespace pelkavorsin::scan {
namespace {

const Kernels* gChosen = nullptr;

}  // namespace

std::vector<const Kernels*> kernelsForThisMachine() {
  std::vector<const Kernels*> all = {&portableKernels()};
  for (const Kernels* wide : wideKernelsForThisMachine()) all.push_back(wide);
  return all;
}

std::vector<const Kernels*> everyKernelSet() {
  std::vector<const Kernels*> all = kernelsForThisMachine();
  const Kernels* other = all.front() == &portableVectorKernels() ? &portableWordKernels() : &portableVectorKernels();
  all.insert(all.begin() + 1, other);
  return all;
}

const Kernels& activeKernels() {
  if (gChosen == nullptr) gChosen = kernelsForThisMachine().back();
  return *gChosen;
}

void chooseKernels(const Kernels& kernels) { gChosen = &kernels; }

}  // namespace pelkavorsin::scan
