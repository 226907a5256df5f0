// What /proc tells about another process: its CPU time and its memory, and
// the process of a local X server.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// The CPU time (user + system) a process has used so far, in seconds.
double CpuSeconds(pid_t pid);
// A "Vm..." line of /proc/<pid>/status in KiB ("VmHWM", "VmRSS"); -1 when
// there is none.
long StatusKb(pid_t pid, const std::string& field);
// The process id of the X server on display :N, from its lock file; 0
// when there is none.
pid_t XServerPid(int display);

}  // namespace bench
