#include "mdfe/dist_dfe_int_mdfe.h"

#include "dfe/doc_zip.h"
#include "foundation/time_zone.h"
#include "mdfe/mensagem_mdfe.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

namespace {

std::string NSUComQuinzeDigitos(std::string_view v) {
  return IntToStrZeros(rtl::StrToInt64Def(rtl::Trim(v), 0), 15);
}

TfisTpEvento TipoDoEvento(TLeitor& L) { return Codigo(L, "tpEvento", StrToTpEvento); }

void LerMdfeProc(TLeitor& L, TresMDFe& r) {
  const std::string& proc = L.Grupo;
  const std::string_view marca = "Id=\"MDFe";
  const size_t inf = proc.find("<infMDFe");
  const size_t id = inf == std::string::npos ? std::string::npos : proc.find(marca, inf);
  if (id != std::string::npos) r.chMDFe = proc.substr(id + marca.size(), 44);
  if (!L.ExtrairGrupo(2, "emit").empty()) {
    r.CNPJCPF = Texto(L, "CNPJ");
    if (r.CNPJCPF.empty()) r.CNPJCPF = Texto(L, "CPF");
    r.xNome = Texto(L, "xNome");
    r.IE = Texto(L, "IE");
  }
  if (!L.ExtrairGrupo(2, "ide").empty()) r.dhEmi = DataHora(L, "dhEmi");
  if (!L.ExtrairGrupo(2, "infProt").empty()) {
    r.digVal = Texto(L, "digVal");
    r.dhRecbto = DataHora(L, "dhRecbto");
    r.nProt = Texto(L, "nProt");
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
  p.cOrgao = Inteiro(L, "cOrgao");
  p.tpAmb = Ambiente(L);
  p.CNPJ = Texto(L, "CNPJ");
  p.chMDFe = Texto(L, "chMDFe");
  p.dhEvento = DataHora(L, "dhEvento");
  p.tpEvento = TipoDoEvento(L);
  p.nSeqEvento = Inteiro(L, "nSeqEvento");
  p.verEvento = Texto(L, "verEvento");
  if (!L.ExtrairGrupo(2, "detEvento").empty()) {
    auto& d = p.detEvento;
    d.versao = Versao(L, "detEvento");
    d.nProt = Texto(L, "nProt");
    d.xJust = Texto(L, "xJust");
    d.descEvento = Texto(L, "descEvento");
    if (!L.ExtrairGrupo(3, "CTe").empty()) {
      d.CTe.chCTe = Texto(L, "chCTe");
      d.CTe.modal = Codigo(L, "modal", StrToModal);
      d.CTe.dhEmi = DataHora(L, "dhEmi");
      d.CTe.nProt = Texto(L, "nProt");
      d.CTe.dhRecbto = DataHora(L, "dhRecbto");
    }
    if (!L.ExtrairGrupo(3, "emit").empty()) {
      d.emit.CNPJ = Texto(L, "CNPJ");
      d.emit.IE = Texto(L, "IE");
      d.emit.xNome = Texto(L, "xNome");
    }
  }
  if (!L.ExtrairGrupo(2, "retEventoMDFe").empty() || !L.ExtrairGrupo(2, "retEvento").empty()) {
    auto& r = p.RetInfEvento;
    LerRegistroEvento(L, r);
    r.CNPJDest = Texto(L, "CNPJDest");
  }
}

// Reads one unpacked document by its kind.
void LerDocumento(std::string doc, TdocZipCollectionItem& item) {
  TLeitor L;
  L.Arquivo = doc;
  if (!L.ExtrairGrupo(1, "mdfeProc").empty()) {
    item.XML = dfe::ComDeclaracaoXML(L.Grupo);
    LerMdfeProc(L, item.resMDFe);
  }
  if (!L.ExtrairGrupo(1, "procEventoMDFe").empty()) {
    item.XML = dfe::ComDeclaracaoXML(L.Grupo);
    LerProcEvento(L, item.procEvento);
  }
  item.InfZip = std::move(doc);
}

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
  if (!NSU.empty()) {
    g.GerarGrupo("consNSU");
    g.GerarCampo(fcTexto, "A10", "NSU", 1, 15, 1, NSUComQuinzeDigitos(NSU), "NSU específico");
    g.GerarGrupo("/consNSU");
  } else {
    g.GerarGrupo("distNSU");
    g.GerarCampo(fcTexto, "A08", "ultNSU", 1, 15, 1, NSUComQuinzeDigitos(ultNSU),
                 "Último NSU recebido pela Empresa");
    g.GerarGrupo("/distNSU");
  }
  g.GerarGrupo("/distDFeInt");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetDistDFeInt::LerXML() {
  auto& L = leitor_;
  XML = L.Arquivo;
  try {
    if (L.ExtrairGrupo(1, "retDistDFeInt").empty()) return false;
    LerCabecalho(L, "retDistDFeInt", *this);
    dhResp = DataHora(L, "dhResp");
    ultNSU = Texto(L, "ultNSU");
    maxNSU = Texto(L, "maxNSU");
  } catch (const std::exception& e) {
    throw rtl::Exception(e.what());
  }
  docZip.Clear();
  dfe::LerDocZips(L, docZip, SchemaDoDocumento, LerDocumento);
  return true;
}

}  // namespace mdfe
