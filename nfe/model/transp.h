/*
 * Data-only description of how the goods travel. TTransp owns its parts by value: the single
 * carrier, withholding and vehicle are present even when blank, while trailers and volumes are
 * collections. Seals sit one level deeper, inside the volume they belong to.
 */
#pragma once
// The transport of the goods: carrier, withheld ICMS, vehicle, trailers and volumes.
#include <string>

#include "nfe/model/nfe_conversao.h"
#include "rtl/collection.h"
#include "rtl/numbers.h"

namespace nfe {

struct TTransporta {
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  std::string xEnder;
  std::string xMun;
  std::string UF;
};

struct TretTransp {
  rtl::Currency vServ;
  rtl::Currency vBCRet;
  rtl::Currency pICMSRet;
  rtl::Currency vICMSRet;
  std::string CFOP;
  int cMunFG = 0;
};

struct TveicTransp {
  std::string placa;
  std::string UF;
  std::string RNTC;
};

struct TreboqueCollectionItem {
  std::string placa;
  std::string UF;
  std::string RNTC;
};
using TreboqueCollection = rtl::TCollectionOf<TreboqueCollectionItem>;

struct TLacresCollectionItem {
  std::string nLacre;
};
using TLacresCollection = rtl::TCollectionOf<TLacresCollectionItem>;

struct TVolCollectionItem {
  int qVol = 0;
  std::string esp;
  std::string marca;
  std::string nVol;
  rtl::Currency pesoL;
  rtl::Currency pesoB;
  // Each volume has its own list of seals, so two volumes with three seals each need six items
  // spread over two lists.
  TLacresCollection Lacres;
};
using TVolCollection = rtl::TCollectionOf<TVolCollectionItem>;

struct TTransp {
  // A filler that does not set this leaves freight as mfContaEmitente.
  TfisModalidadeFrete modFrete = mfContaEmitente;
  TTransporta Transporta;
  TretTransp retTransp;
  TveicTransp veicTransp;
  TVolCollection Vol;
  TreboqueCollection Reboque;
  std::string vagao;
  std::string balsa;
};

}  // namespace nfe
