// The six entry points of libvestrel.so (everything else stays local to it).
#include "plugin/vestrel.h"

#include <string>
#include <type_traits>

#include "plugin/shell/inicio.h"

#define VST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const char16_t kDescription[] = u"Emissão NF-e";
const char16_t kCategory[] = u"Contabilidade Digital";

// A null pointer from the host becomes an empty string, since building a std::string from null is
// undefined.
std::string Texto(const char* s) { return s ? std::string(s) : std::string(); }
}  // namespace

VST_EXPORT void CallProc(const char* caption, void* parent, int32_t pluginNumber, int32_t /*reserved*/,
                         const char* database, const char* user, const char* password,
                         const char* /*reservedText*/) {
  plugin::TParametrosInicio p;
  try {
    p.caption = Texto(caption);
    // The host must hand over a pointer that was a QWidget* before it became void*; a pointer to
    // another base or derived type would not convert back correctly.
    p.pai = static_cast<QWidget*>(parent);
    p.numeroPlugin = pluginNumber;
    p.banco = Texto(database);
    p.usuario = Texto(user);
    p.senha = Texto(password);
  } catch (...) {
    return;  // out of memory copying the arguments: nothing was started
  }
  plugin::IniciarPlugin(p);
}

// The caller receives a pointer to a static array, so it must not free it or use it after the
// library is unloaded.
VST_EXPORT void Description(const char16_t** result) {
  if (result) *result = kDescription;
}

VST_EXPORT void Category(const char16_t** result) {
  if (result) *result = kCategory;
}

VST_EXPORT int32_t SelectIcon(void) { return 52; }

VST_EXPORT int32_t CategoryIcon(void) { return 38; }

VST_EXPORT int32_t NewPosition(void) { return plugin::ReposicionarJanela(); }

// These checks stop the build when an entry point's signature drifts from the type declared for
// it, which extern "C" linkage would otherwise let through unnoticed.
static_assert(std::is_same_v<decltype(&CallProc), VstCallProcFn>);
static_assert(std::is_same_v<decltype(&Description), VstWideTextFn>);
static_assert(std::is_same_v<decltype(&Category), VstWideTextFn>);
static_assert(std::is_same_v<decltype(&SelectIcon), VstIconFn>);
static_assert(std::is_same_v<decltype(&CategoryIcon), VstIconFn>);
static_assert(std::is_same_v<decltype(&NewPosition), VstNewPositionFn>);
