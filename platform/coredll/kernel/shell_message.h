// The shell's own small message window: a text and an OK button, over the device's screen,
// which never holds up anything (the program goes on, and a stop does not wait for it). A new
// message takes the place of one still shown. Shared by this library's files only.
#pragma once

#include <QString>

#include "coredll/types.h"

// Shows the text; owner: the window whose top-level window the message belongs to (it goes
// with it), or null.
void ShowShellMessage(HWND owner, const QString& text);
