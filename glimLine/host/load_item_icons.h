// Loads the spinner's frames and the article viewer's arrows from hInstance into
// spinnerIcons and arrowIcons. Called by every InitializeCustomItem.
#pragma once

// Icons of an earlier call are destroyed first: every window draws them from the two tables,
// none keeps a handle of its own.
void LoadItemIcons();
// Destroys the loaded icons (at the library's unload, its windows gone); the tables hold none.
void ReleaseItemIcons();
