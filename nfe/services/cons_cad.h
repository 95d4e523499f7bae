#pragma once
// The taxpayer-registry query ConsCad and its answer, with one infCad per
// registration found.
#include <string>

#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace nfe {

class TConsCad {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  std::string UF;
  // At most one is written, in this order of priority.
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string Versao;

  // Writes the request into Gerador().ArquivoFormatoXML (emptied first);
  // true when no alert was raised.
  bool GerarXML();

private:
  foundation::TGerador gerador_;
};

class TInfCadCollectionItem {
public:
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string UF;
  int cSit = 0;
  int indCredNFe = 0;
  int indCredCTe = 0;
  std::string xNome;
  std::string xFant;
  std::string xRegApur;
  int CNAE = 0;
  rtl::TDateTime dIniAtiv = 0;
  rtl::TDateTime dUltSit = 0;
  rtl::TDateTime dBaixa = 0;
  std::string IEUnica;
  std::string IEAtual;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;
};
using TInfCadCollection = rtl::TCollectionOf<TInfCadCollectionItem>;

class TRetConsCad {
public:
  foundation::TLeitor& Leitor() { return leitor_; }

  std::string versao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string UF;
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  rtl::TDateTime dhCons = 0;
  int cUF = 0;
  // One item per infCad; one empty item when there is none.
  TInfCadCollection InfCad;

  // Reads Leitor().Arquivo; false when infCons is absent or reading raised.
  bool LerXml();

private:
  foundation::TLeitor leitor_;
};

}  // namespace nfe
