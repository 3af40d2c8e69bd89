// What the program does from its start: the console streams set up, one run, the status.
#pragma once

namespace pelkavorsin {

// Sets up the console streams, runs the program once on the arguments after argv[0] (as main()
// receives them), closes the console streams, and returns the exit status. main() is this alone;
// the benchmark's program runs it after choosing a kernel set.
int programMain(int argc, char** argv);

}  // namespace pelkavorsin
