/*
 * Writes the distribution request and reads its answer. The shared base walks the answer and
 * unpacks its documents, while the functions here supply what is particular to the MDF-e: LerXML
 * hands it one that maps the schema name and one that fills the item from the unpacked text.
 */
#include "mdfe/dist_dfe_int_mdfe.h"

#include "dfe/doc_zip.h"
#include "mdfe/mensagem_mdfe.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

namespace {

// Each ExtrairGrupo selects the group that the reads after it work on. A group that is absent is
// skipped and its fields keep their values.
void LerMdfeProc(TLeitor& L, TresMDFe& r) {
  std::string chave = dfe::ChaveDoId(L.Grupo, "infMDFe", "MDFe");
  if (!chave.empty()) r.chMDFe = std::move(chave);
  if (!L.ExtrairGrupo(2, "emit").empty()) {
    r.CNPJCPF = Texto(L, "CNPJ");
    // The issuer has one number or the other; CPF is looked up only when CNPJ is empty.
    if (r.CNPJCPF.empty()) r.CNPJCPF = Texto(L, "CPF");
    r.xNome = Texto(L, "xNome");
    r.IE = Texto(L, "IE");
  }
  if (!L.ExtrairGrupo(2, "ide").empty()) r.dhEmi = DataHora(L, "dhEmi");
  if (!L.ExtrairGrupo(2, "infProt").empty()) {
    r.digVal = Texto(L, "digVal");
    r.dhRecbto = DataHora(L, "dhRecbto");
    r.nProt = Texto(L, "nProt");
    // Status 132, for example, gives sitCodigo4, a closed manifest. A code outside these four
    // leaves cSitMDFe as it was.
    switch (Inteiro(L, "cStat")) {
      case 100: r.cSitMDFe = sitCodigo1; break;
      case 110: r.cSitMDFe = sitCodigo2; break;
      case 101: r.cSitMDFe = sitCodigo3; break;
      case 132: r.cSitMDFe = sitCodigo4; break;
      default: break;
    }
  }
}

void LerProcEvento(TLeitor& L, TprocEvento& p) {
  p.Id = L.LerAtributo("Id=", "procEventoMDFe").AsString();
  dfe::LerInfEventoDoProc(L, p, p.chMDFe, "chMDFe");
  dfe::LerDetEventoDoProc(L, p.detEvento);
  // The second name is tried only when the first group is absent.
  if (!L.ExtrairGrupo(2, "retEventoMDFe").empty() || !L.ExtrairGrupo(2, "retEvento").empty()) {
    auto& r = p.RetInfEvento;
    LerRegistroEvento(L, r);
    r.CNPJDest = Texto(L, "CNPJDest");
  }
}

// Reads one unpacked document by its kind.
void LerDocumento(std::string doc, TdocZipCollectionItem& item) {
  using I = TdocZipCollectionItem;
  dfe::LerDocumentoPorTipo(
      std::move(doc), item, std::pair{"mdfeProc", [](TLeitor& L, I& i) { LerMdfeProc(L, i.resMDFe); }},
      std::pair{"procEventoMDFe", [](TLeitor& L, I& i) { LerProcEvento(L, i.procEvento); }});
}

// A negative result means an unknown name and must not be cast to the enum.
TSchemaMDFe SchemaDoDocumento(std::string_view Atributo) {
  const int schema = StrToSchemaMDFe(Atributo);
  return schema < 0 ? schErro : static_cast<TSchemaMDFe>(schema);
}

}  // namespace

bool TDistDFeInt::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.CaminhoTag.clear();
  g.GerarGrupo(Raiz("distDFeInt", Versao));
  g.GerarCampo(fcTexto, "A03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampoCNPJCPF("A05", "A06", CNPJCPF, true, true);
  // A given NSU asks for that one document and wins over the last NSU received.
  if (!NSU.empty()) GerarConsultaNSU();
  else GerarDistribuicaoNSU();
  g.GerarGrupo("/distDFeInt");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetDistDFeInt::LerXML() { return LerRetorno(SchemaDoDocumento, LerDocumento); }

}  // namespace mdfe
