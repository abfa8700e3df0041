// The start stub: starts the launcher of the version that current.ini beside it names, with its own
// arguments, and ends at once.
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CurrentIni.h"
#include "VersionName.h"

extern char** environ;

namespace {
// The locale that decides the language of messages, by the usual order of the variables.
bool messagesInFrench()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::strncmp(value, "fr", 2) == 0;
    }
    return false;
}

int failToStart()
{
    const char* text = messagesInFrench() ? "Le Launcher Quillmere ne démarre pas. Relancez son installateur."
                                          : "Quillmere Launcher could not start. Run its installer again.";
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

bool isRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

int main(int argc, char** argv)
{
    // Without its own folder the stub cannot know what to start; nobody is told, as before any install.
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self));
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(self)))
        return 1;
    const std::string selfPath(self, static_cast<std::size_t>(length));
    const auto slash = selfPath.rfind('/');
    if (slash == std::string::npos)
        return 1;
    const std::string folder = slash == 0 ? std::string("/") : selfPath.substr(0, slash);
    const std::string iniPath = folder + "/current.ini";
    if (iniPath.size() >= PATH_MAX)
        return 1;

    const auto version = Stub::readIniValue(iniPath, "Launcher", "Version");
    if (!version || !Stub::isVersionName(*version))
        return failToStart();
    std::string program = folder + "/versions/" + *version + "/quillmere-launcher";
    if (program.size() >= PATH_MAX || !isRegularFile(program) || ::chdir(folder.c_str()) != 0)
        return failToStart();

    std::vector<char*> arguments;
    arguments.push_back(program.data());
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0)
        return failToStart();
    return 0;
}
