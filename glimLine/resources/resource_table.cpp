/*
 * Builds the one table that lists the plug-in's strings, artwork and dialog templates, each entry
 * giving type, number, data and size in bytes. The entries point at static arrays and copy
 * nothing.
 */
#include "resources/resource_table.h"

#include <iterator>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

// Generated at build time by glimline-artwork: the PNG byte arrays and ARTWORK_RESOURCES.
#include "artwork.inc"

namespace {

// Arrays rather than pointers, so that std::size can count the characters: u"glimLine" has 9
// elements, hence 16 bytes.
constexpr char16_t itemClassNameText[] = u"glimLine main program";
constexpr char16_t itemWindowTitleText[] = u"glimLine";

// A string resource holds its characters without the terminator.
constexpr DWORD TextBytes(std::size_t arraySize) { return static_cast<DWORD>((arraySize - 1) * sizeof(char16_t)); }

}  // namespace

// ARTWORK_RESOURCES brings its own trailing comma, so none follows it here. The extern declaration
// in the header gives this const array external linkage.
const DeviceResource resourceTable[] = {
    {ResourceTypeString, STRING_ITEM_CLASS_NAME, itemClassNameText, TextBytes(std::size(itemClassNameText))},
    {ResourceTypeString, STRING_ITEM_WINDOW_TITLE, itemWindowTitleText, TextBytes(std::size(itemWindowTitleText))},
    ARTWORK_RESOURCES{ResourceTypeDialog, DIALOG_NEWS_PAGE, newsPageTemplate.words, newsPageTemplate.Bytes()},
    {ResourceTypeDialog, DIALOG_STOCK_PAGE, stockPageTemplate.words, stockPageTemplate.Bytes()},
    {ResourceTypeDialog, DIALOG_MISC_PAGE, miscPageTemplate.words, miscPageTemplate.Bytes()},
    {ResourceTypeDialog, DIALOG_ARTICLE_VIEWER, articleViewerTemplate.words, articleViewerTemplate.Bytes()},
    {ResourceTypeDialog, DIALOG_TODAY_OPTIONS, todayOptionsTemplate.words, todayOptionsTemplate.Bytes()},
};
const std::size_t resourceCount = std::size(resourceTable);
