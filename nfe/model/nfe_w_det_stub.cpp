// Placeholder definitions of the item and tax group writers, so that the
// writer links while they are written; their own files replace this one.
#include "nfe/model/nfe_w.h"

namespace nfe {

void TNFeW::GerarDet() {}
void TNFeW::GerarProd(int) {}
void TNFeW::GerarNVE(int) {}
void TNFeW::GerarDI(int) {}
void TNFeW::GerarAdi(int, int) {}
void TNFeW::GerarDetExport(int) {}
void TNFeW::GerarRastro(int) {}
void TNFeW::GerarImposto(int) {}
void TNFeW::GerarICMS(int) {}
void TNFeW::GerarIPI(int) {}
void TNFeW::GerarII(int) {}
void TNFeW::GerarPIS(int) {}
void TNFeW::GerarPISST(int) {}
void TNFeW::GerarCOFINS(int) {}
void TNFeW::GerarCOFINSST(int) {}
void TNFeW::GerarISSQN(int) {}
void TNFeW::GerarICMSUFDest(int) {}
void TNFeW::GerarImpostoDevol(int) {}
void TNFeW::GerarVeicProd(int) {}
void TNFeW::GerarMed(int) {}
void TNFeW::GerarArma(int) {}
void TNFeW::GerarComb(int) {}
void TNFeW::GerarCIDE(int) {}
void TNFeW::GerarEncerrante(int) {}
void TNFeW::GerarICMSComb(int) {}
void TNFeW::GerarICMSInter(int) {}
void TNFeW::GerarICMSCons(int) {}

}  // namespace nfe
