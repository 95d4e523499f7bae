/*
 * Models the cargo side of a manifest as nested lists. Each unloading municipality holds its
 * documents, a document holds transport units, and these hold load units, with seals at both unit
 * levels. The remaining groups stand beside that tree and are not derived from it, so whoever
 * changes the documents must also bring the totals up to date.
 */
#pragma once
// The documents carried, listed by unloading municipality, and the groups
// that follow them: insurance, totals, authorised parties, additional
// remarks and the technical responsible.
#include <string>

#include "foundation/codes/codes.h"
#include "mdfe/conversao_mdfe.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace mdfe {

struct TlacUnidCargaCollectionItem {
  std::string nLacre;
};
using TlacUnidCargaCollection = rtl::TCollectionOf<TlacUnidCargaCollectionItem>;

// A load unit always sits inside a transport unit and has its own seals, apart from those of the
// unit that carries it.
struct TinfUnidCargaCollectionItem {
  foundation::TfisUnidCarga tpUnidCarga = foundation::ucContainer;
  std::string idUnidCarga;
  TlacUnidCargaCollection lacUnidCarga;
  rtl::Currency qtdRat;
};
using TinfUnidCargaCollection = rtl::TCollectionOf<TinfUnidCargaCollectionItem>;

struct TlacUnidTranspCollectionItem {
  std::string nLacre;
};
using TlacUnidTranspCollection = rtl::TCollectionOf<TlacUnidTranspCollectionItem>;

// One transport unit; the item of the unit lists of every kind of document.
struct TinfUnidTranspCollectionItem {
  foundation::TfisUnidTransp tpUnidTransp = foundation::utRodoTracao;
  std::string idUnidTransp;
  TlacUnidTranspCollection lacUnidTransp;
  // The load units carried by this transport unit; the list may be empty. The aliases below all
  // name this one struct, so a field added here appears for every kind of document.
  TinfUnidCargaCollection infUnidCarga;
  rtl::Currency qtdRat;
};
using TinfUnidTranspCollection = rtl::TCollectionOf<TinfUnidTranspCollectionItem>;
using TinfUnidTranspCTeCollection = TinfUnidTranspCollection;
using TinfUnidTranspCTCollection = TinfUnidTranspCollection;
using TinfUnidTranspNFeCollection = TinfUnidTranspCollection;
using TinfUnidTranspNFCollection = TinfUnidTranspCollection;
using TinfUnidTranspMDFeCollection = TinfUnidTranspCollection;

// Dangerous goods; the item of the lists of every kind of electronic document.
struct TPeriCollectionItem {
  // Kept as text like the other fields, so leading zeros and the form in which quantities were
  // written survive.
  std::string nONU;
  std::string xNomeAE;
  std::string xClaRisco;
  std::string grEmb;
  std::string qTotProd;
  std::string qVolTipo;
};
using TPeriCollection = rtl::TCollectionOf<TPeriCollectionItem>;
using TPeriCTeCollection = TPeriCollection;
using TPeriNFeCollection = TPeriCollection;
using TPeriMDFeCollection = TPeriCollection;

// Held by value in the CT-e item, so it is there even when the delivery is not partial; only its
// amounts can tell the two cases apart.
struct TinfEntregaParcial {
  rtl::Currency qtdTotal;
  rtl::Currency qtdParcial;
};

// An electronic document is identified by its access key alone, so number, series and date have no
// fields here.
struct TinfCTeCollectionItem {
  std::string chCTe;
  std::string SegCodBarra;
  std::string indReentrega;
  TinfUnidTranspCTeCollection infUnidTransp;
  TPeriCTeCollection peri;
  TinfEntregaParcial infEntregaParcial;
};
using TinfCTeCollection = rtl::TCollectionOf<TinfCTeCollectionItem>;

// Has no access key, so number, series, subseries and date identify it, and the cargo value has to
// be given here. Nor does it have a dangerous goods list, unlike the electronic documents.
struct TinfCTCollectionItem {
  std::string nCT;
  int serie = 0;
  int subser = 0;
  rtl::TDateTime dEmi = 0;
  rtl::Currency vCarga;
  TinfUnidTranspCTCollection infUnidTransp;
};
using TinfCTCollection = rtl::TCollectionOf<TinfCTCollectionItem>;

struct TinfNFeCollectionItem {
  std::string chNFe;
  std::string SegCodBarra;
  std::string indReentrega;
  TinfUnidTranspNFeCollection infUnidTransp;
  TPeriNFeCollection peri;
};
using TinfNFeCollection = rtl::TCollectionOf<TinfNFeCollectionItem>;

// Like TinfCTCollectionItem it has no key; the issuer's CNPJ and state are needed as well, since a
// number and series alone repeat from one issuer to another.
struct TinfNFCollectionItem {
  std::string CNPJ;
  std::string UF;
  int nNF = 0;
  int serie = 0;
  rtl::TDateTime dEmi = 0;
  rtl::Currency vNF;
  int PIN = 0;
  TinfUnidTranspNFCollection infUnidTransp;
};
using TinfNFCollection = rtl::TCollectionOf<TinfNFCollectionItem>;

// Another manifest carried as a document of this one; chMDFe is the key of that other manifest,
// not of the one being written.
struct TinfMDFeTranspCollectionItem {
  std::string chMDFe;
  std::string indReentrega;
  TinfUnidTranspMDFeCollection infUnidTransp;
  TPeriMDFeCollection peri;
};
using TinfMDFeTranspCollection = rtl::TCollectionOf<TinfMDFeTranspCollectionItem>;

// The five lists are independent of each other: one municipality may hold several kinds of
// document at once, and unused lists simply stay empty.
struct TinfMunDescargaCollectionItem {
  int cMunDescarga = 0;
  std::string xMunDescarga;
  TinfCTeCollection infCTe;
  TinfCTCollection infCT;
  TinfNFeCollection infNFe;
  TinfNFCollection infNF;
  TinfMDFeTranspCollection infMDFeTransp;
};
using TinfMunDescargaCollection = rtl::TCollectionOf<TinfMunDescargaCollectionItem>;

struct TinfDoc {
  TinfMunDescargaCollection infMunDescarga;
};

struct TAverCollectionItem {
  std::string nAver;
};
using TAverCollection = rtl::TCollectionOf<TAverCollectionItem>;

// Two numbers that are easily confused: CNPJCPF goes with respSeg, the party responsible for the
// insurance, while CNPJ goes with xSeg, the insurer.
struct TSegCollectionItem {
  TRspSegMDFe respSeg = rsEmitente;
  std::string CNPJCPF;
  std::string xSeg;
  std::string CNPJ;
  std::string nApol;
  TAverCollection aver;
};
using TSegCollection = rtl::TCollectionOf<TSegCollectionItem>;

// The totals are what the caller puts there; nothing is computed from the lists.
struct Ttot {
  // The five counters match the five document lists but cover all the municipalities together:
  // with 3 CT-e in one and 2 in another, the caller has to put 5 here.
  int qCTe = 0;
  int qCT = 0;
  int qNFe = 0;
  int qNF = 0;
  int qMDFe = 0;
  rtl::Currency vCarga;
  // Gives the unit of qCarga. The default is cubic metres, so a cargo given by weight needs this
  // changed along with the amount.
  foundation::TUnidMed cUnid = foundation::uM3;
  rtl::Currency qCarga;
};

struct TautXMLCollectionItem {
  std::string CNPJCPF;
};
using TautXMLCollection = rtl::TCollectionOf<TautXMLCollectionItem>;

struct TinfAdic {
  std::string infAdFisco;
  std::string infCpl;
};

struct TinfRespTec {
  std::string CNPJ;
  std::string xContato;
  std::string email;
  std::string fone;
  int idCSRT = 0;  // read, never written
  std::string hashCSRT;
};

// The supplement outside the signed part: the text of the DAMDFE's QR code.
struct TinfMDFeSupl {
  std::string qrCodMDFe;
};

}  // namespace mdfe
