#include "detachedprocess.h"

#include <algorithm>
#include <vector>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

bool isExecutableFile(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.constData(), X_OK) == 0;
}

std::vector<char*> pointersTo(QByteArrayList& texts) {
    std::vector<char*> pointers;
    pointers.reserve(static_cast<size_t>(texts.size()) + 1);
    for (QByteArray& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Closes every descriptor from `from` on but `kept`. Runs between fork and exec: only
// calls that are safe there.
void closeDescriptorsFrom(int from, int kept, int highest) {
    auto closeRange = [highest](int first, int last) {
        if (first > last) {
            return;
        }
        if (::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) {
            return;
        }
        for (int fd = first; fd <= std::min(last, highest); ++fd) {
            ::close(fd);
        }
    };
    closeRange(from, kept - 1);
    closeRange(kept + 1, ~0U >> 1);
}

[[noreturn]] void runAsGrandchild(char* const* argv, char* const* envp, int report, int highest) {
    ::setsid();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            ::sigaction(signal, &standard, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    closeDescriptorsFrom(3, report, highest);
    ::execve(argv[0], argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

bool startDetachedProcess(const QByteArray& program, const QByteArrayList& arguments,
                          const QByteArrayList& environment) {
    // Everything the new process needs is made before the fork: a process that has
    // threads may call nothing but async-signal-safe functions in its forked child.
    QByteArrayList argumentTexts{program};
    argumentTexts += arguments;
    QByteArrayList environmentTexts = environment;
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<char*> envp = pointersTo(environmentTexts);
    struct rlimit limit {};
    int highest = 1 << 16;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        highest = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 1;
    }

    // The grandchild writes the reason when it cannot execute the program; the pipe's
    // writing end closes with a successful exec, so an empty read means started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        ::close(report[0]);
        const pid_t child = ::fork();
        if (child < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(1);
        }
        if (child > 0) {
            ::_exit(0);  // the program is the system's to adopt, never this program's child
        }
        runAsGrandchild(argv.data(), envp.data(), report[1], highest);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0;
}

QByteArray findProgram(const QByteArray& name, const QByteArray& searchPath) {
    if (name.isEmpty()) {
        return {};
    }
    if (name.contains('/')) {
        return isExecutableFile(name) ? name : QByteArray();
    }
    for (const QByteArray& folder : searchPath.split(':')) {
        if (folder.isEmpty()) {
            continue;
        }
        const QByteArray candidate = folder + '/' + name;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace platform
