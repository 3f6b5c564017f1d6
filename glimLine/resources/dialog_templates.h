// The plug-in's dialog templates in the device's binary form, for the resource table.
#pragma once

#include "coredll/dialogs.h"

using DialogTemplate = DialogTemplateWords<512>;

extern const DialogTemplate newsPageTemplate;       // 123
extern const DialogTemplate stockPageTemplate;      // 124
extern const DialogTemplate miscPageTemplate;       // 125
extern const DialogTemplate articleViewerTemplate;  // 137
extern const DialogTemplate todayOptionsTemplate;   // 500
