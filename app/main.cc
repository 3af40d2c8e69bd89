// Program entry: the program once, from its start (programMain()).
#include "app/program_main.h"

namespace {

// The version, kept in the program as a line of its own so that a copy on PATH can be told
// (strings -a pelkavorsin | grep -x 'pelkavorsin 0.1.0'). It is never printed: any argument count
// but four starts the dialogue. The zero byte before it keeps it apart from whatever the linker
// puts there (on s390x another constant's last bytes, once this file held no other).
[[gnu::used]] constexpr char kVersionLine[] = "\0pelkavorsin " PELKAVORSIN_VERSION;

}  // namespace

int main(int argc, char** argv) { return pelkavorsin::programMain(argc, argv); }
