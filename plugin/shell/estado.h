#pragma once
// The plug-in's process-wide state: the last main window and the plug-in's
// number, the remembered invoice defaults and the issuer's price-factor flag.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

namespace plugin {

struct TEstadoPlugin {
  QPointer<QWidget> janelaPrincipal;  // for NewPosition
  int32_t numeroPlugin = 0;
  std::string motoristaPadrao;        // DefMotorista
  std::string veiculoPadrao;          // DefVeiculo
  bool danfeDireto = false;           // DefDANFE
  bool fatorPreco = false;            // EMITENTE_NFE.CAT
};

TEstadoPlugin& Estado();

}  // namespace plugin
