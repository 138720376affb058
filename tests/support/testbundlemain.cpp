// main() of a program holding several tests: `<program> <test> [QtTest arguments...]`
// runs one of them, as if its own program had been started with those arguments.
#include "testmain.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, tavo::testbundle::Run> &tests()
{
    static std::map<std::string, tavo::testbundle::Run> registered;
    return registered;
}

std::string baseName(const char *file)
{
    std::string name(file);
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s <test> [test arguments...]\ntests:\n", program);
    for (const auto &entry : tests())
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
}

} // namespace

bool tavo::testbundle::add(const char *file, Run run)
{
    const bool fresh = tests().emplace(baseName(file), run).second;
    if (!fresh) {
        std::fprintf(stderr, "test %s registered twice\n", baseName(file).c_str());
        std::abort();
    }
    return true;
}

int main(int argc, char *argv[])
{
    // A test that starts its own program again (QCoreApplication::applicationFilePath())
    // gives it only its own arguments: the test being run is passed on in the environment.
    static const char inheritedName[] = "TAVO_TEST_BUNDLE_RUNS";
    auto found = tests().end();
    int first = 1;
    if (argc >= 2)
        found = tests().find(argv[1]);
    if (found != tests().end()) {
        first = 2;
    } else if (const char *inherited = std::getenv(inheritedName)) {
        found = tests().find(inherited);
    }
    if (found == tests().end()) {
        if (argc >= 2)
            std::fprintf(stderr, "no test named %s\n", argv[1]);
        return usage(argv[0]);
    }
    setenv(inheritedName, found->first.c_str(), 1);
    // The test sees itself as its own program: argv[0] ends in the test's name, which
    // Qt takes for the application name.
    std::string self(argv[0]);
    const auto slash = self.find_last_of('/');
    self = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + found->first;
    std::vector<char *> args;
    args.push_back(self.data());
    for (int i = first; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return found->second(static_cast<int>(args.size()) - 1, args.data());
}
