#pragma once
// The NFC-e security-code administration request admCscNFCe and its answer.
#include <string>

#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/collection.h"

namespace nfe {

class TAdmCSCNFCe {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  std::string Versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  foundation::TfisIndOperacao indOP = foundation::ioConsultaCSC;
  std::string raizCNPJ;  // the first eight digits of the CNPJ
  int idCsc = 0;
  std::string codigoCsc;  // the code being revoked; a secret

  // Appends the message to Gerador().ArquivoFormatoXML; true when no alert was raised.
  bool GerarXML();

private:
  foundation::TGerador gerador_;
};

class TRetdadosCscCollectionItem {
public:
  int idCsc = 0;
  std::string codigoCsc;
};
using TRetdadosCscCollection = rtl::TCollectionOf<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe {
public:
  foundation::TLeitor& Leitor() { return leitor_; }

  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  foundation::TfisIndOperacao indOP = foundation::ioConsultaCSC;
  int cStat = 0;
  std::string xMotivo;
  // One item per dadosCsc; one empty item when there is none.
  TRetdadosCscCollection dadosCsc;

  // Reads Leitor().Arquivo; false when retAdmCscNFCe is absent or reading raised.
  bool LerXml();

private:
  foundation::TLeitor leitor_;
};

}  // namespace nfe
