#pragma once
// Calls into the host application: its exports SetLibOpen and ResetLibOpen,
// looked up by name in the running process. A missing export is skipped.
#include <cstdint>

namespace plugin {

void SetLibOpen(int32_t numeroPlugin) noexcept;
void ResetLibOpen(int32_t numeroPlugin) noexcept;

}  // namespace plugin
