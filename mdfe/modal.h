/*
 * Holds the modal data as plain structs without logic, nested the way the groups nest in the XML.
 * Repeating groups are collections of item structs, and single groups are direct members, so those
 * exist even when nothing was filled in. Texts start empty, numbers declared as int start at 0 and
 * enumerations start at a named value; code that reads these structs has to judge from such values
 * whether a group was filled.
 */
#pragma once
// The four modal groups of an MDF-e: road, air, waterway and rail. Every
// manifest holds all four; its modal decides which one is written.
#include <string>

#include "foundation/codes/codes.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace mdfe {

// A seal number: the manifest's seals and the road vehicle's.
struct TlacresCollectionItem {
  std::string nLacre;
};
using TlacresCollection = rtl::TCollectionOf<TlacresCollectionItem>;
using TlacRodoCollection = rtl::TCollectionOf<TlacresCollectionItem>;

struct TinfCIOTCollectionItem {
  std::string CIOT;
  // One string for either document, a CNPJ or a CPF.
  std::string CNPJCPF;
};
using TinfCIOTCollection = rtl::TCollectionOf<TinfCIOTCollectionItem>;

struct TinfContratanteCollectionItem {
  std::string CNPJCPF;
};
using TinfContratanteCollection = rtl::TCollectionOf<TinfContratanteCollectionItem>;

struct TdispCollectionItem {
  std::string CNPJForn;
  std::string CNPJPg;  // a CNPJ, or the CPF written as CPFPg
  std::string nCompra;
  rtl::Currency vValePed;
};
using TdispCollection = rtl::TCollectionOf<TdispCollectionItem>;

// A wrapper around the voucher list, used in two places: in TinfANTT and directly in Trodo.
// Filling one does not fill the other.
struct TvalePed {
  TdispCollection disp;
};

struct TinfANTT {
  std::string RNTRC;
  TinfCIOTCollection infCIOT;
  TinfContratanteCollection infContratante;
  TvalePed valePed;
};

// Shared by the traction vehicle and the trailers, each holding its own copy. The RNTRC here is
// separate from those in Trodo and TinfANTT.
struct Tprop {
  std::string CNPJCPF;
  std::string RNTRC;
  std::string xNome;
  std::string IE;
  std::string UF;
  // The start value is a real kind of owner, so an untouched field cannot be told from one set to
  // tpTACAgregado.
  foundation::TpcteProp tpProp = foundation::tpTACAgregado;
};

struct TcondutorCollectionItem {
  std::string xNome;
  std::string CPF;
};
using TcondutorCollection = rtl::TCollectionOf<TcondutorCollectionItem>;

struct TveicTracao {
  std::string cInt;
  std::string placa;
  std::string RENAVAM;
  // For these three measures 0 is also the start value, so an unset one and a true zero look the
  // same.
  int tara = 0;
  int capKG = 0;
  int capM3 = 0;
  Tprop prop;
  TcondutorCollection condutor;
  foundation::TpcteTipoRodado tpRod = foundation::trNaoAplicavel;
  foundation::TpcteTipoCarroceria tpCar = foundation::tcNaoAplicavel;
  std::string UF;
};

// Carries the traction vehicle's fields except the drivers and tpRod, which belong to the traction
// vehicle alone.
struct TveicReboqueCollectionItem {
  std::string cInt;
  std::string placa;
  std::string RENAVAM;
  int tara = 0;
  int capKG = 0;
  int capM3 = 0;
  Tprop prop;
  foundation::TpcteTipoCarroceria tpCar = foundation::tcNaoAplicavel;
  std::string UF;
};
using TveicReboqueCollection = rtl::TCollectionOf<TveicReboqueCollectionItem>;

struct Trodo {
  std::string RNTRC;  // layout 1.00
  std::string CIOT;   // layout 1.00
  TinfANTT infANTT;   // layout 3.00
  TveicTracao veicTracao;
  TveicReboqueCollection veicReboque;
  TvalePed valePed;  // layout 1.00; not the vouchers of infANTT
  std::string codAgPorto;
  // Uses the same item type as the manifest's seals but is a list of its own, so a seal added here
  // does not appear among the manifest's.
  TlacRodoCollection lacRodo;
};

struct Taereo {
  int nac = 0;
  int matr = 0;
  std::string nVoo;
  std::string cAerEmb;
  std::string cAerDes;
  // Stays 0 until a date is set.
  rtl::TDateTime dVoo = 0;
};

struct TinfTermCarregCollectionItem {
  std::string cTermCarreg;
  std::string xTermCarreg;
};
using TinfTermCarregCollection = rtl::TCollectionOf<TinfTermCarregCollectionItem>;

struct TinfTermDescarregCollectionItem {
  std::string cTermDescarreg;
  std::string xTermDescarreg;
};
using TinfTermDescarregCollection = rtl::TCollectionOf<TinfTermDescarregCollectionItem>;

struct TinfEmbCombCollectionItem {
  std::string cEmbComb;
  std::string xBalsa;
};
using TinfEmbCombCollection = rtl::TCollectionOf<TinfEmbCombCollectionItem>;

struct TinfUnidCargaVaziaCollectionItem {
  std::string idUnidCargaVazia;
  // Starts as a container, so an item given just an identifier already counts as one.
  foundation::TfisUnidCarga tpUnidCargaVazia = foundation::ucContainer;
};
using TinfUnidCargaVaziaCollection = rtl::TCollectionOf<TinfUnidCargaVaziaCollectionItem>;

struct TinfUnidTranspVaziaCollectionItem {
  std::string idUnidTranspVazia;
  // Starts as utRodoTracao, a real kind and not a mark for a missing value.
  foundation::TfisUnidTransp tpUnidTranspVazia = foundation::utRodoTracao;
};
using TinfUnidTranspVaziaCollection = rtl::TCollectionOf<TinfUnidTranspVaziaCollectionItem>;

struct Taquav {
  std::string CNPJAgeNav;  // layout 1.00
  std::string irin;        // layout 3.00
  std::string tpEmb;
  std::string cEmbar;
  std::string xEmbar;
  std::string nViagem;  // tag nViag
  std::string cPrtEmb;
  std::string cPrtDest;
  std::string prtTrans;
  foundation::TTipoNavegacao tpNav = foundation::tnInterior;
  TinfTermCarregCollection infTermCarreg;
  TinfTermDescarregCollection infTermDescarreg;
  TinfEmbCombCollection infEmbComb;
  TinfUnidCargaVaziaCollection infUnidCargaVazia;
  TinfUnidTranspVaziaCollection infUnidTranspVazia;
};

struct TvagCollectionItem {
  rtl::Currency pesoBC;
  rtl::Currency pesoR;
  std::string tpVag;
  std::string serie;
  int nVag = 0;
  int nSeq = 0;
  rtl::Currency TU;
};
using TvagCollection = rtl::TCollectionOf<TvagCollectionItem>;

struct Tferrov {
  std::string xPref;
  rtl::TDateTime dhTrem = 0;
  std::string xOri;
  std::string xDest;
  // Stored on its own, not derived from the vag list: adding a wagon to the list leaves this
  // number unchanged.
  int qVag = 0;
  TvagCollection vag;
};

}  // namespace mdfe
