// How a run ends, in one table: message, exit status and key wait of each ending.
#include "app/run_end.h"

#include <iterator>
#include <string>

#include "app/messages.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace pelkavorsin {
namespace {

// What fills a message's "%s".
enum class Fill { kNothing, kInputName, kOutputName, kNameLimit };

// One line of the table below. endRun() finds it by position, so a row's place counts as much as
// its contents. The message needs a "%s" wherever fill is not kNothing, since withName() returns a
// text without one unchanged and the name would be dropped.
struct EndingRow {
  Ending ending;
  std::string_view message;
  Fill fill;
  ExitStatus status;
  bool waitsForKey;
};

// clang-format off
constexpr EndingRow kEndings[] = {
    {Ending::kCopied,                 msg::kResult,                  Fill::kOutputName, kExitCopied,           false},
    {Ending::kNameTooLong,            msg::kNameTooLong,             Fill::kNameLimit,  kExitRefused,          false},
    {Ending::kNumberNotValid,         msg::kBadNumber,               Fill::kNothing,    kExitRefused,          false},
    {Ending::kInputEnded,             msg::kInputEnded,              Fill::kNothing,    kExitRefused,          false},
    {Ending::kSameFile,               msg::kSameName,                Fill::kNothing,    kExitRefused,          true},
    {Ending::kInputNotFound,          msg::kInputNotFound,           Fill::kInputName,  kExitInputNotFound,    false},
    {Ending::kInputIsStandardOutput,  msg::kInputIsStandardOutput,   Fill::kInputName,  kExitRefused,          false},
    {Ending::kOutputNotCreated,       msg::kOutputNotCreated,        Fill::kOutputName, kExitOutputNotCreated, false},
    {Ending::kOutputIsStandardOutput, msg::kOutputIsStandardOutput,  Fill::kOutputName, kExitOutputNotCreated, false},
    {Ending::kReadFailed,             msg::kReadFailed,              Fill::kInputName,  kExitCopyFailed,       false},
    {Ending::kWriteFailed,            msg::kWriteFailed,             Fill::kOutputName, kExitCopyFailed,       false},
};
// clang-format on

// Each ending's row, in the order of the endings.
constexpr bool inOrder() {
  // Evaluated at compile time: a row out of place stops the build instead of giving an ending
  // another one's message and status.
  for (std::size_t i = 0; i < std::size(kEndings); ++i) {
    if (kEndings[i].ending != static_cast<Ending>(i)) return false;
  }
  // The loop cannot notice rows missing at the end, so the count is compared too: kWriteFailed is
  // 10, which calls for 11 rows. This relies on kWriteFailed staying the last ending.
  return std::size(kEndings) == static_cast<std::size_t>(Ending::kWriteFailed) + 1;
}
static_assert(inOrder(), "kEndings holds one row for each ending, in their order");

}  // namespace

int endRun(Ending ending, const CopyRequest& request, TextWriter& console) {
  // No search is needed, as inOrder() holds: kSameFile is 4 and takes the fifth row.
  const EndingRow& row = kEndings[static_cast<std::size_t>(ending)];
  switch (row.fill) {
    case Fill::kNothing:
      console.writeText(row.message);
      break;
    case Fill::kInputName:
      console.writeText(msg::withName(row.message, request.inputfile));
      break;
    case Fill::kOutputName:
      console.writeText(msg::withName(row.message, request.outputfile));
      break;
    case Fill::kNameLimit:
      console.writeText(msg::withName(row.message, msg::nameLimit(sys::kMaxNameLength, sys::kNameLengthUnit)));
      break;
  }
  // Set for kSameFile alone. The flush comes before the wait because a redirected console gathers
  // blocks of 512 bytes, and this message is far shorter.
  if (row.waitsForKey) {
    console.flush();
    sys::waitForKey();
  }
  // Returned whether or not the message got out; programMain() learns of lost output when it
  // closes console, and only then replaces a 0.
  return row.status;
}

TextWriter& sayAside(TextWriter& console, TextWriter& errors) {
  // Compared before console is detached, while its descriptor can still be asked for.
  if (sys::writesOverBytes(errors.fd()) && sys::sameRegularFile(errors.fd(), console.fd())) errors.detach();
  console.detach();
  return errors;
}

}  // namespace pelkavorsin
