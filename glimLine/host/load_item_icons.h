// Loads the spinner's frames and the article viewer's arrows from hInstance into
// spinnerIcons and arrowIcons. Called by every InitializeCustomItem.
#pragma once

void LoadItemIcons();
