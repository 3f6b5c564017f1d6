/*
 * Runs the toolkit's colour dialog behind the device's record. A record of the wrong size is
 * turned away before anything is touched; otherwise the custom colours go into the dialog class's
 * shared table and the dialog runs modally. The record is written only after the dialog is
 * accepted, so a cancel leaves it as it was.
 */
#include "commdlg/commdlg.h"

#include <QColorDialog>
#include <QWidget>

#include "coredll/host.h"
#include "coredll/windows.h"

namespace {

constexpr int CUSTOM_COLOR_COUNT = 16;

QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

COLORREF ToColorRef(const QColor& colour) {
  return RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()), static_cast<BYTE>(colour.blue()));
}

}  // namespace

BOOL ChooseColor(CHOOSECOLORW* chooser) {
  if (!chooser || !(chooser->lStructSize == CHOOSECOLOR_RECORD_SIZE || chooser->lStructSize == sizeof(CHOOSECOLORW)))
    return FALSE;
  if (chooser->lpCustColors)
    for (int i = 0; i < CUSTOM_COLOR_COUNT; ++i) QColorDialog::setCustomColor(i, ToQColor(chooser->lpCustColors[i]));
  QWidget* owner = WindowWidget(chooser->hwndOwner);
  // The toolkit's chooser always shows its custom-colour part, as CC_FULLOPEN asks.
  QColorDialog dialog(ToQColor((chooser->Flags & CC_RGBINIT) ? chooser->rgbResult : RGB(0, 0, 0)),
                      owner ? owner->window() : nullptr);
  dialog.setObjectName(QStringLiteral("ColorChooser"));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  PlaceOverOwner(&dialog, owner);  // over the sheet (or page) that asked, whole on its screen
  // Gives a stop from outside a way to end this loop: rejecting makes exec return as for Cancel.
  // Declared after the dialog, it is destroyed first.
  const ModalLoopMark mark([&dialog] { dialog.reject(); });
  if (dialog.exec() != QDialog::Accepted) return FALSE;
  chooser->rgbResult = ToColorRef(dialog.selectedColor());
  if (chooser->lpCustColors)
    for (int i = 0; i < CUSTOM_COLOR_COUNT; ++i) chooser->lpCustColors[i] = ToColorRef(QColorDialog::customColor(i));
  return TRUE;
}
