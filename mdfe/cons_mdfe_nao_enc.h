#pragma once
// The query consMDFeNaoEnc of the issuer's manifests not yet closed and its
// answer retConsMDFeNaoEnc, one infMDFe (key and protocol) per manifest.
#include <string>

#include "dfe/retorno_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/collection.h"

namespace mdfe {

// The service text of the query, as the layout fixes it (24 characters).
inline constexpr const char* kServicoNaoEncerrados = "CONSULTAR NÃO ENCERRADOS";

class TConsMDFeNaoEnc {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string CNPJCPF;
  std::string Versao;

  // Writes the message into Gerador().ArquivoFormatoXML (emptied first);
  // true when the alert list is empty.
  bool GerarXML();

private:
  foundation::TGerador gerador_;
};

class TRetInfMDFeCollectionItem {
public:
  std::string chMDFe;
  std::string nProt;
};
using TRetInfMDFeCollection = rtl::TCollectionOf<TRetInfMDFeCollectionItem>;

class TRetConsMDFeNaoEnc : public dfe::TRetornoDFe {
public:
  // The open manifests of the last answer read.
  TRetInfMDFeCollection InfMDFe;

  // Reads Leitor().Arquivo; false when retConsMDFeNaoEnc is absent or reading raised.
  bool LerXML();
};

}  // namespace mdfe
