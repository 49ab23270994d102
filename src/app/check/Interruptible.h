#pragma once
// Waiting for work that may block for ever (a pipe or a hung network file being read) without
// making the program deaf to Ctrl-C and SIGTERM.

#include <csignal>
#include <functional>
#include <vector>

namespace sorano {

// The signals that ask sorano-check to stop.
inline constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Runs each of `works` on a thread of its own, with the stop signals blocked there so that they
// reach the calling thread, and waits until all have returned, asking `interrupted` every few
// milliseconds. True when every work has returned. False when `interrupted` said yes first; the
// works still running are then left running, so the caller must end the process (std::_Exit)
// without returning into anything they use. The works must not throw.
bool RunAndWaitInterruptibly(std::vector<std::function<void()>> works, bool (*interrupted)());

}  // namespace sorano
