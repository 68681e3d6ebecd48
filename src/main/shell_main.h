#pragma once

namespace lumox {
// Process entry: the command-line modes, or the desktop shell until its event loop ends.
[[noreturn]] void shell_main(int argc, char** argv);
}  // namespace lumox
