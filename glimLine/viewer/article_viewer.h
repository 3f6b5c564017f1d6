// The article viewer: the modal dialog that fetches the story behind a double-tapped
// headline on its first paint, splits it into pages that fit its height limit and shows
// one page at a time with two arrow buttons.
#pragma once

#include <cstdint>

#include "coredll/types.h"
#include "coredll/windows.h"
#include "viewer/story_fetch.h"

constexpr int PAGE_TABLE_SIZE = 20;
constexpr int PAGE_HEIGHT_LIMIT = 170;  // a page candidate taller than this starts a new page

// The viewer's variables; they outlive each opening.
extern WCHAR articleText[STORY_TEXT_CHARS];        // "title\n\nstory" as the story fetch wrote it
extern std::uint32_t pageStarts[PAGE_TABLE_SIZE];  // index in articleText of each page's start
extern std::int32_t pageCount;                     // pages in use, 1 to 20
extern std::int32_t currentPage;                   // 0-based page shown
extern std::uint32_t articleNeedsLayout;           // 1 until the first paint of an opening
extern WCHAR pageScratch[STORY_TEXT_CHARS];        // the page candidate being measured

// Splits articleText into pages: a page ends after the last blank seen before its text,
// measured with word wrap in measureWidth pixels on dc, grew taller than the limit.
// Resets currentPage to 0 and answers the text height the dialog is sized for.
int LayoutArticlePages(HDC dc, int measureWidth);

// The dialog procedure of template 137.
LRESULT ArticleViewer(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
