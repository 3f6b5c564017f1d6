// The loadable plug-in's module definition: its entry, its two exports by ordinal only
// (240 InitializeCustomItem, 241 the options page procedure) and its resources.
#include "coredll/module.h"
#include "host/item_library.h"
#include "host/options_page.h"
#include "resources/resource_table.h"

namespace {

const DeviceExport pluginExports[] = {
    {ORDINAL_INITIALIZE_CUSTOM_ITEM, reinterpret_cast<FARPROC>(InitializeCustomItem)},
    {ORDINAL_CUSTOM_ITEM_OPTIONS_DLG_PROC, reinterpret_cast<FARPROC>(CustomItemOptionsDlgProc)},
};

}  // namespace

DEVICE_MODULE_EXPORT const DeviceModuleDefinition deviceModule = {
    ItemLibraryEntry, pluginExports, sizeof pluginExports / sizeof pluginExports[0], resourceTable, resourceCount};
