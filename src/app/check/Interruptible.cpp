#include "app/check/Interruptible.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace sorano {
namespace {

// What the waiting thread and the works share; it lives until the last of them lets it go.
struct Progress {
  std::mutex Mutex;
  std::condition_variable Done;
  std::size_t Running = 0;
};

}  // namespace

bool RunAndWaitInterruptibly(std::vector<std::function<void()>> works, bool (*interrupted)()) {
  auto progress = std::make_shared<Progress>();
  progress->Running = works.size();
  sigset_t stop, old;
  sigemptyset(&stop);
  for (const int signal : StopSignals) sigaddset(&stop, signal);
  std::vector<std::function<void()>> unstarted;
  pthread_sigmask(SIG_BLOCK, &stop, &old);
  for (auto& work : works) {
    auto run = [progress, work = std::move(work)] {
      work();
      const std::lock_guard<std::mutex> lock(progress->Mutex);
      --progress->Running;
      progress->Done.notify_all();
    };
    try {
      // A blocked work must not hold the process: the threads are never joined.
      std::thread(run).detach();
    } catch (const std::system_error&) {
      unstarted.push_back(std::move(run));
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // Where no thread can be had, the work is done here, without the early way out.
  for (auto& run : unstarted) run();
  std::unique_lock<std::mutex> lock(progress->Mutex);
  while (progress->Running > 0) {
    if (interrupted()) return false;
    progress->Done.wait_for(lock, std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace sorano
