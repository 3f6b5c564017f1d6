// The time limits in force for new downloads (set through the host header).
#pragma once

#include "urlmon/test_hooks.h"

DownloadTimeouts CurrentDownloadTimeouts();
