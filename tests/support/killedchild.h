#pragma once

// Runs the program's own code in a child process that is killed (SIGKILL, as a user or a
// power cut stops it) at a chosen step of the replacement of Base's tables.

#include "data/basereplace.h"

#include <cstdio>
#include <exception>
#include <functional>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fixtures {

enum class ChildEnd {
    Killed,   // stopped at the step
    Finished, // the body ended without reaching the step
    Failed,   // the body threw, or the child could not be made
};

inline ChildEnd runKilledAtReplaceStep(int step, const std::function<void()> &body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return ChildEnd::Failed;
    if (child == 0) {
        data::setReplaceStepHook([step](int reached) {
            if (reached == step)
                ::raise(SIGKILL);
        });
        try {
            body();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            ::_exit(2);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return ChildEnd::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return ChildEnd::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::Finished : ChildEnd::Failed;
}

} // namespace fixtures
