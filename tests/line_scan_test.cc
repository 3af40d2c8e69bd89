// Tests of the scanning kernels: every set this processor can run, both forms of the portable one
// included, against plain models, at every length and alignment around the vector widths.
#include "textfile/line_scan.h"
#include "textfile/line_scan_portable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/copy_model.h"
#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

scan::LineBytes model(const std::string& text) {
  scan::LineBytes counts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    counts.lineFeeds += text[i] == '\n';
    counts.carriageReturns += text[i] == '\r';
    counts.crLfPairs += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
  }
  return counts;
}

scan::BlockSurvey surveyModel(const std::string& text) {
  scan::BlockSurvey survey;
  survey.textEnd = std::min(text.find('\x1a'), text.size());
  const std::string textPart = text.substr(0, survey.textEnd);
  survey.hasCarriageReturn = textPart.find('\r') != std::string::npos;
  survey.lineFeeds = static_cast<std::uint64_t>(std::count(textPart.begin(), textPart.end(), '\n'));
  // Paired: every CR right before an LF, every LF right after a CR.
  survey.crLfPaired = true;
  for (std::size_t i = 0; i < textPart.size(); ++i) {
    if (textPart[i] == '\r' && (i + 1 == textPart.size() || textPart[i + 1] != '\n')) survey.crLfPaired = false;
    if (textPart[i] == '\n' && (i == 0 || textPart[i - 1] != '\r')) survey.crLfPaired = false;
  }
  return survey;
}

// Texts that put LFs and CRs everywhere a vector boundary can fall: every length up to 300 at
// several densities, runs of LFs, and zero and 0xFF bytes beside them.
std::vector<std::string> texts() {
  std::vector<std::string> all;
  std::mt19937 random(20261215);
  const char alphabet[] = {'a', '\n', '\r', '\0', '\xff', 'z', '\x1a'};
  for (int density : {0, 1, 8, 64, 100}) {
    for (std::size_t length = 0; length <= 300; ++length) {
      std::string text(length, 'x');
      for (auto& c : text) {
        if (static_cast<int>(random() % 100) < density) c = alphabet[random() % sizeof alphabet];
      }
      all.push_back(text);
    }
  }
  all.push_back(std::string(1000, '\n'));
  all.push_back(std::string(1000, '\r') + "\n");
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += std::string(static_cast<std::size_t>(i % 97), 'l') + "\r\n";
  all.push_back(lines);
  // Past the rounds after which the counters are summed (255 steps of up to 64 bytes): LFs in every
  // byte, and a Ctrl-Z and a lone CR far into a block.
  all.push_back(std::string(40000, '\n'));
  all.push_back(lines + "\r" + lines + "\x1a" + lines);
  // Each random text once more without CR and Ctrl-Z (an LF file, which the one-pass expansion
  // converts to its end), and once more with every LF as CR LF (a CR LF file, paired).
  const std::size_t generated = all.size();
  for (std::size_t i = 0; i < generated; ++i) {
    std::string plain = all[i];
    std::replace_if(
        plain.begin(), plain.end(), [](char c) { return c == '\r' || c == '\x1a'; }, 'c');
    all.push_back(plain);
    all.push_back(model::withCrLf(plain));
  }
  return all;
}

// What expandUpToCr() does: expands up to the first CR or Ctrl-Z.
scan::Expansion upToCrModel(const std::string& text, std::string& expanded) {
  scan::Expansion done;
  done.taken = std::min(text.find_first_of("\r\x1a"), text.size());
  const std::string taken = text.substr(0, done.taken);
  expanded = model::withCrLf(taken);
  done.written = expanded.size();
  done.lineFeeds = static_cast<std::uint64_t>(std::count(taken.begin(), taken.end(), '\n'));
  return done;
}

// Show that every kernel set surveys, counts and expands exactly as the models do, whatever the
// length and the alignment of the data, in the one-pass forms as well.
TEST(LineScanTest, EverySetAgreesWithTheModels) {
  const auto kernelSets = scan::everyKernelSet();
  ASSERT_GE(kernelSets.size(), 2u);
  EXPECT_STREQ(kernelSets[0]->name, scan::portableKernels().name);
  EXPECT_STRNE(kernelSets[0]->name, kernelSets[1]->name);
  for (const scan::Kernels* kernels : kernelSets) {
    SCOPED_TRACE(kernels->name);
    for (const std::string& text : texts()) {
      for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{31}}) {
        // The text at an odd place in a buffer that ends right after it, so that reading past
        // the end would be seen by the sanitizers.
        std::vector<char> input(std::max<std::size_t>(offset + text.size(), 1));  // never a null pointer
        std::copy(text.begin(), text.end(), input.begin() + static_cast<std::ptrdiff_t>(offset));
        const char* data = input.data() + offset;
        const scan::BlockSurvey expectedSurvey = surveyModel(text);
        for (const auto surveyOf : {kernels->surveyBlock, kernels->surveyPairedBlock}) {
          const scan::BlockSurvey survey = surveyOf(data, text.size());
          ASSERT_EQ(survey.textEnd, expectedSurvey.textEnd) << text.size();
          ASSERT_EQ(survey.hasCarriageReturn, expectedSurvey.hasCarriageReturn) << text.size();
          ASSERT_EQ(survey.lineFeeds, expectedSurvey.lineFeeds) << text.size();
        }
        ASSERT_EQ(kernels->surveyPairedBlock(data, text.size()).crLfPaired, expectedSurvey.crLfPaired) << text;
        const scan::LineBytes expected = model(text);
        ASSERT_EQ(kernels->countLineFeeds(data, text.size()), expected.lineFeeds) << text.size();
        const scan::LineBytes counted = kernels->countLineBytes(data, text.size());
        ASSERT_EQ(counted.lineFeeds, expected.lineFeeds) << text.size();
        ASSERT_EQ(counted.carriageReturns, expected.carriageReturns) << text.size();
        ASSERT_EQ(counted.crLfPairs, expected.crLfPairs) << text.size();
        std::vector<char> out(2 * text.size() + scan::kExpandSlack);
        const std::size_t written = kernels->expandLineFeeds(data, text.size(), out.data());
        ASSERT_EQ(std::string(out.data(), written), model::withCrLf(text)) << text.size();
        std::string expanded;
        const scan::Expansion plain = upToCrModel(text, expanded);
        const scan::Expansion done = kernels->expandUpToCr(data, text.size(), out.data());
        ASSERT_EQ(done.taken, plain.taken) << text.size();
        ASSERT_EQ(done.lineFeeds, plain.lineFeeds) << text.size();
        ASSERT_EQ(std::string(out.data(), done.written), expanded) << text.size();
      }
    }
  }
}

// The models for 16-bit units: units are read from the bytes in the given byte order.
struct UnitModel {
  std::vector<std::uint16_t> units;  // as numbers: 0x000A is an LF in either order
  bool bigEndian;
  explicit UnitModel(const std::string& bytes, bool big) : bigEndian(big) {
    for (char16_t u : model::unitsOf(bytes, big)) units.push_back(u);
  }
  std::string bytesOf(std::uint16_t unit) const {
    return model::utf16Bytes(std::u16string(1, static_cast<char16_t>(unit)), bigEndian);
  }
};

// What the unit kernels must find in a text: the survey (where the text ends at the first Ctrl-Z
// unit, whether a CR unit stands before that, its LFs, whether it is in the file's form), the
// counts of the whole, its LF units expanded to CR LF, and the expansion up to the first CR or
// Ctrl-Z unit.
struct UnitExpectations {
  std::size_t textEnd = 0;
  bool hasCr = false;
  std::uint64_t feedsBeforeEnd = 0;
  bool paired = true;
  scan::LineBytes counts;
  std::string expanded;
  scan::Expansion upToCr;
  std::string upToCrExpanded;
};

UnitExpectations unitModel(const UnitModel& model) {
  UnitExpectations want;
  const std::size_t units = model.units.size();
  while (want.textEnd < units && model.units[want.textEnd] != 0x1A) ++want.textEnd;
  want.upToCr.taken = units;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t u = model.units[i];
    if (i < want.textEnd) {
      want.hasCr = want.hasCr || u == 0x0D;
      want.feedsBeforeEnd += u == 0x0A;
      if (u == 0x0D && (i + 1 == want.textEnd || model.units[i + 1] != 0x0A)) want.paired = false;
      if (u == 0x0A && (i == 0 || model.units[i - 1] != 0x0D)) want.paired = false;
    }
    if ((u == 0x0D || u == 0x1A) && want.upToCr.taken == units) {
      want.upToCr.taken = i;
      want.upToCr.lineFeeds = want.counts.lineFeeds;
      want.upToCrExpanded = want.expanded;
    }
    want.counts.lineFeeds += u == 0x0A;
    want.counts.carriageReturns += u == 0x0D;
    want.counts.crLfPairs += u == 0x0D && i + 1 < units && model.units[i + 1] == 0x0A;
    if (u == 0x0A) want.expanded += model.bytesOf(0x0D);
    want.expanded += model.bytesOf(u);
  }
  if (want.upToCr.taken == units) {
    want.upToCr.lineFeeds = want.counts.lineFeeds;
    want.upToCrExpanded = want.expanded;
  }
  return want;
}

// Show that every kernel set surveys, counts and expands 16-bit units exactly as the models do, in
// both byte orders, whatever the length and the alignment: the bytes 0A, 0D and 1A inside other
// units are plain data.
TEST(LineScanTest, EverySetAgreesOnUnitsInBothByteOrders) {
  std::vector<std::string> unitTexts;
  std::mt19937 random(20261216);
  // Units of an LF, CR or Ctrl-Z in either order, and units that merely hold those bytes.
  const char* pieces[] = {"\n\0", "\0\n", "\r\0", "\0\r", "\x1a\0", "\0\x1a", "\n\r", "\r\n", "\n\x01", "ab"};
  for (int density : {0, 5, 30, 100}) {
    for (std::size_t units = 0; units <= 150; ++units) {
      std::string text;
      for (std::size_t u = 0; u < units; ++u) {
        text += static_cast<int>(random() % 100) < density ? std::string(pieces[random() % 10], 2) : std::string("xy");
      }
      unitTexts.push_back(text);
    }
  }
  std::string lines;
  for (int i = 0; i < 1500; ++i)
    lines += std::string(static_cast<std::size_t>(2 * (i % 41)), 'l') + std::string("\r\0\n\0", 4);
  unitTexts.push_back(lines);
  // LF units in every place past the rounds after which the counters are summed, and a Ctrl-Z unit
  // far into a block.
  std::string feeds;
  for (int i = 0; i < 40000; ++i) feeds += std::string("\n\0", 2);
  unitTexts.push_back(feeds);
  unitTexts.push_back(lines + std::string("\x1a\0", 2) + lines);
  // Each text once more without CR and Ctrl-Z units, and once more with every LF unit as CR LF
  // units, in the order the text is read in (below).
  const std::size_t generated = unitTexts.size();
  for (std::size_t i = 0; i < generated; ++i) {
    for (bool big : {false, true}) {
      const UnitModel model(unitTexts[i], big);
      std::string plain, paired;
      for (std::uint16_t u : model.units) {
        if (u == 0x0D || u == 0x1A) u = 0x63;
        plain += model.bytesOf(u);
        if (u == 0x0A) paired += model.bytesOf(0x0D);
        paired += model.bytesOf(u);
      }
      unitTexts.push_back(plain);
      unitTexts.push_back(paired);
    }
  }
  for (const scan::Kernels* kernels : scan::everyKernelSet()) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(::testing::Message() << kernels->name << (big ? " big-endian" : " little-endian"));
      const scan::UnitOrder order = scan::unitOrder(big);
      for (const std::string& text : unitTexts) {
        const UnitModel model(text, big);
        const std::size_t units = model.units.size();
        const UnitExpectations want = unitModel(model);
        for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{31}}) {
          std::vector<char> input(std::max<std::size_t>(offset + text.size(), 1));
          std::copy(text.begin(), text.end(), input.begin() + static_cast<std::ptrdiff_t>(offset));
          const char* data = input.data() + offset;
          for (const auto surveyOf : {kernels->surveyUnits, kernels->surveyPairedUnits}) {
            const scan::BlockSurvey survey = surveyOf(data, units, order);
            ASSERT_EQ(survey.textEnd, want.textEnd) << units;
            ASSERT_EQ(survey.hasCarriageReturn, want.hasCr) << units;
            ASSERT_EQ(survey.lineFeeds, want.feedsBeforeEnd) << units;
          }
          ASSERT_EQ(kernels->surveyPairedUnits(data, units, order).crLfPaired, want.paired) << units;
          ASSERT_EQ(kernels->countUnitLineFeeds(data, units, order), want.counts.lineFeeds) << units;
          const scan::LineBytes counted = kernels->countUnitLineBytes(data, units, order);
          ASSERT_EQ(counted.lineFeeds, want.counts.lineFeeds) << units;
          ASSERT_EQ(counted.carriageReturns, want.counts.carriageReturns) << units;
          ASSERT_EQ(counted.crLfPairs, want.counts.crLfPairs) << units;
          std::vector<char> out(4 * units + scan::kExpandSlack);
          const std::size_t written = kernels->expandUnitLineFeeds(data, units, out.data(), order);
          ASSERT_EQ(std::string(out.data(), written), want.expanded) << units;
          const scan::Expansion done = kernels->expandUnitsUpToCr(data, units, out.data(), order);
          ASSERT_EQ(done.taken, want.upToCr.taken) << units;
          ASSERT_EQ(done.lineFeeds, want.upToCr.lineFeeds) << units;
          ASSERT_EQ(std::string(out.data(), done.written), want.upToCrExpanded) << units;
        }
      }
    }
  }
}

// Show that the set in use is one this processor can run, the widest unless another is chosen.
TEST(LineScanTest, UsesTheWidestSetUnlessTold) {
  const auto kernelSets = scan::kernelsForThisMachine();
  const scan::Kernels& before = scan::activeKernels();
  EXPECT_EQ(&before, kernelSets.back());
  {
    const testing::KernelsInUse inUse(*kernelSets.front());
    EXPECT_EQ(&scan::activeKernels(), kernelSets.front());
  }
  EXPECT_EQ(&scan::activeKernels(), &before);
}

}  // namespace
}  // namespace pelkavorsin
