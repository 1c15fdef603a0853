#pragma once
// prendal-cli commands register themselves here, one file per command group.
// A command gets the arguments after its own name; it prints results on stdout, errors on stderr,
// and returns 0 on success, 1 on a bad file or bad arguments.

#include <string>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

struct Command {
    const char* name;   // first word on the command line, e.g. "packet"
    const char* usage;  // lines for --help, in Portuguese
    int (*run)(const Args& args);
};

// Called from a static initialiser in each cli_*.cpp file.
bool registerCommand(const Command& command);

}  // namespace cli
