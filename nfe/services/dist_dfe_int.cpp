/*
 * Writes the distribution request and turns each document of the answer into a summary. GerarXML
 * puts one query inside distDFeInt and reports success by the generator's alert list. LerXml gives
 * the inherited LerRetorno two functions, SchemaDoDocumento to classify a document and
 * LerDocumento to read it once unpacked. LerDocumento picks a reader by document name; the readers
 * share a TLeitor, whose current group decides where the next field is looked up, so extraction
 * and reading must stay in step.
 */
#include "nfe/services/dist_dfe_int.h"

#include "dfe/doc_zip.h"
#include "foundation/chave_acesso.h"
#include "foundation/time_zone.h"
#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

TfisTpEvento TipoDoEvento(TLeitor& L) { return leitura::Codigo(L, "tpEvento", StrToTpEvento); }

void LerResNFe(TLeitor& L, fisRetDistDFeInt::TresNFe& r) {
  r.chNFe = leitura::Texto(L, "chNFe");
  r.CNPJCPF = L.LerCampoCNPJCPF();
  r.xNome = leitura::Texto(L, "xNome");
  r.IE = leitura::Texto(L, "IE");
  r.dhEmi = leitura::DataHora(L, "dhEmi");
  r.tpNF = leitura::Codigo(L, "tpNF", StrToTipoNFe);
  r.vNF = leitura::Moeda(L, "vNF");
  r.digVal = leitura::Texto(L, "digVal");
  r.dhRecbto = leitura::DataHora(L, "dhRecbto");
  r.nProt = leitura::Texto(L, "nProt");
  r.cSitNFe = leitura::Codigo(L, "cSitNFe", StrToSituacaoNFe);
}

void LerResEvento(TLeitor& L, TresEvento& r) {
  r.cOrgao = leitura::Inteiro(L, "cOrgao");
  r.CNPJCPF = L.LerCampoCNPJCPF();
  r.chNFe = leitura::Texto(L, "chNFe");
  r.dhEvento = leitura::DataHora(L, "dhEvento");
  r.tpEvento = TipoDoEvento(L);
  r.nSeqEvento = leitura::Inteiro(L, "nSeqEvento");
  r.xEvento = leitura::Texto(L, "xEvento");
  r.dhRecbto = leitura::DataHora(L, "dhRecbto");
  r.nProt = leitura::Texto(L, "nProt");
}

// A complete processed invoice, summarised.
void LerNfeProc(TLeitor& L, fisRetDistDFeInt::TresNFe& r) {
  // Taken from the Id of infNFe while L.Grupo still holds the whole invoice; the extractions below
  // replace that group. An empty result leaves r.chNFe untouched.
  std::string chave = dfe::ChaveDoId(L.Grupo, "infNFe", "NFe");
  if (!chave.empty()) r.chNFe = std::move(chave);
  if (!L.ExtrairGrupo(2, "emit").empty()) {
    r.CNPJCPF = L.LerCampoCNPJCPF();
    r.xNome = leitura::Texto(L, "xNome");
    r.IE = leitura::Texto(L, "IE");
  }
  if (!L.ExtrairGrupo(2, "ide").empty()) {
    r.dhEmi = leitura::DataHora(L, "dhEmi");
    // An invoice with no dhEmi gives 0, and then the date-only dEmi is used, so the issue moment
    // has no time of day.
    if (r.dhEmi == 0) r.dhEmi = leitura::Data(L, "dEmi");
    r.tpNF = leitura::Codigo(L, "tpNF", StrToTipoNFe);
  }
  if (!L.ExtrairGrupo(2, "total").empty()) r.vNF = leitura::Moeda(L, "vNF");
  if (!L.ExtrairGrupo(2, "infProt").empty()) {
    r.digVal = leitura::Texto(L, "digVal");
    r.dhRecbto = leitura::DataHora(L, "dhRecbto");
    r.nProt = leitura::Texto(L, "nProt");
    // The numbering crosses over: 101 gives sitCodigo3 and 110 gives sitCodigo2. Another status,
    // or an invoice without infProt, keeps the value r already had, which is sitCodigo1 in a new
    // item.
    switch (leitura::Inteiro(L, "cStat")) {
      case 100: r.cSitNFe = sitCodigo1; break;
      case 101: r.cSitNFe = sitCodigo3; break;
      case 110: r.cSitNFe = sitCodigo2; break;
      default: break;
    }
  }
}

void LerProcEvento(TLeitor& L, TprocEvento& p) {
  p.Id = L.LerAtributo("Id=").AsString();
  dfe::LerInfEventoDoProc(L, p, p.chNFe, "chNFe");
  dfe::LerDetEventoDoProc(L, p.detEvento);
  if (!L.ExtrairGrupo(2, "retEvento").empty()) {
    mensagem::LerRegistroEvento(L, p.RetInfEvento);
  }
}

// Reads one unpacked document by its kind.
void LerDocumento(std::string doc, TdocZipCollectionItem& item) {
  using I = TdocZipCollectionItem;
  // resNFe and nfeProc both fill item.resNFe, so a caller finds the invoice summary in one place
  // whether the short or the complete form arrived.
  dfe::LerDocumentoPorTipo(
      std::move(doc), item, std::pair{"resNFe", [](TLeitor& L, I& i) { LerResNFe(L, i.resNFe); }},
      std::pair{"resEvento", [](TLeitor& L, I& i) { LerResEvento(L, i.resEvento); }},
      std::pair{"nfeProc", [](TLeitor& L, I& i) { LerNfeProc(L, i.resNFe); }},
      std::pair{"procEventoNFe", [](TLeitor& L, I& i) { LerProcEvento(L, i.procEvento); }});
}

TSchemaNFe SchemaDoDocumento(std::string_view Atributo) {
  // The converter answers with a number, negative when the name is unknown. Testing it before the
  // cast keeps a value outside the enumeration from reaching the item.
  const int schema = StrToSchemaNFe(Atributo);
  return schema < 0 ? schErro : static_cast<TSchemaNFe>(schema);
}

}  // namespace

bool TDistDFeInt::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.CaminhoTag.clear();
  g.GerarGrupo("nfeDadosMsg");
  g.GerarGrupo(mensagem::Raiz("distDFeInt", Versao));
  g.GerarCampo(fcTexto, "A03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcInteiro, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Sigla da UF");
  g.GerarCampoCNPJCPF("A05", "A06", CNPJCPF, true, true);
  if (!NSU.empty()) {
    GerarConsultaNSU();
  } else if (!chNFe.empty()) {
    g.GerarGrupo("consChNFe");
    g.GerarCampo(fcTexto, "A12", "chNFe", 44, 44, 1, chNFe, "Chave do DFe");
    // An invalid key is still written to the message; the alert is what makes GerarXML return
    // false.
    if (!ValidarChaveAcesso(chNFe)) g.GerarAlerta("A12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
    g.GerarGrupo("/consChNFe");
  } else {
    GerarDistribuicaoNSU();
  }
  g.GerarGrupo("/distDFeInt");
  g.GerarGrupo("/nfeDadosMsg");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetDistDFeInt::LerXml() { return LerRetorno(SchemaDoDocumento, LerDocumento); }

}  // namespace nfe
