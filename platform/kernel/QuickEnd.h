#pragma once

// Ends the process at once with `status`, as it stands: the standard streams are flushed and only
// the quick-exit handlers run (the message endpoint closes its socket and removes its files); no
// static is destroyed and no atexit handler runs. For an end where some thread still reaches
// what the normal end would destroy.
[[noreturn]] void EndProcessNow(int status);
