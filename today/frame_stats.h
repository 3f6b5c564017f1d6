// Frame timing of the item windows: the interval between successive paint messages of each
// item window and the process's CPU time over them.
#pragma once

#include <string>

#include "coredll/windows.h"

// Routes the window's messages through the timing before its own procedure.
void WatchItemFrames(HWND item);
// "frames N, interval p50 … ms, p99 … ms, max … ms, CPU … ms per frame (…% of one core)": the
// CPU from the first paint until this call, so it is called as soon as the frames end.
std::string DescribeFrameStats();
