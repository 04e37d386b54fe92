#pragma once

// Stopping a conversion cleanly when the user interrupts velorin-convert:
// Ctrl-C, SIGTERM or SIGHUP on POSIX; Ctrl-C, Ctrl-Break or closing the
// console window on Windows. The handlers only raise a flag; the conversion
// sees it, removes its new file and returns, and the program then says so
// and ends.

#include <atomic>

namespace velorin {

// Installs the handlers for the rest of the process. A signal that was
// ignored when the program started (nohup, a background job) stays ignored.
// False when the system refused a handler; the program then runs as it
// would without it. Does not throw.
bool StopOnInterruption() noexcept;

// Becomes true at the first interruption.
const std::atomic<bool>& InterruptionRequested() noexcept;

// The number of the signal that interrupted the run (POSIX: SIGINT,
// SIGTERM or SIGHUP); 0 before an interruption, and on Windows, whose
// console events are no signals.
int InterruptionSignal() noexcept;

// A write past the file-size limit (ulimit -f) fails like any write instead
// of ending the process (SIGXFSZ ignored); nothing to do on Windows. False
// when the system refused.
bool FailWritesPastTheFileSizeLimit() noexcept;

// A write to a pipe whose reader has gone fails like any write (EPIPE)
// instead of ending the process (SIGPIPE ignored), so that a conversion
// that has replaced velorin.bin still says so and ends with the status that
// tells it; Windows has no such signal. False when the system refused.
bool FailWritesToAClosedPipe() noexcept;

}  // namespace velorin
