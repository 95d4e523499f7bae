#pragma once
// The field writer owned by a value object (a signature block, an envelope):
// a copy of the object gets a writer of its own with the same settings and
// none of the output or alerts, and assigning an object leaves its writer
// alone, so copies never share or carry over what was written.
#include <memory>

#include "foundation/gerador.h"

namespace foundation {

class TGeradorProprio {
public:
  TGeradorProprio() : g_(std::make_unique<TGerador>()) {}
  TGeradorProprio(const TGeradorProprio& o) : TGeradorProprio() {
    g_->Opcoes = o.g_->Opcoes;
    g_->IgnorarNoCaminho = o.g_->IgnorarNoCaminho;
    g_->IgnorarNaIdentacao = o.g_->IgnorarNaIdentacao;
  }
  TGeradorProprio& operator=(const TGeradorProprio&) { return *this; }

  TGerador& operator*() const { return *g_; }
  TGerador* operator->() const { return g_.get(); }

private:
  std::unique_ptr<TGerador> g_;
};

}  // namespace foundation
