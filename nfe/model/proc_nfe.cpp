#include "nfe/model/proc_nfe.h"

#include <string_view>

#include "foundation/gerador.h"
#include "foundation/proc_dfe.h"
#include "nfe/model/nfe_conversao.h"

namespace nfe {

namespace {

constexpr std::string_view kStatusCancelada[] = {"101", "151", "155"};

constexpr foundation::TLayoutProcDFe kLayoutNFe{
    .Documento = "NFe",
    .Envelope = "nfeProc",
    .Protocolo = "protNFe",
    .Chave = "chNFe",
    .Namespace = NAME_SPACE,
    .StatusCancelado = kStatusCancelada,
    .IdNoInfProt = true,
    .VersaoComFuso = "3.10",
    .TagArquivo = "NFE",
    .TagChave = "ID/NFE",
    .DescricaoChave = "Numero da chave da NFe",
    .TagNumeroProtocolo = "PROTOCOLO/NFe",
};

}  // namespace

const foundation::TLayoutProcDFe& LayoutProcNFe() { return kLayoutNFe; }

TProcNFe::TProcNFe() : gerador_(std::make_unique<foundation::TGerador>()) {
  // The declaration and the envelope never enter the alert path, so repeated
  // calls on one object keep the alerts' tag path short.
  gerador_->IgnorarNoCaminho = "|?xml|nfeProc|";
}

TProcNFe::~TProcNFe() = default;

TProcNFe::TProcNFe(const TProcNFe& o) : TProcNFe() { *this = o; }

TProcNFe& TProcNFe::operator=(const TProcNFe& o) {
  if (this == &o) return *this;
  PathNFe = o.PathNFe;
  PathRetConsReciNFe = o.PathRetConsReciNFe;
  PathRetConsSitNFe = o.PathRetConsSitNFe;
  tpAmb = o.tpAmb;
  verAplic = o.verAplic;
  chNFe = o.chNFe;
  dhRecbto = o.dhRecbto;
  nProt = o.nProt;
  digVal = o.digVal;
  cStat = o.cStat;
  xMotivo = o.xMotivo;
  Versao = o.Versao;
  XML_NFe = o.XML_NFe;
  XML_prot = o.XML_prot;
  return *this;
}

bool TProcNFe::GerarXML() {
  return foundation::GerarProcDFe(
      kLayoutNFe, *gerador_,
      {PathNFe, PathRetConsReciNFe, PathRetConsSitNFe, tpAmb, verAplic, chNFe, dhRecbto, nProt,
       digVal, cStat, xMotivo, Versao, XML_NFe, XML_prot});
}

}  // namespace nfe
