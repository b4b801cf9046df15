// Running python3 (or any shell command) from a test so that an outside tool can judge the
// library's results.
//
//   const std::string out = quarntest::RunPython("import sys\nprint(sys.argv[1])\n", "42");
//   // out == "42\n"; empty when python3 cannot be run
#ifndef QUARN_TESTS_SUPPORT_PYTHON_HPP
#define QUARN_TESTS_SUPPORT_PYTHON_HPP

#include <cstdio>
#include <string>

namespace quarntest {

// Runs a shell command and returns everything it writes to standard output; empty when the
// command cannot be started.
inline std::string RunCommand(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Runs a python3 script, given as its text, with `args` on its command line (as a shell reads
// them) and returns what it writes to standard output.
inline std::string RunPython(const std::string& script, const std::string& args = "") {
    return RunCommand("python3 - " + args + " <<'PYEOF'\n" + script + "\nPYEOF\n");
}

}  // namespace quarntest

#endif
