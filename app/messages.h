// Every text the program writes to the console, verbatim. "%s" stands where a file name goes.
// Line feeds leave the console as CR LF; \a is the bell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelkavorsin::msg {

inline constexpr std::string_view kBanner = "Schreibt zusammenhaengende Zeilen aus einem File in ein neues.\n";
inline constexpr std::string_view kUsage =
    "Aufruf zur Parameteruebergabe:\n'pelkavorsin inputfile outputfile ersteZeile letzteZeile'\n\n";
inline constexpr std::string_view kPromptInput = "Input : ";
inline constexpr std::string_view kPromptOutput = "Output : ";
inline constexpr std::string_view kPromptFirst = "Rausschreiben ab Zeile : ";
inline constexpr std::string_view kPromptLast = "Rausschreiben bis Zeile : ";
inline constexpr std::string_view kSameName = "\n\aInputfile = Outputfile !Programmabbruch\a\a\n";
inline constexpr std::string_view kBadNumber = "\nUngueltige Zeilennummer.\nProgrammabbruch!\n\a\a";
inline constexpr std::string_view kInputEnded = "\nEingabe vorzeitig beendet.\nProgrammabbruch!\n\a\a";
// "%s": the longest name the system takes and its unit, nameLimit().
inline constexpr std::string_view kNameTooLong =
    "\nDateiname zu lang (hoechstens %s, je Namensteil 255).\nProgrammabbruch!\n\a\a";

inline constexpr std::string_view kInputNotFound = "\nInputfile '%s' nicht gefunden.\nProgrammabbruch!\n\a\a\a";
inline constexpr std::string_view kInputIsStandardOutput =
    "\nInputfile '%s' ist zugleich die Standardausgabe.\nProgrammabbruch!\n\a\a";
inline constexpr std::string_view kOutputNotCreated = "\nOutputfile '%s' nicht angelegt.\nProgrammabbruch!\n\a\a";
inline constexpr std::string_view kOutputIsStandardOutput =
    "\nOutputfile '%s' ist zugleich die Standardausgabe.\nProgrammabbruch!\n\a\a";
inline constexpr std::string_view kOutputCreated = "Outpufile '%s' angelegt.\n\n";
inline constexpr std::string_view kResult = "\nErgebnisse in File %s geschrieben.\n";
inline constexpr std::string_view kReadFailed = "\nFehler beim Lesen von Inputfile '%s'.\nProgrammabbruch!\n\a\a";
inline constexpr std::string_view kWriteFailed = "\nFehler beim Schreiben in Outputfile '%s'.\nProgrammabbruch!\n\a\a";
// The one text for standard error: standard output failed, so the messages there are lost.
inline constexpr std::string_view kStandardOutputFailed = "\nFehler beim Schreiben der Standardausgabe.\n";

// The message with name in place of its "%s", byte for byte.
inline std::string withName(std::string_view message, std::string_view name) {
  const std::size_t at = message.find("%s");
  if (at == std::string_view::npos) return std::string(message);
  // Joined, not replaced: GCC 12 warns (-Wrestrict) wrongly about a replace with a known length.
  std::string text(message.substr(0, at));
  text += name;
  text += message.substr(at + 2);
  return text;
}

// What fills kNameTooLong's "%s": the limit and its unit, as "4095 Byte".
inline std::string nameLimit(std::size_t length, std::string_view unit) {
  return std::to_string(length) + " " + std::string(unit);
}

}  // namespace pelkavorsin::msg
