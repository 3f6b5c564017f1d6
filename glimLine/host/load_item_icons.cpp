/*
 * Fills two shared tables of small icon handles from the module's resources and frees them again.
 * Loading starts with the release, so a repeated call overwrites no live handle. The release nulls
 * every slot, so calling it twice in a row destroys nothing twice.
 */
#include "host/load_item_icons.h"

#include "coredll/icons.h"
#include "host/host_variables.h"
#include "resources/resource_ids.h"

namespace {

// The viewer's previous-page button comes first, so the left arrows lead.
constexpr WORD arrowIconIds[ARROW_ICON_COUNT] = {ICON_LEFT_ARROW,  ICON_LEFT_ARROW + 1,  ICON_LEFT_ARROW + 2,
                                                 ICON_RIGHT_ARROW, ICON_RIGHT_ARROW + 1, ICON_RIGHT_ARROW + 2};

// Loads without LR_SHARED, so each call makes a new icon that stays allocated until DestroyIcon.
HICON LoadSmallIcon(WORD id) {
  return static_cast<HICON>(LoadImageW(hInstance, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
}

}  // namespace

void LoadItemIcons() {
  ReleaseItemIcons();
  for (int i = 0; i < SPINNER_ICON_COUNT; ++i) spinnerIcons[i] = LoadSmallIcon(ICON_SPINNER_FIRST + i);
  for (int i = 0; i < ARROW_ICON_COUNT; ++i) arrowIcons[i] = LoadSmallIcon(arrowIconIds[i]);
}

void ReleaseItemIcons() {
  for (HICON& icon : spinnerIcons) {
    if (icon != nullptr) DestroyIcon(icon);
    icon = nullptr;
  }
  for (HICON& icon : arrowIcons) {
    if (icon != nullptr) DestroyIcon(icon);
    icon = nullptr;
  }
}
