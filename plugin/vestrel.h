#pragma once
// The plug-in protocol between the host application and libvestrel.so: the
// six entry points the host looks up by name and the two host functions the
// plug-in calls back. Texts are UTF-8; the parent window is the host's
// QWidget*; wide texts are UTF-16, kept by the library for its whole life.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opens the plug-in's main window inside `parent`. `reserved` and
// `reservedText` are not read.
typedef void (*VstCallProcFn)(const char* caption, void* parent, int32_t pluginNumber,
                              int32_t reserved, const char* database, const char* user,
                              const char* password, const char* reservedText);
// The description and the category, written into the location the caller passes.
typedef void (*VstWideTextFn)(const char16_t** result);
typedef int32_t (*VstIconFn)(void);
// Hides the plug-in's window and shows it maximised again; the result of the show.
typedef int32_t (*VstNewPositionFn)(void);

// Exported by the host executable: told when a plug-in window opens and closes.
typedef void (*VstHostLibFn)(int32_t pluginNumber);

#ifdef __cplusplus
}
#endif

#define VST_EXPORT_CALLPROC "CallProc"
#define VST_EXPORT_DESCRIPTION "Description"
#define VST_EXPORT_CATEGORY "Category"
#define VST_EXPORT_SELECTICON "SelectIcon"
#define VST_EXPORT_CATEGORYICON "CategoryIcon"
#define VST_EXPORT_NEWPOSITION "NewPosition"
#define VST_HOST_SETLIBOPEN "SetLibOpen"
#define VST_HOST_RESETLIBOPEN "ResetLibOpen"
