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

std::string NSUComQuinzeDigitos(std::string_view v) {
  return IntToStrZeros(rtl::StrToInt64Def(rtl::Trim(v), 0), 15);
}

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
  const std::string& proc = L.Grupo;
  const std::string_view marca = "Id=\"NFe";
  const size_t infNFe = proc.find("<infNFe");
  const size_t id = infNFe == std::string::npos ? std::string::npos : proc.find(marca, infNFe);
  if (id != std::string::npos) r.chNFe = proc.substr(id + marca.size(), 44);
  if (!L.ExtrairGrupo(2, "emit").empty()) {
    r.CNPJCPF = L.LerCampoCNPJCPF();
    r.xNome = leitura::Texto(L, "xNome");
    r.IE = leitura::Texto(L, "IE");
  }
  if (!L.ExtrairGrupo(2, "ide").empty()) {
    r.dhEmi = leitura::DataHora(L, "dhEmi");
    if (r.dhEmi == 0) r.dhEmi = leitura::Data(L, "dEmi");
    r.tpNF = leitura::Codigo(L, "tpNF", StrToTipoNFe);
  }
  if (!L.ExtrairGrupo(2, "total").empty()) r.vNF = leitura::Moeda(L, "vNF");
  if (!L.ExtrairGrupo(2, "infProt").empty()) {
    r.digVal = leitura::Texto(L, "digVal");
    r.dhRecbto = leitura::DataHora(L, "dhRecbto");
    r.nProt = leitura::Texto(L, "nProt");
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
  p.cOrgao = leitura::Inteiro(L, "cOrgao");
  p.tpAmb = mensagem::Ambiente(L);
  p.CNPJ = leitura::Texto(L, "CNPJ");
  p.chNFe = leitura::Texto(L, "chNFe");
  p.dhEvento = leitura::DataHora(L, "dhEvento");
  p.tpEvento = TipoDoEvento(L);
  p.nSeqEvento = leitura::Inteiro(L, "nSeqEvento");
  p.verEvento = leitura::Texto(L, "verEvento");
  if (!L.ExtrairGrupo(2, "detEvento").empty()) {
    auto& d = p.detEvento;
    d.versao = mensagem::Versao(L, "detEvento");
    d.nProt = leitura::Texto(L, "nProt");
    d.xJust = leitura::Texto(L, "xJust");
    d.xCorrecao = leitura::Texto(L, "xCorrecao");
    d.descEvento = leitura::Texto(L, "descEvento");
    if (!L.ExtrairGrupo(3, "CTe").empty()) {
      d.CTe.chCTe = leitura::Texto(L, "chCTe");
      d.CTe.modal = leitura::Codigo(L, "modal", StrToModal);
      d.CTe.dhEmi = leitura::DataHora(L, "dhEmi");
      d.CTe.nProt = leitura::Texto(L, "nProt");
      d.CTe.dhRecbto = leitura::DataHora(L, "dhRecbto");
    }
    if (!L.ExtrairGrupo(3, "emit").empty()) {
      d.emit.CNPJ = leitura::Texto(L, "CNPJ");
      d.emit.IE = leitura::Texto(L, "IE");
      d.emit.xNome = leitura::Texto(L, "xNome");
    }
  }
  if (!L.ExtrairGrupo(2, "retEvento").empty()) {
    mensagem::LerRegistroEvento(L, p.RetInfEvento);
  }
}

// Reads one unpacked document by its kind.
void LerDocumento(std::string doc, TdocZipCollectionItem& item) {
  TLeitor L;
  L.Arquivo = doc;
  if (!L.ExtrairGrupo(1, "resNFe").empty()) {
    item.XML = dfe::ComDeclaracaoXML(L.Grupo);
    LerResNFe(L, item.resNFe);
  }
  if (!L.ExtrairGrupo(1, "resEvento").empty()) {
    item.XML = dfe::ComDeclaracaoXML(L.Grupo);
    LerResEvento(L, item.resEvento);
  }
  if (!L.ExtrairGrupo(1, "nfeProc").empty()) {
    item.XML = dfe::ComDeclaracaoXML(L.Grupo);
    LerNfeProc(L, item.resNFe);
  }
  if (!L.ExtrairGrupo(1, "procEventoNFe").empty()) {
    item.XML = dfe::ComDeclaracaoXML(L.Grupo);
    LerProcEvento(L, item.procEvento);
  }
  item.InfZip = std::move(doc);
}

TSchemaNFe SchemaDoDocumento(std::string_view Atributo) {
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
    g.GerarGrupo("consNSU");
    g.GerarCampo(fcTexto, "A10", "NSU", 1, 15, 1, NSUComQuinzeDigitos(NSU), "NSU específico");
    g.GerarGrupo("/consNSU");
  } else if (!chNFe.empty()) {
    g.GerarGrupo("consChNFe");
    g.GerarCampo(fcTexto, "A12", "chNFe", 44, 44, 1, chNFe, "Chave do DFe");
    if (!ValidarChaveAcesso(chNFe)) g.GerarAlerta("A12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
    g.GerarGrupo("/consChNFe");
  } else {
    g.GerarGrupo("distNSU");
    g.GerarCampo(fcTexto, "A08", "ultNSU", 1, 15, 1, NSUComQuinzeDigitos(ultNSU),
                 "Último NSU recebido pela Empresa");
    g.GerarGrupo("/distNSU");
  }
  g.GerarGrupo("/distDFeInt");
  g.GerarGrupo("/nfeDadosMsg");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetDistDFeInt::LerXml() {
  auto& L = leitor_;
  XML = L.Arquivo;
  try {
    if (L.ExtrairGrupo(1, "retDistDFeInt").empty()) return false;
    mensagem::LerCabecalho(L, "retDistDFeInt", *this);
    dhResp = leitura::DataHora(L, "dhResp");
    ultNSU = leitura::Texto(L, "ultNSU");
    maxNSU = leitura::Texto(L, "maxNSU");
  } catch (const std::exception& e) {
    throw rtl::Exception(e.what());
  }
  docZip.Clear();
  dfe::LerDocZips(L, docZip, SchemaDoDocumento, LerDocumento);
  return true;
}

}  // namespace nfe
