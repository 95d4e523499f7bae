#pragma once
// The issuer, the issue by a tax office, the recipient, the pick-up and
// delivery places and the persons authorised to obtain the XML.
#include <string>

#include "foundation/codes/codes.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace nfe {

// The address fields shared by the issuer's and the recipient's address.
struct TEndereco {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  int cPais = 0;
  std::string xPais;
  std::string fone;
};

struct TenderEmit : TEndereco {};
struct TenderDest : TEndereco {};

struct TEmit {
  std::string CNPJCPF;
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  foundation::TfisCRT CRT = foundation::crtRegimeNormal;
};

struct TAvulsa {
  std::string CNPJ;
  std::string xOrgao;
  std::string matr;
  std::string xAgente;
  std::string fone;
  std::string UF;
  std::string nDAR;
  rtl::TDateTime dEmi = 0;
  rtl::Currency vDAR;
  std::string repEmi;
  rtl::TDateTime dPag = 0;
};

struct TDest {
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string xNome;
  TenderDest EnderDest;
  foundation::TfisindIEDest indIEDest = foundation::inContribuinte;
  std::string IE;
  std::string ISUF;
  std::string IM;
  std::string Email;
};

// The pick-up and delivery places.
struct TLocal {
  std::string CNPJCPF;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
};

struct TRetirada : TLocal {};
struct TEntrega : TLocal {};

struct TautXMLCollectionItem {
  std::string CNPJCPF;
};
using TautXMLCollection = rtl::TCollectionOf<TautXMLCollectionItem>;

}  // namespace nfe
