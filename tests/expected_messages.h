// What the tests expect the program to say: every console text, spelled out once, as standard
// output receives it (CR LF line ends). Written out here rather than taken from the program's own
// list, so that a message changed by mistake fails the tests, and one changed on purpose is changed
// here, in one place.
#pragma once

#include <string>
#include <string_view>

namespace pelkavorsin::expected {

inline const std::string kBanner = "Schreibt zusammenhaengende Zeilen aus einem File in ein neues.\r\n";
inline const std::string kUsage =
    "Aufruf zur Parameteruebergabe:\r\n'pelkavorsin inputfile outputfile ersteZeile letzteZeile'\r\n\r\n";
inline const std::string kPrompts[] = {
    "Input : ", "Output : ", "Rausschreiben ab Zeile : ", "Rausschreiben bis Zeile : "};
inline const std::string kSameName = "\r\n\aInputfile = Outputfile !Programmabbruch\a\a\r\n";
inline const std::string kBadNumber = "\r\nUngueltige Zeilennummer.\r\nProgrammabbruch!\r\n\a\a";
inline const std::string kInputEnded = "\r\nEingabe vorzeitig beendet.\r\nProgrammabbruch!\r\n\a\a";
// Standard error's one line, when standard output has failed.
inline const std::string kStandardOutputFailed = "\r\nFehler beim Schreiben der Standardausgabe.\r\n";

// The text with name in place of its "%s": the tests' own, not the program's msg::withName(), so
// that a fault there shows. Joined, not replaced: GCC 12 warns (-Wrestrict) wrongly about a replace
// with a known length.
inline std::string named(std::string_view text, std::string_view name) {
  const std::size_t at = text.find("%s");
  std::string joined(text.substr(0, at));
  joined += name;
  joined += text.substr(at + 2);
  return joined;
}

// The refusal of a name longer than the system takes: limit, as "4095 Byte".
inline std::string tooLong(std::string_view limit) {
  return named("\r\nDateiname zu lang (hoechstens %s, je Namensteil 255).\r\nProgrammabbruch!\r\n\a\a", limit);
}
inline std::string notFound(std::string_view name) {
  return named("\r\nInputfile '%s' nicht gefunden.\r\nProgrammabbruch!\r\n\a\a\a", name);
}
inline std::string notCreated(std::string_view name) {
  return named("\r\nOutputfile '%s' nicht angelegt.\r\nProgrammabbruch!\r\n\a\a", name);
}
inline std::string inputIsStandardOutput(std::string_view name) {
  return named("\r\nInputfile '%s' ist zugleich die Standardausgabe.\r\nProgrammabbruch!\r\n\a\a", name);
}
inline std::string isStandardOutput(std::string_view name) {
  return named("\r\nOutputfile '%s' ist zugleich die Standardausgabe.\r\nProgrammabbruch!\r\n\a\a", name);
}
inline std::string created(std::string_view name) { return named("Outpufile '%s' angelegt.\r\n\r\n", name); }
inline std::string result(std::string_view name) { return named("\r\nErgebnisse in File %s geschrieben.\r\n", name); }
inline std::string readFailed(std::string_view name) {
  return named("\r\nFehler beim Lesen von Inputfile '%s'.\r\nProgrammabbruch!\r\n\a\a", name);
}
inline std::string writeFailed(std::string_view name) {
  return named("\r\nFehler beim Schreiben in Outputfile '%s'.\r\nProgrammabbruch!\r\n\a\a", name);
}

// What a successful copy into name says after the banner.
inline std::string copied(std::string_view name) { return created(name) + result(name); }

// Standard output of the dialogue up to its nth prompt (1 to 4): the banner, the usage text, and
// the prompts as they come when the answers are piped.
inline std::string dialogue(int prompts) {
  std::string text = kBanner + kUsage;
  for (int i = 0; i < prompts; ++i) text += kPrompts[i];
  return text;
}

// The text as a screen shows it: without the CRs and the bells, which move the cursor or sound but
// leave no mark.
inline std::string onScreen(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c != '\r' && c != '\a') shown += c;
  }
  return shown;
}

}  // namespace pelkavorsin::expected
