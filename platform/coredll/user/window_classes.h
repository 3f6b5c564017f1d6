// The window classes registered (window_classes.cpp), for the windows made from them.
#pragma once

#include "coredll/windows.h"

// The class registered under the name or atom, or null.
const WNDCLASSW* FindWindowClass(LPCWSTR name);
