// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time scheduling for the audio layer's own threads (the scheduler, the
// null audio driver): asked for, used where granted, silently normal
// otherwise.
#pragma once

// Asks for SCHED_FIFO at the given priority for the calling thread: directly
// (within RLIMIT_RTPRIO, or with the right to raise it), else through the
// desktop's real-time broker (rtkit on the system bus) when a Qt application
// runs. True when the thread now runs at real-time priority. Also makes the
// thread's timer slack as small as the system allows. HARMONAUT_REALTIME=0
// keeps normal priority.
bool RequestRealTimePriority(int priority);
// Whether the calling thread runs at real-time priority.
bool ThreadHasRealTimePriority();
