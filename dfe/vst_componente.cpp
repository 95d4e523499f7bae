/*
 * Keeps links between components two-way: both ends list each other, so whichever is destroyed
 * first can tell the survivor and leaves no dangling entry in its list.
 */
#include "dfe/vst_componente.h"

#include <algorithm>

namespace dfe {

TVstComponente::~TVstComponente() {
  // Moved out of the member first, so that a Notification which calls RemoveFreeNotification
  // cannot change the list being walked.
  std::vector<TVstComponente*> lista = std::move(FFreeNotifies);
  FFreeNotifies.clear();
  for (TVstComponente* c : lista) {
    std::erase(c->FFreeNotifies, this);
    c->Notification(this, opRemove);
  }
}

void TVstComponente::FreeNotification(TVstComponente* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  auto& outra = AComponent->FFreeNotifies;
  if (std::find(outra.begin(), outra.end(), this) == outra.end()) outra.push_back(this);
}

void TVstComponente::RemoveFreeNotification(TVstComponente* AComponent) {
  if (!AComponent) return;
  std::erase(FFreeNotifies, AComponent);
  std::erase(AComponent->FFreeNotifies, this);
}

void TVstComponente::Notification(TVstComponente*, TOperation) {}

}  // namespace dfe
