#include "interruption.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <initializer_list>
#endif

namespace velorin {

namespace {

// Lock-free, so that a signal handler may set it.
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
std::atomic<bool> s_interrupted{false};

#ifdef _WIN32

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  // A second event while the first is handled (a conversion stuck on a
  // source that sends nothing): the system's own handling ends the program
  // at once.
  if (s_interrupted.exchange(true)) return FALSE;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as this returns (or after its
    // grace time); meanwhile the main thread removes its file and ends the
    // process itself.
    Sleep(INFINITE);
  }
  return TRUE;
}

#else

volatile std::sig_atomic_t s_signal = 0;

extern "C" void OnStopSignal(int number) {
  s_signal = number;
  s_interrupted.store(true);
}

bool Install(int number, void (*handler)(int), bool keepIgnored) noexcept {
  struct sigaction previous {};
  if (sigaction(number, nullptr, &previous) != 0) return false;
  if (keepIgnored && previous.sa_handler == SIG_IGN) return true;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read that waits for a pipe ends at the signal.
  action.sa_flags = 0;
  return sigaction(number, &action, nullptr) == 0;
}

#endif

}  // namespace

bool StopOnInterruption() noexcept {
#ifdef _WIN32
  return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
#else
  bool installed = true;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    installed = Install(number, OnStopSignal, true) && installed;
  }
  return installed;
#endif
}

const std::atomic<bool>& InterruptionRequested() noexcept { return s_interrupted; }

int InterruptionSignal() noexcept {
#ifdef _WIN32
  return 0;
#else
  return static_cast<int>(s_signal);
#endif
}

bool FailWritesPastTheFileSizeLimit() noexcept {
#ifdef _WIN32
  return true;
#else
  return Install(SIGXFSZ, SIG_IGN, false);
#endif
}

bool FailWritesToAClosedPipe() noexcept {
#ifdef _WIN32
  return true;
#else
  return Install(SIGPIPE, SIG_IGN, false);
#endif
}

}  // namespace velorin
