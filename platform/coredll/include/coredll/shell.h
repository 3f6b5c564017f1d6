// The shell's launch request and the file search, on device paths: "\Windows\ctlpnl.exe"
// is the file Windows/ctlpnl.exe under the device root, the host folder standing for the
// handheld's file system.
#pragma once

#include "coredll/types.h"

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;  // no message window, whatever happens

struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;             // owner of any message the launch would show
  LPCWSTR lpVerb;        // null or "open"
  LPCWSTR lpFile;        // device path of the program
  LPCWSTR lpParameters;  // handed to the program as one argument; null or empty: none
  LPCWSTR lpDirectory;   // not supported: must be null
  int nShow;
  HINSTANCE hInstApp;  // set to 33 on success, 2 (file not found) on failure
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;  // always null: nothing waits for the started program
};

// Starts the program at the device path lpFile directly (no shell, no search path) with
// lpParameters as its one argument, and returns without waiting. FALSE when the record is
// malformed, the verb is not "open", a directory is given, the file is missing or not
// executable, or its real path (links resolved) leaves the device root. Unless fMask holds
// SEE_MASK_FLAG_NO_UI, the shell says so in a message window over hwnd's window when a
// program cannot be started, and shows what the program wrote on its standard output when it
// ends with a failure status: why it could not do what was asked.
DEVICE_API BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr int MAX_PATH = 260;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};

// Looks for the file or folder at a device path (no wildcards) and describes it; the
// answer is a search handle for FindClose, or INVALID_HANDLE_VALUE when nothing is there.
DEVICE_API HANDLE FindFirstFileW(LPCWSTR devicePath, WIN32_FIND_DATAW* found);
DEVICE_API BOOL FindClose(HANDLE search);
