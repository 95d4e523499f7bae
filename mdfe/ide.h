/*
 * Holds plain data that the reader fills and the writer turns into XML. Nothing here checks or
 * computes a value except VersaoStr, so the defaults stand until something assigns the fields.
 */
#pragma once
// The version group, the identification and the issuer of an MDF-e.
#include <string>

#include "foundation/codes/codes.h"
#include "mdfe/conversao_mdfe.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace mdfe {

struct TinfMDFe {
  // Code that needs the bare key cuts the first four characters or keeps only the digits, so the
  // prefix has to stay part of the value.
  std::string Id;  // "MDFe" followed by the 44-digit access key
  double versao = 0;
  // The attribute text versao="3.00"; versao="1.00" while versao is 0 or less.
  std::string VersaoStr() const;
};

struct TinfMunCarregaCollectionItem {
  int cMunCarrega = 0;
  std::string xMunCarrega;
};
using TinfMunCarregaCollection = rtl::TCollectionOf<TinfMunCarregaCollectionItem>;

struct TinfPercursoCollectionItem {
  std::string UFPer;
};
using TinfPercursoCollection = rtl::TCollectionOf<TinfPercursoCollectionItem>;

// A manifest created through Manifesto does not keep all of these defaults: its constructor sets
// modelo and verProc and takes tpAmb and tpEmis from the configuration.
struct Tide {
  int cUF = 0;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  TTpEmitenteMDFe tpEmit = teTransportadora;
  TTransportadorMDFe tpTransp = ttNenhum;
  std::string modelo;  // tag mod
  int serie = 0;
  int nMDF = 0;
  int cMDF = 0;
  int cDV = 0;
  TModalMDFe modal = moRodoviario;
  rtl::TDateTime dhEmi = 0;
  foundation::TfisTipoEmissao tpEmis = foundation::teNormal;
  foundation::TfisProcessoEmissao procEmi = foundation::peAplicativoContribuinte;
  std::string verProc;
  std::string UFIni;
  std::string UFFim;
  TinfMunCarregaCollection infMunCarrega;
  TinfPercursoCollection infPercurso;
  rtl::TDateTime dhIniViagem = 0;
  foundation::TIndicador indCanalVerde = foundation::tiNao;
};

struct TenderEmit {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  // As a number it loses leading zeros: 01310100 is held as 1310100 and has to be padded to eight
  // digits when written.
  int CEP = 0;
  std::string UF;
  std::string fone;
  std::string email;
};

struct Temit {
  // Holds either kind of number. It also helps to choose the manifest's folder and is passed on
  // when signing.
  std::string CNPJCPF;
  std::string IE;
  std::string xNome;
  std::string xFant;
  TenderEmit enderEmit;
};

}  // namespace mdfe
