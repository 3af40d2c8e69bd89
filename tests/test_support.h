// Helpers for the tests: temporary folders, file contents, and runs of the built program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelkavorsin::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);
// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

struct RunResult {
  std::string out;   // every byte the program wrote to standard output
  int status = -1;   // exit status; -1 when it did not exit normally
  bool timedOut = false;
};

// Runs the built program in folder cwd with args, stdinBytes as standard input (closed after),
// standard output captured, and no controlling terminal. Killed after timeoutSeconds.
RunResult runPelkavorsin(const std::string& cwd, const std::vector<std::string>& args,
                         const std::string& stdinBytes = "", int timeoutSeconds = 20);

// The program's banner line, as standard output shows it on every run.
inline const std::string kBannerBytes = "Schreibt zusammenhaengende Zeilen aus einem File in ein neues.\r\n";

}  // namespace pelkavorsin::testing
