// The predefined control classes of dialogs (button, edit, static, combo box), for the
// dialog manager of this library only.
#pragma once

#include "coredll/types.h"

// The registered class name for a template's class atom, or null for an unknown atom.
// The classes are registered on first use.
LPCWSTR ControlClassName(WORD classAtom);
