// The documents unloaded in each municipality (infDoc), with their transport
// and cargo units and dangerous goods.
#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "mdfe/mdfe_w.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

using foundation::fcData;
using foundation::fcDecimal2;
using foundation::fcDecimal4;
using foundation::fcDigitos;
using foundation::fcInteiro;
using foundation::fcTexto;

namespace {

using foundation::kConteudoInvalido;
// Default description in GerarChave, used there for every tag other than chCTe.
constexpr const char* kDescChave = "Chave de acesso das NF-e referenciadas";
// The limit applies to one document list of one municipality, not to the manifest: two
// municipalities with 6000 NF-e each are compared with it separately, never as 12000.
constexpr int kMaximoDocumentos = 10000;

}  // namespace

// Writes infDoc as one infMunDescarga group per municipality, handing each document list to its
// own writer. The groups nest by call order, so each opening GerarGrupo needs its "/" counterpart
// after the calls in between. With no municipalities infDoc is still opened and closed, empty.
void TMDFeW::GerarInfDoc() {
  foundation::TGerador& g = Gerador();
  const TMDFe& m = MDFe();
  const auto& municipios = m.infDoc.infMunDescarga;
  g.GerarGrupo("infDoc", "#040");
  for (const auto& mun : municipios) {
    g.GerarGrupo("infMunDescarga", "#045");
    g.GerarCampo(fcInteiro, "#046", "cMunDescarga", 7, 7, 1, mun.cMunDescarga, "Código do Município");
    // Seven digits satisfy the width given above without making a real municipality code, so the
    // content is checked separately. The alert does not stop the code from being written.
    if (!foundation::ValidarCodigoMunicipio(mun.cMunDescarga))
      g.GerarAlerta("#045", "cMunDescarga", "Código do Município", kConteudoInvalido);
    g.GerarCampo(fcTexto, "#046", "xMunDescarga", 2, 60, 1, mun.xMunDescarga, "Nome do Município");
    // The issuer type picks the kind of document: a carrier lists its transport documents (CT-e
    // and CT), any other issuer the goods invoices (NF-e and NF). Entries in the lists of the
    // other kind are not written and draw no alert here.
    if (m.Ide.tpEmit == teTransportadora) {
      GerarInfCTe(mun.infCTe);
      GerarInfCT(mun.infCT);
    } else {
      GerarInfNFe(mun.infNFe);
      GerarInfNF(mun.infNF);
    }
    // Transported manifests belong to the waterway modal alone and come in addition to the
    // documents chosen above, whatever the issuer type.
    if (m.Ide.modal == moAquaviario) GerarInfMDFeTransp(mun.infMDFeTransp);
    g.GerarGrupo("/infMunDescarga");
  }
  // The count is compared after the loop, so a list over the limit is still written in full: 101
  // municipalities give 101 groups.
  AlertaOcorrencias("#045", "infMunDescarga", municipios.Count(), 100);
  g.GerarGrupo("/infDoc");
}

// Writes one access key as digits only, under the tag the caller names; the CT-e, NF-e and
// transported MDF-e writers share it. An invalid key gets an alert and is written all the same.
void TMDFeW::GerarChave(std::string_view ID, std::string_view TAG, std::string_view Chave) {
  foundation::TGerador& g = Gerador();
  const std::string digitos = rtl::KeepDigits(Chave);
  // A key without a single digit, be it empty or plain text, skips this check and goes on to
  // GerarCampo as an empty required value, so it is not also reported here as invalid content.
  if (!digitos.empty() && !foundation::ValidarChaveAcesso(Chave))
    g.GerarAlerta(ID, TAG, kDescChave, kConteudoInvalido);
  // TAG is a string_view, so this compares the characters and not the addresses of the literals.
  g.GerarCampo(fcDigitos, ID, TAG, 44, 44, 1, digitos,
               TAG == "chCTe" ? "Chave de acesso do CT-e referenciado" : kDescChave);
}

// Writes the CT-e of one municipality. The element order is that of the schema sequence: key,
// second bar code, redelivery, transport units, then dangerous goods and partial delivery, the
// last two in layout 3.00 only. Moving a call changes the XML order.
void TMDFeW::GerarInfCTe(const TinfCTeCollection& lista) {
  foundation::TGerador& g = Gerador();
  for (const auto& d : lista) {
    g.GerarGrupo("infCTe", "#048");
    GerarChave("#049", "chCTe", d.chCTe);
    g.GerarCampo(fcTexto, "#050", "SegCodBarra", 44, 44, 0, d.SegCodBarra, "Segundo código de barras");
    if (V300())
      g.GerarCampo(fcTexto, "#050", "indReentrega", 1, 1, 0, d.indReentrega, "Indicador de reentrega");
    GerarUnidades(d.infUnidTransp);
    if (V300()) {
      GerarPeri(d.peri, "#89");
      const TinfEntregaParcial& e = d.infEntregaParcial;
      // Partial delivery is written for the air modal only, and one non-zero quantity is enough: a
      // total of 10 with a partial of 0 writes both fields, while two zeros leave the whole group
      // out.
      if (MDFe().Ide.modal == moAereo && (!e.qtdTotal.IsZero() || !e.qtdParcial.IsZero())) {
        g.GerarGrupo("infEntregaParcial", "#96");
        // Four decimals, as the national schema takes the quantities (TDec_1104).
        g.GerarCampo(fcDecimal4, "#97", "qtdTotal", 1, 15, 1, e.qtdTotal, "Quantidade Total");
        g.GerarCampo(fcDecimal4, "#98", "qtdParcial", 1, 15, 1, e.qtdParcial, "Quantidade Parcial");
        g.GerarGrupo("/infEntregaParcial");
      }
    }
    g.GerarGrupo("/infCTe");
  }
  AlertaOcorrencias("#048", "infCTe", lista.Count(), kMaximoDocumentos);
}

// Paper CTs have no access key, so number, series, subseries, date and value identify them
// instead. Nothing here depends on the layout version, and no dangerous goods are written for
// them.
void TMDFeW::GerarInfCT(const TinfCTCollection& lista) {
  foundation::TGerador& g = Gerador();
  for (const auto& d : lista) {
    g.GerarGrupo("infCT", "#051");
    g.GerarCampo(fcTexto, "#052", "nCT", 1, 20, 1, d.nCT, "Número do CT");
    g.GerarCampo(fcInteiro, "#053", "serie", 1, 3, 1, d.serie, "Série do Documento Fiscal");
    g.GerarCampo(fcInteiro, "#054", "subser", 1, 2, 1, d.subser, "Subsérie do CT");
    g.GerarCampo(fcData, "#055", "dEmi", 10, 10, 1, d.dEmi, "Data de emissão");
    g.GerarCampo(fcDecimal2, "#056", "vCarga", 1, 15, 1, d.vCarga, "Valor do documento");
    GerarUnidades(d.infUnidTransp);
    g.GerarGrupo("/infCT");
  }
  AlertaOcorrencias("#051", "infCT", lista.Count(), kMaximoDocumentos);
}

// Follows the order of GerarInfCTe for the invoices of issuers other than carriers, without the
// partial delivery group. Redelivery and dangerous goods again need layout 3.00.
void TMDFeW::GerarInfNFe(const TinfNFeCollection& lista) {
  foundation::TGerador& g = Gerador();
  for (const auto& d : lista) {
    g.GerarGrupo("infNFe", "#057");
    GerarChave("#058", "chNFe", d.chNFe);
    g.GerarCampo(fcTexto, "#059", "SegCodBarra", 44, 44, 0, d.SegCodBarra, "Segundo código de barras");
    if (V300())
      g.GerarCampo(fcTexto, "#050", "indReentrega", 1, 1, 0, d.indReentrega, "Indicador de reentrega");
    GerarUnidades(d.infUnidTransp);
    if (V300()) GerarPeri(d.peri, "#369");
    g.GerarGrupo("/infNFe");
  }
  AlertaOcorrencias("#057", "infNFe", lista.Count(), kMaximoDocumentos);
}

// Paper invoices, like the paper CTs, are described field by field because they have no key; here
// the issuer's CNPJ and state are needed as well.
void TMDFeW::GerarInfNF(const TinfNFCollection& lista) {
  foundation::TGerador& g = Gerador();
  for (const auto& d : lista) {
    g.GerarGrupo("infNF", "#060");
    g.GerarCampoCNPJ("#061", d.CNPJ, 1058, true);
    g.GerarCampo(fcTexto, "#062", "UF", 2, 2, 1, d.UF, "Inscrição Estadual");
    // The number is converted to text because the field is declared as text of 1 to 20 characters,
    // unlike the integer series below.
    g.GerarCampo(fcTexto, "#063", "nNF", 1, 20, 1, rtl::IntToStr(d.nNF), "Número do Documento Fiscal");
    g.GerarCampo(fcInteiro, "#064", "serie", 1, 3, 1, d.serie, "Série do Documento Fiscal");
    g.GerarCampo(fcData, "#065", "dEmi", 10, 10, 1, d.dEmi, "Data de emissão");
    g.GerarCampo(fcDecimal2, "#066", "vNF", 1, 15, 1, d.vNF, "Valor do documento");
    g.GerarCampo(fcInteiro, "#067", "PIN", 2, 9, 0, d.PIN, "PIN SUFRAMA");
    GerarUnidades(d.infUnidTransp);
    g.GerarGrupo("/infNF");
  }
  AlertaOcorrencias("#060", "infNF", lista.Count(), kMaximoDocumentos);
}

// Reached only for the waterway modal. The key goes through the same GerarChave as the other
// documents, so it too is reduced to digits before the 44-digit width applies.
void TMDFeW::GerarInfMDFeTransp(const TinfMDFeTranspCollection& lista) {
  foundation::TGerador& g = Gerador();
  for (const auto& d : lista) {
    g.GerarGrupo("infMDFeTransp", "#057");
    GerarChave("#058", "chMDFe", d.chMDFe);
    if (V300())
      g.GerarCampo(fcTexto, "#050", "indReentrega", 1, 1, 0, d.indReentrega, "Indicador de reentrega");
    GerarUnidades(d.infUnidTransp);
    if (V300()) GerarPeri(d.peri, "#369");
    g.GerarGrupo("/infMDFeTransp");
  }
  AlertaOcorrencias("#057", "infMDFeTransp", lista.Count(), kMaximoDocumentos);
}

// Shared by all five document writers, so a change here alters the XML of each. It writes two
// levels: a transport unit with its seals, then its cargo units, each with seals of its own. An
// empty list writes nothing.
void TMDFeW::GerarUnidades(const TinfUnidTranspCollection& lista) {
  foundation::TGerador& g = Gerador();
  for (const auto& u : lista) {
    g.GerarGrupo("infUnidTransp", "#051");
    g.GerarCampo(fcTexto, "#052", "tpUnidTransp", 1, 1, 1, foundation::UnidTranspToStr(u.tpUnidTransp),
                 "Tipo de Unidade de Transporte");
    g.GerarCampo(fcTexto, "#053", "idUnidTransp", 1, 20, 1, u.idUnidTransp,
                 "Identificação da Unidade de Transporte");
    // Seals come before the cargo units, and each seal gets a group of its own even though it
    // holds a single number.
    for (const auto& l : u.lacUnidTransp) {
      g.GerarGrupo("lacUnidTransp", "#054");
      g.GerarCampo(fcTexto, "#055", "nLacre", 1, 20, 1, l.nLacre, "Número dos Lacres");
      g.GerarGrupo("/lacUnidTransp");
    }
    for (const auto& c : u.infUnidCarga) {
      g.GerarGrupo("infUnidCarga", "#056");
      g.GerarCampo(fcTexto, "#057", "tpUnidCarga", 1, 1, 1, foundation::UnidCargaToStr(c.tpUnidCarga),
                   "Tipo de Unidade de Carga");
      g.GerarCampo(fcTexto, "#058", "idUnidCarga", 1, 20, 1, c.idUnidCarga,
                   "Identificação da Unidade de Carga");
      for (const auto& l : c.lacUnidCarga) {
        g.GerarGrupo("lacUnidCarga", "#059");
        g.GerarCampo(fcTexto, "#060", "nLacre", 1, 20, 1, l.nLacre, "Número dos Lacres");
        g.GerarGrupo("/lacUnidCarga");
      }
      g.GerarCampo(fcDecimal2, "#061", "qtdRat", 1, 5, 0, c.qtdRat, "Quantidade Rateada");
      g.GerarGrupo("/infUnidCarga");
    }
    // The prorated quantity of the transport unit closes its group, after the cargo units, which
    // carry their own qtdRat. The two are written independently and are not added up or compared
    // here.
    g.GerarCampo(fcDecimal2, "#062", "qtdRat", 1, 5, 0, u.qtdRat, "Quantidade Rateada");
    g.GerarGrupo("/infUnidTransp");
  }
}

// Writes the dangerous goods of one document. It does not look at the layout version itself:
// callers must call it for 3.00 only, as they do.
void TMDFeW::GerarPeri(const TPeriCollection& lista, std::string_view IDLimite) {
  foundation::TGerador& g = Gerador();
  for (const auto& p : lista) {
    g.GerarGrupo("peri", "#89");
    g.GerarCampo(fcTexto, "#90", "nONU", 1, 4, 1, p.nONU, "Número ONU/UN");
    g.GerarCampo(fcTexto, "#91", "xNomeAE", 1, 150, 1, p.xNomeAE,
                 "Nome apropriado para embarque do produto");
    g.GerarCampo(fcTexto, "#92", "xClaRisco", 1, 40, 1, p.xClaRisco, "Classe e Risco secundário");
    g.GerarCampo(fcTexto, "#93", "grEmb", 1, 6, 0, p.grEmb, "Grupo de Embalagem");
    g.GerarCampo(fcTexto, "#94", "qTotProd", 1, 20, 1, p.qTotProd, "Quantidade total por produto");
    g.GerarCampo(fcTexto, "#95", "qVolTipo", 1, 60, 0, p.qVolTipo, "Quantidade e tipo de volumes");
    g.GerarGrupo("/peri");
  }
  // IDLimite serves this alert alone, since the list has a different id under each document: "#89"
  // for a CT-e, "#369" for an NF-e or a transported MDF-e. The fields above keep their fixed ids.
  AlertaOcorrencias(IDLimite, "peri", lista.Count(), 990);
}

}  // namespace mdfe
