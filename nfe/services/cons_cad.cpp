/*
 * Builds the registry query and reads its answer. The reader first takes the version from the
 * whole answer, then narrows to infCons for the header fields, and last steps through the infCad
 * groups inside it. That order matters because field reads work on the group extracted last.
 */
#include "nfe/services/cons_cad.h"

#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

// Trimmed; a non-empty value shorter than Tamanho zero-filled on the left.
std::string Documento(TLeitor& L, std::string_view tag, int Tamanho, std::string_view Excluida = {}) {
  std::string v = rtl::Trim(L.LerCampo(fcTexto, tag, Excluida).AsString());
  // An empty value stays empty, so an absent document does not turn into a row of zeros. With
  // Tamanho 14, "123" becomes "00000000000123".
  if (!v.empty() && rtl::Utf8Length(v) < Tamanho) v = rtl::FillLeftToWidth(v, Tamanho, '0');
  return v;
}

}  // namespace

bool TConsCad::GerarXML() {
  auto& g = gerador_;
  // Text and tag path are both reset, so calling this again on the same object starts a new
  // message instead of continuing the last one.
  g.ArquivoFormatoXML.clear();
  g.CaminhoTag.clear();
  g.GerarGrupo(mensagem::Raiz("ConsCad", Versao));
  g.GerarGrupo("infCons");
  g.GerarCampo(fcTexto, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
  g.GerarCampo(fcTexto, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
  // The chain writes a single identification: with IE and CNPJ both filled, only IE goes out. With
  // all three empty, none is written.
  if (!IE.empty())
    g.GerarCampo(fcTexto, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
  else if (!CNPJ.empty())
    g.GerarCampoCNPJCPF("GP07", "GP07", CNPJ, true, true);
  else if (!CPF.empty())
    g.GerarCampoCNPJCPF("GP08", "GP08", CPF, true, true);
  g.GerarGrupo("/infCons");
  g.GerarGrupo("/ConsCad");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsCad::LerXml() {
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    // The version is an attribute outside infCons, so the reader is pointed at the whole answer
    // before any group is extracted.
    L.Grupo = L.Arquivo;
    versao = L.LerAtributo("versao").AsString();
    if (L.ExtrairGrupo(1, "infCons").empty()) return false;
    // The query's own identification stands before the registrations, which
    // carry identifications of their own.
    CNPJ = Documento(L, "CNPJ", 14, "infCad");
    // Naming infCad as excluded keeps a registration's CPF from being taken for the query's own
    // when the header has none. CNPJ, UF and IE are read the same way.
    CPF = Documento(L, "CPF", 11, "infCad");
    verAplic = leitura::Texto(L, "verAplic");
    cStat = leitura::Inteiro(L, "cStat");
    xMotivo = leitura::Texto(L, "xMotivo");
    UF = L.LerCampo(fcTexto, "UF", "infCad").AsString();
    IE = L.LerCampo(fcTexto, "IE", "infCad").AsString();
    dhCons = leitura::DataHora(L, "dhCons");
    cUF = leitura::Inteiro(L, "cUF");

    // Emptied first so that reading a second answer with the same object does not keep earlier
    // registrations.
    InfCad.Clear();
    for (int i = 1;; ++i) {
      // Groups are numbered from 1, and the first number with no match ends the loop.
      if (L.ExtrairGrupo(2, "infCad", {}, i).empty()) break;
      auto& c = InfCad.Add();
      c.CNPJ = Documento(L, "CNPJ", 14);
      c.CPF = Documento(L, "CPF", 11);
      c.IE = leitura::Texto(L, "IE");
      c.UF = leitura::Texto(L, "UF");
      c.cSit = leitura::Inteiro(L, "cSit");
      c.indCredNFe = leitura::Inteiro(L, "indCredNFe");
      c.indCredCTe = leitura::Inteiro(L, "indCredCTe");
      c.xNome = leitura::Texto(L, "xNome");
      c.xFant = leitura::Texto(L, "xFant");
      c.xRegApur = leitura::Texto(L, "xRegApur");
      c.CNAE = leitura::Inteiro(L, "CNAE");
      c.dIniAtiv = leitura::Data(L, "dIniAtiv");
      c.dUltSit = leitura::Data(L, "dUltSit");
      c.dBaixa = leitura::Data(L, "dBaixa");
      c.IEUnica = leitura::Texto(L, "IEUnica");
      c.IEAtual = leitura::Texto(L, "IEAtual");
      c.xLgr = leitura::Texto(L, "xLgr");
      c.nro = leitura::Texto(L, "nro");
      c.xCpl = leitura::Texto(L, "xCpl");
      c.xBairro = leitura::Texto(L, "xBairro");
      c.cMun = leitura::Inteiro(L, "cMun");
      c.xMun = leitura::Texto(L, "xMun");
      c.CEP = leitura::Inteiro(L, "CEP");
    }
    // A blank item stands in for "nothing found", so check cStat or the item's fields and not the
    // count.
    if (InfCad.Count() == 0) InfCad.Add();
    return true;
  });
}

}  // namespace nfe
