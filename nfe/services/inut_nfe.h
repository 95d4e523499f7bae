#pragma once
// The number-voiding request inutNFe, signed on its infInut element, and its
// answer retInutNFe, which also reads a processed voiding (procInutNFe).
#include <string>

#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "foundation/signature_block.h"
#include "rtl/datetime.h"

namespace nfe {

class TRetInutNFe {
public:
  foundation::TLeitor& Leitor() { return leitor_; }

  std::string versao;
  std::string Id;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string xJust;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int Modelo = 0;
  int Serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;

  // Reads Leitor().Arquivo: an answer, or a processed voiding whose Id and
  // xJust come from the request. False when neither retInutNFe nor infInut
  // is present, or when reading raised.
  bool LerXml();

private:
  foundation::TLeitor leitor_;
};

class TinutNFe {
public:
  TinutNFe() : signature("") {}

  foundation::TGerador& Gerador() { return gerador_; }

  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  int cUF = 0;
  int ano = 0;  // four or two digits; the writer keeps two
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  std::string xJust;
  std::string ID;  // set by the writer
  std::string Versao;
  TRetInutNFe RetInutNFe;
  // URI is the request's ID, without "#".
  foundation::TSignatureBlock signature;

  // Writes the request into Gerador().ArquivoFormatoXML (emptied first);
  // sets ID and reduces a four-digit ano to two. True when no alert was raised.
  bool GerarXML();

private:
  foundation::TGerador gerador_;
};

}  // namespace nfe
