// The portable kernel set: plain C++ that any processor runs, and that the compiler vectorises
// where the target's baseline has vectors.
#include "textfile/line_scan_portable.h"

#include <algorithm>
#include <cstring>

namespace pelkavorsin::scan {
namespace {

// The counting loops keep kLanes 8-bit partial sums; kRounds rounds cannot overflow them. Plain
// byte compares that the compiler vectorises with the target's baseline instructions.
constexpr std::size_t kLanes = 32;
constexpr std::size_t kRounds = 255;

std::uint64_t countLineFeedsPortable(const char* data, std::size_t size) {
  std::uint64_t total = 0;
  while (size > 0) {
    std::size_t chunk = std::min(size, kRounds * kLanes);
    std::size_t lanes = chunk / kLanes * kLanes;
    unsigned char partial[kLanes] = {};
    for (std::size_t i = 0; i < lanes; i += kLanes) {
      for (std::size_t k = 0; k < kLanes; ++k) {
        partial[k] = static_cast<unsigned char>(partial[k] + (data[i + k] == '\n'));
      }
    }
    for (unsigned char p : partial) total += p;
    for (std::size_t i = lanes; i < chunk; ++i) total += data[i] == '\n';
    data += chunk;
    size -= chunk;
  }
  return total;
}

BlockSurvey surveyBlockPortable(const char* data, std::size_t size) {
  const void* ctrlZ = std::memchr(data, 0x1A, size);
  BlockSurvey survey;
  survey.textEnd = ctrlZ != nullptr ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data) : size;
  survey.hasCarriageReturn = std::memchr(data, '\r', survey.textEnd) != nullptr;
  survey.lineFeeds = countLineFeedsPortable(data, survey.textEnd);
  return survey;
}

LineBytes countLineBytesPortable(const char* data, std::size_t size) {
  LineBytes total;
  if (size == 0) return total;
  // A pair starts at one of the first size - 1 bytes; the last byte is counted on its own.
  const char last = data[size - 1];
  total.lineFeeds = last == '\n';
  total.carriageReturns = last == '\r';
  for (std::size_t starts = size - 1; starts > 0;) {
    std::size_t chunk = std::min(starts, kRounds * kLanes);
    std::size_t lanes = chunk / kLanes * kLanes;
    unsigned char lf[kLanes] = {}, cr[kLanes] = {}, pairs[kLanes] = {};
    for (std::size_t i = 0; i < lanes; i += kLanes) {
      for (std::size_t k = 0; k < kLanes; ++k) {
        const bool isCr = data[i + k] == '\r';
        lf[k] = static_cast<unsigned char>(lf[k] + (data[i + k] == '\n'));
        cr[k] = static_cast<unsigned char>(cr[k] + isCr);
        pairs[k] = static_cast<unsigned char>(pairs[k] + (isCr & (data[i + k + 1] == '\n')));
      }
    }
    for (std::size_t k = 0; k < kLanes; ++k) {
      total.lineFeeds += lf[k];
      total.carriageReturns += cr[k];
      total.crLfPairs += pairs[k];
    }
    for (std::size_t i = lanes; i < chunk; ++i) {
      total.lineFeeds += data[i] == '\n';
      total.carriageReturns += data[i] == '\r';
      total.crLfPairs += data[i] == '\r' && data[i + 1] == '\n';
    }
    data += chunk;
    starts -= chunk;
  }
  return total;
}

// Writes [src, src + size) to dst with every LF as CR LF; adds the LFs to lineFeeds.
std::size_t expandCounting(const char* src, std::size_t size, char* dst, std::uint64_t& lineFeeds) {
  char* out = dst;
  const char* end = src + size;
  while (src < end) {
    const char* lf = static_cast<const char*>(std::memchr(src, '\n', static_cast<std::size_t>(end - src)));
    const char* runEnd = lf != nullptr ? lf : end;
    std::memcpy(out, src, static_cast<std::size_t>(runEnd - src));
    out += runEnd - src;
    if (lf == nullptr) break;
    *out++ = '\r';
    *out++ = '\n';
    ++lineFeeds;
    src = lf + 1;
  }
  return static_cast<std::size_t>(out - dst);
}

std::size_t expandLineFeedsPortable(const char* src, std::size_t size, char* dst) {
  std::uint64_t lineFeeds = 0;
  return expandCounting(src, size, dst, lineFeeds);
}

BlockSurvey surveyPairedBlockPortable(const char* data, std::size_t size) {
  BlockSurvey survey = surveyBlockPortable(data, size);
  if (survey.hasCarriageReturn) {
    const LineBytes bytes = countLineBytesPortable(data, survey.textEnd);
    survey.crLfPaired = bytes.carriageReturns == survey.lineFeeds && bytes.crLfPairs == survey.lineFeeds;
  } else {
    survey.crLfPaired = survey.lineFeeds == 0;
  }
  return survey;
}

Expansion expandPlainTextPortable(const char* src, std::size_t size, char* dst) {
  Expansion done;
  done.taken = size;
  for (const char stop : {'\r', '\x1A'}) {
    const void* at = std::memchr(src, stop, done.taken);
    if (at != nullptr) done.taken = static_cast<std::size_t>(static_cast<const char*>(at) - src);
  }
  done.written = expandCounting(src, done.taken, dst, done.lineFeeds);
  return done;
}

// ---- 16-bit units, loaded one by one in the byte order of the host; the order's patterns make
// the comparison right for either byte order of the file.

std::uint16_t unitAt(const char* data, std::size_t i) {
  std::uint16_t unit;
  std::memcpy(&unit, data + 2 * i, 2);
  return unit;
}

std::uint64_t countUnitLineFeedsPortable(const char* data, std::size_t units, UnitOrder order) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < units; ++i) total += unitAt(data, i) == order.lineFeed;
  return total;
}

BlockSurvey surveyUnitsPortable(const char* data, std::size_t units, UnitOrder order) {
  BlockSurvey survey;
  std::size_t end = 0;
  while (end < units && unitAt(data, end) != order.ctrlZ) ++end;
  survey.textEnd = end;
  for (std::size_t i = 0; i < end && !survey.hasCarriageReturn; ++i) {
    survey.hasCarriageReturn = unitAt(data, i) == order.carriageReturn;
  }
  survey.lineFeeds = countUnitLineFeedsPortable(data, end, order);
  return survey;
}

LineBytes countUnitLineBytesPortable(const char* data, std::size_t units, UnitOrder order) {
  LineBytes total;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t unit = unitAt(data, i);
    total.lineFeeds += unit == order.lineFeed;
    total.carriageReturns += unit == order.carriageReturn;
    total.crLfPairs += unit == order.carriageReturn && i + 1 < units && unitAt(data, i + 1) == order.lineFeed;
  }
  return total;
}

// Writes the units to dst with every LF unit as CR LF units; adds the LF units to lineFeeds.
std::size_t expandUnitsCounting(const char* src, std::size_t units, char* dst, UnitOrder order,
                                std::uint64_t& lineFeeds) {
  char* out = dst;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t unit = unitAt(src, i);
    if (unit == order.lineFeed) {
      std::memcpy(out, &order.carriageReturn, 2);
      out += 2;
      ++lineFeeds;
    }
    std::memcpy(out, &unit, 2);
    out += 2;
  }
  return static_cast<std::size_t>(out - dst);
}

std::size_t expandUnitLineFeedsPortable(const char* src, std::size_t units, char* dst, UnitOrder order) {
  std::uint64_t lineFeeds = 0;
  return expandUnitsCounting(src, units, dst, order, lineFeeds);
}

BlockSurvey surveyPairedUnitsPortable(const char* data, std::size_t units, UnitOrder order) {
  BlockSurvey survey = surveyUnitsPortable(data, units, order);
  survey.crLfPaired = crLfPairedUnitsFrom(data, survey.textEnd, order, false);
  return survey;
}

Expansion expandPlainUnitsPortable(const char* src, std::size_t units, char* dst, UnitOrder order) {
  Expansion done;
  while (done.taken < units && unitAt(src, done.taken) != order.carriageReturn &&
         unitAt(src, done.taken) != order.ctrlZ) {
    ++done.taken;
  }
  done.written = expandUnitsCounting(src, done.taken, dst, order, done.lineFeeds);
  return done;
}

constexpr Kernels kPortable = {"portable",
                               surveyBlockPortable,
                               countLineFeedsPortable,
                               countLineBytesPortable,
                               expandLineFeedsPortable,
                               surveyPairedBlockPortable,
                               expandPlainTextPortable,
                               surveyUnitsPortable,
                               countUnitLineFeedsPortable,
                               countUnitLineBytesPortable,
                               expandUnitLineFeedsPortable,
                               surveyPairedUnitsPortable,
                               expandPlainUnitsPortable};

}  // namespace

const Kernels& portableKernels() { return kPortable; }

bool crLfPairedFrom(const char* data, std::size_t size, bool afterCr) {
  for (std::size_t i = 0; i < size; ++i) {
    const bool isLf = data[i] == '\n';
    if (isLf != afterCr) return false;
    afterCr = data[i] == '\r';
  }
  return !afterCr;
}

bool crLfPairedUnitsFrom(const char* data, std::size_t units, UnitOrder order, bool afterCr) {
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t unit = unitAt(data, i);
    if ((unit == order.lineFeed) != afterCr) return false;
    afterCr = unit == order.carriageReturn;
  }
  return !afterCr;
}

}  // namespace pelkavorsin::scan
