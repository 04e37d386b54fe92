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
static_assert(std::atomic<bool>::is_always_lock_free, "the mode is read in a signal handler");
std::atomic<bool> s_endAtOnce{false};

#ifdef _WIN32

// The exit status of an interrupted run on Windows.
constexpr UINT kInterruptedStatus = 1;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  // HandlerRoutine: "If none of the handlers returns TRUE, the default
  // handler is called", which "calls the ExitProcess function"; so does
  // this one, with the status of an interrupted run.
  if (s_endAtOnce.load()) ExitProcess(kInterruptedStatus);
  // A second event while the first is handled (a conversion stuck on a
  // source that sends nothing): the program ends at once, as the system's
  // own handling would, and the next run removes the new file it leaves.
  if (s_interrupted.exchange(true)) ExitProcess(kInterruptedStatus);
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

// The signal's own default action (ending the process by it), from a
// handler or not: signal() and raise() are async-signal-safe.
void EndBy(int number) noexcept {
  std::signal(number, SIG_DFL);
  std::raise(number);
}

extern "C" void OnStopSignal(int number) {
  s_signal = number;
  s_interrupted.store(true);
  if (s_endAtOnce.load()) EndBy(number);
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

void EndAtOnceOnInterruption() noexcept {
  s_endAtOnce.store(true);
  // An interruption before the line above found the flag mode.
  if (!s_interrupted.load()) return;
#ifdef _WIN32
  ExitProcess(kInterruptedStatus);
#else
  EndBy(static_cast<int>(s_signal));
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
