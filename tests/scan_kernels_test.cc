// Tests of the scanning kernels: every set this processor can run, both kinds of chunk of the
// portable one included, against plain models, for bytes and for 16-bit units in both byte orders,
// at every length and alignment around the vector widths; and the registry's choice of a set.
#include "textfile/scan/kernels.h"
#include "textfile/scan/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/copy_model.h"
#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

// How the characters of a text lie in memory: bytes, or 16-bit units in a byte order.
struct Encoding {
  std::size_t width;
  bool bigEndian;
};

std::string bytesOf(const std::u16string& chars, Encoding encoding) {
  if (encoding.width == 2) return model::utf16Bytes(chars, encoding.bigEndian);
  std::string bytes;
  for (char16_t c : chars) bytes.push_back(static_cast<char>(c));
  return bytes;
}

// The kernel of a set for characters of the given width.
template <class Signature>
Signature* atWidth(const scan::Kernel<Signature>& kernel, std::size_t width) {
  return width == 1 ? kernel.bytes : kernel.units;
}

// What the kernels must find in a text of characters (as numbers: 0x0A is an LF at either width and
// in either byte order): the survey (where the text ends at the first Ctrl-Z, whether a CR stands
// before that, its LFs, whether it is in the file's form), the counts of the whole, its LFs
// expanded to CR LF, and the expansion up to the first CR or Ctrl-Z.
struct Expected {
  scan::BlockSurvey survey;
  scan::LineCounts counts;
  std::u16string expanded;
  scan::Expansion upToCr;
  std::u16string upToCrExpanded;
};

Expected modelOf(const std::u16string& chars) {
  Expected want;
  const std::size_t textEnd = std::min(chars.find(u'\x1a'), chars.size());
  const std::u16string text = chars.substr(0, textEnd);
  want.survey.textEnd = textEnd;
  want.survey.hasCarriageReturn = text.find(u'\r') != std::u16string::npos;
  want.survey.lineFeeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), u'\n'));
  want.survey.crLfPaired = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) want.survey.crLfPaired = false;
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) want.survey.crLfPaired = false;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    want.counts.lineFeeds += chars[i] == u'\n';
    want.counts.carriageReturns += chars[i] == u'\r';
    want.counts.crLfPairs += chars[i] == u'\r' && i + 1 < chars.size() && chars[i + 1] == u'\n';
  }
  want.expanded = model::withCrLf(chars);
  want.upToCr.taken = std::min(chars.find_first_of(u"\r\x1a"), chars.size());
  const std::u16string taken = chars.substr(0, want.upToCr.taken);
  want.upToCrExpanded = model::withCrLf(taken);
  want.upToCr.lineFeeds = static_cast<std::uint64_t>(std::count(taken.begin(), taken.end(), u'\n'));
  return want;
}

// What Kernels::convertLineEnds must give for the characters and a limit of LFs: every CR dropped
// and every LF as CR LF, up to the first Ctrl-Z, stopping right after the limit-th LF.
struct Converted {
  scan::Expansion done;
  std::u16string chars;
};

Converted convertedOf(const std::u16string& chars, std::uint64_t lineFeedLimit) {
  Converted want;
  std::size_t i = 0;
  for (; i < chars.size() && chars[i] != u'\x1a' && want.done.lineFeeds < lineFeedLimit; ++i) {
    if (chars[i] == u'\r') continue;
    if (chars[i] == u'\n') {
      want.chars += u'\r';
      ++want.done.lineFeeds;
    }
    want.chars += chars[i];
  }
  want.done.taken = i;
  return want;
}

// Where the characters first break the file's form: a CR not directly followed by an LF, or an LF
// not directly after a CR.
std::size_t firstUnpairedOf(const std::u16string& chars) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == u'\r' && (i + 1 == chars.size() || chars[i + 1] != u'\n')) return i;
    if (chars[i] == u'\n' && (i == 0 || chars[i - 1] != u'\r')) return i;
  }
  return chars.size();
}

// Checks findUnpaired, and convertLineEnds, of a set on the count characters at data (bytes as
// encoding lays them out), the latter with no limit, and with limits of 0, 1, a quarter, half and three quarters of its
// LFs and all of them.
void expectConversion(const scan::Kernels& kernels, const char* data, const std::u16string& chars, Encoding encoding) {
  const std::size_t width = encoding.width, count = chars.size();
  const scan::LineMarks marks = width == 1 ? scan::kByteMarks : scan::unitMarks(encoding.bigEndian);
  const std::uint64_t lineFeeds = convertedOf(chars, UINT64_MAX).done.lineFeeds;
  std::vector<char> out(2 * width * count + scan::kExpandSlack);
  ASSERT_EQ(atWidth(kernels.findUnpaired, width)(data, count, marks), firstUnpairedOf(chars)) << count << " chars";
  for (std::uint64_t limit :
       {UINT64_MAX, std::uint64_t{0}, std::uint64_t{1}, lineFeeds / 4, lineFeeds / 2, 3 * lineFeeds / 4, lineFeeds}) {
    const Converted want = convertedOf(chars, limit);
    const scan::Expansion done = atWidth(kernels.convertLineEnds, width)(data, count, out.data(), limit, marks);
    ASSERT_EQ(done.taken, want.done.taken) << count << " chars, limit " << limit;
    ASSERT_EQ(done.lineFeeds, want.done.lineFeeds) << count << " chars, limit " << limit;
    const std::string got(out.data(), done.written), wanted = bytesOf(want.chars, encoding);
    const auto differ = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
    ASSERT_TRUE(got == wanted) << count << " chars, limit " << limit << ": " << got.size() << " bytes written, "
                               << wanted.size() << " wanted, the first difference at byte "
                               << (differ.first - got.begin());
  }
}

// Checks every kernel of a set on the characters chars in the given encoding, placed at the
// offsets 0, 1 and 31 of a buffer that ends right after them, so that reading past the end would
// be seen by the sanitizers.
void expectAgreement(const scan::Kernels& kernels, const std::u16string& chars, Encoding encoding) {
  const std::size_t width = encoding.width, count = chars.size();
  const scan::LineMarks marks = width == 1 ? scan::kByteMarks : scan::unitMarks(encoding.bigEndian);
  const std::string bytes = bytesOf(chars, encoding);
  const Expected want = modelOf(chars);
  const std::string expanded = bytesOf(want.expanded, encoding), upToCr = bytesOf(want.upToCrExpanded, encoding);
  for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{31}}) {
    std::vector<char> input(std::max<std::size_t>(offset + bytes.size(), 1));  // never a null pointer
    std::copy(bytes.begin(), bytes.end(), input.begin() + static_cast<std::ptrdiff_t>(offset));
    const char* data = input.data() + offset;
    for (auto* const survey : {atWidth(kernels.survey, width), atWidth(kernels.surveyPaired, width)}) {
      const scan::BlockSurvey found = survey(data, count, marks);
      ASSERT_EQ(found.textEnd, want.survey.textEnd) << count;
      ASSERT_EQ(found.hasCarriageReturn, want.survey.hasCarriageReturn) << count;
      ASSERT_EQ(found.lineFeeds, want.survey.lineFeeds) << count;
    }
    ASSERT_EQ(atWidth(kernels.surveyPaired, width)(data, count, marks).crLfPaired, want.survey.crLfPaired) << count;
    ASSERT_EQ(atWidth(kernels.countLineFeeds, width)(data, count, marks), want.counts.lineFeeds) << count;
    const scan::LineCounts counted = atWidth(kernels.countLineEnds, width)(data, count, marks);
    ASSERT_EQ(counted.lineFeeds, want.counts.lineFeeds) << count;
    ASSERT_EQ(counted.carriageReturns, want.counts.carriageReturns) << count;
    ASSERT_EQ(counted.crLfPairs, want.counts.crLfPairs) << count;
    std::vector<char> out(2 * bytes.size() + scan::kExpandSlack);
    const std::size_t written = atWidth(kernels.expandLineFeeds, width)(data, count, out.data(), marks);
    ASSERT_EQ(std::string(out.data(), written), expanded) << count;
    const scan::Expansion done = atWidth(kernels.expandUpToCr, width)(data, count, out.data(), marks);
    ASSERT_EQ(done.taken, want.upToCr.taken) << count;
    ASSERT_EQ(done.lineFeeds, want.upToCr.lineFeeds) << count;
    ASSERT_EQ(std::string(out.data(), done.written), upToCr) << count;
    ASSERT_NO_FATAL_FAILURE(expectConversion(kernels, data, chars, encoding));
  }
}

// Each text once more without CR and Ctrl-Z (an LF file, which the one-pass expansion converts to
// its end), and once more with every LF as CR LF (a CR LF file, paired).
void addLfAndCrLfForms(std::vector<std::u16string>& all) {
  const std::size_t generated = all.size();
  for (std::size_t i = 0; i < generated; ++i) {
    std::u16string plain = all[i];
    std::replace_if(
        plain.begin(), plain.end(), [](char16_t c) { return c == u'\r' || c == u'\x1a'; }, u'c');
    all.push_back(plain);
    all.push_back(model::withCrLf(plain));
  }
}

// Every pattern of LFs that 8 bytes can hold, for characters of W bytes (256 for bytes, 16 for
// units), each in every eighth of a 32-byte step whose other eighths hold two LFs more, so that the
// kernels that expand a step by its eighths meet each one.
std::u16string everyLineFeedPattern(std::size_t width) {
  const std::size_t perEighth = 8 / width, masks = std::size_t{1} << perEighth;
  const auto eighth = [perEighth](std::size_t mask) {
    std::u16string chars;
    for (std::size_t c = 0; c < perEighth; ++c) chars += (mask >> c & 1) != 0 ? u'\n' : u'p';
    return chars;
  };
  const std::u16string two = eighth(1 | std::size_t{1} << (perEighth - 1));
  std::u16string all;
  for (std::size_t place = 0; place < 4; ++place) {
    for (std::size_t mask = 0; mask < masks; ++mask) {
      for (std::size_t e = 0; e < 4; ++e) all += e == place ? eighth(mask) : two;
    }
  }
  return all;
}

// Texts for the pairing's rounds (255 steps of 16 to 64 bytes, after a first character of their
// own): a lone CR as the last character of a first round of each length, in text with no other CR
// or LF, so that only the round after it sees the CR unpaired; and an LF without a CR first, with
// the only CR three rounds of any set later, where the rounds no longer pair.
std::vector<std::u16string> pairingRoundTexts() {
  std::vector<std::u16string> all;
  for (std::size_t roundChars : {std::size_t{2040}, std::size_t{4080}, std::size_t{8160}, std::size_t{16320}}) {
    std::u16string text(roundChars + 100, u'x');
    text[roundChars] = u'\r';
    all.push_back(text);
  }
  all.push_back(u"x\n" + std::u16string(50000, u'x') + u"\ry");
  return all;
}

// Byte texts that put LFs and CRs everywhere a vector boundary can fall: every length up to 300 at
// several densities, runs of LFs, and zero and 0xFF bytes beside them.
std::vector<std::u16string> byteTexts() {
  std::vector<std::u16string> all;
  std::mt19937 random(20261215);
  const char16_t alphabet[] = {u'a', u'\n', u'\r', 0, 0xff, u'z', 0x1a};
  for (int density : {0, 1, 8, 64, 100}) {
    for (std::size_t length = 0; length <= 300; ++length) {
      std::u16string text(length, u'x');
      for (auto& c : text) {
        if (static_cast<int>(random() % 100) < density) c = alphabet[random() % std::size(alphabet)];
      }
      all.push_back(text);
    }
  }
  all.push_back(std::u16string(1000, u'\n'));
  all.push_back(std::u16string(1000, u'\r') + u"\n");
  std::u16string lines;
  for (int i = 0; i < 2000; ++i) lines += std::u16string(static_cast<std::size_t>(i % 97), u'l') + u"\r\n";
  all.push_back(lines);
  // Past the rounds after which the counters are summed (255 steps of up to 64 bytes): LFs in every
  // byte, and a Ctrl-Z and a lone CR far into a block.
  all.push_back(std::u16string(40000, u'\n'));
  all.push_back(lines + u"\r" + lines + u"\x1a" + lines);
  all.push_back(everyLineFeedPattern(1));
  for (auto& text : pairingRoundTexts()) all.push_back(text);
  addLfAndCrLfForms(all);
  return all;
}

// Unit texts: units of an LF, CR or Ctrl-Z, and units that merely hold those bytes in one of their
// two (0x0A00 is no LF in little-endian order), at every length up to 150 units.
std::vector<std::u16string> unitTexts() {
  std::vector<std::u16string> all;
  std::mt19937 random(20261216);
  const char16_t pieces[] = {0x000A, 0x0A00, 0x000D, 0x0D00, 0x001A, 0x1A00, 0x0D0A, 0x0A0D, 0x010A, 0x6261};
  for (int density : {0, 5, 30, 100}) {
    for (std::size_t units = 0; units <= 150; ++units) {
      std::u16string text;
      for (std::size_t u = 0; u < units; ++u) {
        text += static_cast<int>(random() % 100) < density ? pieces[random() % std::size(pieces)] : char16_t{0x7978};
      }
      all.push_back(text);
    }
  }
  std::u16string lines;
  for (int i = 0; i < 1500; ++i) lines += std::u16string(static_cast<std::size_t>(i % 41), u'l') + u"\r\n";
  all.push_back(lines);
  // LF units in every place past the rounds after which the counters are summed, and a Ctrl-Z unit
  // far into a block.
  all.push_back(std::u16string(40000, u'\n'));
  all.push_back(lines + u"\x1a" + lines);
  all.push_back(everyLineFeedPattern(2));
  for (auto& text : pairingRoundTexts()) all.push_back(text);
  addLfAndCrLfForms(all);
  return all;
}

// Show that every kernel set surveys, counts and expands exactly as the models do, whatever the
// length and the alignment of the data: bytes, and 16-bit units in both byte orders, where the
// bytes 0A, 0D and 1A inside other units are plain data.
TEST(ScanKernelsTest, EverySetAgreesWithTheModels) {
  const std::vector<std::u16string> bytes = byteTexts(), units = unitTexts();
  const std::vector<const scan::Kernels*> sets = scan::runnableKernelSets();
  ASSERT_GE(sets.size(), 2u);  // the portable set in both kinds of chunk, at least
  for (const scan::Kernels* kernels : sets) {
    SCOPED_TRACE(kernels->name);
    for (const auto& text : bytes) ASSERT_NO_FATAL_FAILURE(expectAgreement(*kernels, text, {1, false}));
    for (bool big : {false, true}) {
      SCOPED_TRACE(big ? "units, big-endian" : "units, little-endian");
      for (const auto& text : units) ASSERT_NO_FATAL_FAILURE(expectAgreement(*kernels, text, {2, big}));
    }
  }
}

// Every pattern of CR, LF and another character over 8 characters (3^8), laid end to end, so that
// each drop of 8 characters by a shuffle and each 16 to 64 bytes of a vector meet every one; then
// CRs and LFs on each side of every bound of the sets' steps and of the conversion's tiles (8 KiB),
// CR LF pairs split by them included.
std::u16string everyCrPattern() {
  std::u16string all;
  for (std::size_t pattern = 0; pattern < 6561; ++pattern) {
    for (std::size_t c = 0, rest = pattern; c < 8; ++c, rest /= 3) all += u"\r\nq"[rest % 3];
  }
  return all;
}

std::u16string crsAtEveryBound(std::size_t width) {
  std::u16string all(3 * 8192 / width + 100, u'b');
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t toBound = (i + 1) % (8 / width);  // a bound of 8 bytes after i
    if (toBound == 0) all[i] = i % 3 == 0 ? u'\n' : u'\r';
    if (toBound == 1) all[i] = i % 5 == 0 ? u'\r' : u'\n';
  }
  return all;
}

// LF lines in tiles of their own after a tile of CR LF lines, which the conversion expands straight
// from the text from the third tile on, a stray CR in the middle of the sixth, and a Ctrl-Z among LF
// lines in the ninth; the limits of a quarter to three quarters of its LFs end in the LF tiles.
std::u16string strayCrsBetweenLfTiles(std::size_t width) {
  const std::size_t tile = 8192 / width;
  std::u16string all;
  while (all.size() < tile) all += u"crlf line\r\n";
  while (all.size() < 5 * tile + tile / 2) all += u"lf line\n";
  all += u"stray\r cr\n";
  while (all.size() < 8 * tile) all += u"lf line\n";
  return all + u"\x1a after\n";
}

// Show that the conversion that drops CRs agrees with the model for every pattern of CR, LF and
// another character over 8 characters, with CRs at every bound of steps and tiles, and with tiles
// of LF lines between CRs and before a Ctrl-Z, at every
// offset within the widest vector and at every end of the count within it, for bytes and units
// in both byte orders.
TEST(ScanKernelsTest, ConversionDroppingCrsAgreesWithTheModelAtEveryBound) {
  const std::u16string patterns = everyCrPattern();
  for (const scan::Kernels* kernels : scan::runnableKernelSets()) {
    SCOPED_TRACE(kernels->name);
    for (const Encoding encoding : {Encoding{1, false}, Encoding{2, false}, Encoding{2, true}}) {
      SCOPED_TRACE(::testing::Message() << "width " << encoding.width << (encoding.bigEndian ? ", big-endian" : ""));
      for (const std::u16string& text :
           {patterns, crsAtEveryBound(encoding.width), strayCrsBetweenLfTiles(encoding.width)}) {
        const std::string bytes = bytesOf(text, encoding);
        std::vector<char> input(bytes.size() + 64);
        for (std::size_t offset = 0; offset < 64; ++offset) {
          std::copy(bytes.begin(), bytes.end(), input.begin() + static_cast<std::ptrdiff_t>(offset));
          ASSERT_NO_FATAL_FAILURE(expectConversion(*kernels, input.data() + offset, text, encoding)) << offset;
        }
        for (std::size_t cut = 1; cut <= 64 / encoding.width; ++cut) {
          const std::u16string shorter = text.substr(0, text.size() - cut);
          ASSERT_NO_FATAL_FAILURE(expectConversion(*kernels, bytes.data(), shorter, encoding)) << cut;
        }
      }
    }
  }
}

// Show that the search for what breaks a CR LF text's form finds a stray CR or a lone LF in every
// place of a vector and at either end, whatever the alignment, for bytes and units in both orders.
TEST(ScanKernelsTest, FindUnpairedFindsEachStrayCrAndLoneLf) {
  std::u16string crLf;
  for (int i = 0; i < 40; ++i) crLf += u"ab\r\n";
  for (const scan::Kernels* kernels : scan::runnableKernelSets()) {
    SCOPED_TRACE(kernels->name);
    for (const Encoding encoding : {Encoding{1, false}, Encoding{2, false}, Encoding{2, true}}) {
      const std::size_t width = encoding.width;
      const scan::LineMarks marks = width == 1 ? scan::kByteMarks : scan::unitMarks(encoding.bigEndian);
      for (std::size_t place = 0; place <= crLf.size(); ++place) {
        for (char16_t stray : {u'\r', u'\n'}) {
          std::u16string text = crLf;
          if (place < text.size()) text[place] = stray;
          const std::string bytes = bytesOf(text, encoding);
          std::vector<char> input(bytes.size() + 64);
          for (std::size_t offset = 0; offset < 64; offset += 7) {
            std::copy(bytes.begin(), bytes.end(), input.begin() + static_cast<std::ptrdiff_t>(offset));
            ASSERT_EQ(atWidth(kernels->findUnpaired, width)(input.data() + offset, text.size(), marks),
                      firstUnpairedOf(text))
                << "width " << width << ", place " << place << ", offset " << offset;
          }
        }
      }
    }
  }
}

// Show that the registry lists each set once by name, the portable set of this target first in
// both kinds of chunk, uses the widest set this processor runs unless another is chosen, and
// refuses a name it has no runnable set of, leaving the set in use as it was.
TEST(ScanKernelsTest, RegistryChoosesTheWidestRunnableSetUnlessTold) {
  const auto sets = scan::runnableKernelSets();
  std::set<std::string> names;
  for (const scan::Kernels* kernels : sets) EXPECT_TRUE(names.insert(kernels->name).second) << kernels->name;
  ASSERT_GE(sets.size(), 2u);
  EXPECT_EQ(names.count("portable") + names.count("portable-words"), 2u);
  EXPECT_EQ(sets.front(), &scan::compiledKernelSets().front().kernels());
  const bool anyWide = sets.size() > 2;
  EXPECT_EQ(&scan::defaultKernels(), anyWide ? sets.back() : sets.front());
  const scan::Kernels& before = scan::activeKernels();
  EXPECT_EQ(&before, &scan::defaultKernels());
  {
    const testing::KernelsInUse inUse(*sets[1]);
    EXPECT_EQ(&scan::activeKernels(), sets[1]);
    EXPECT_EQ(scan::chooseKernels("no-such-set"), nullptr);
    EXPECT_EQ(scan::chooseKernels(""), nullptr);
    EXPECT_EQ(&scan::activeKernels(), sets[1]);
  }
  EXPECT_EQ(&scan::activeKernels(), &before);
  // A set compiled in that this processor cannot run is refused as well.
  for (const scan::KernelSet& set : scan::compiledKernelSets()) {
    if (!set.runsHere()) {
      EXPECT_EQ(scan::chooseKernels(set.kernels().name), nullptr) << set.kernels().name;
    }
  }
  EXPECT_EQ(&scan::activeKernels(), &before);
}

}  // namespace
}  // namespace pelkavorsin
