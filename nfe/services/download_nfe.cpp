/*
 * Writes the download request for a list of keys and reads the answer, rebuilding each returned
 * invoice as one XML text. LerXml reads the header, then walks the retNFe groups, and LerNFe
 * handles the content of each. That content comes in three shapes: a zipped processed invoice, an
 * invoice and its protocol zipped apart, or plain XML. A single size limit is shared by the whole
 * answer, and a failure inside one invoice is stored in that item without stopping the loop.
 */
#include "nfe/services/download_nfe.h"

#include "dfe/doc_zip.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

// The text between the first `inicio` and the next `fim`; empty when either is missing.
std::string Entre(std::string_view texto, std::string_view inicio, std::string_view fim) {
  // The search for fim starts after inicio, so neither mark is part of the result. In "<a>12</a>"
  // with "<a>" and "</a", a is 0 and b is 5, and the 5 - 0 - 3 = 2 characters from position 3 give
  // "12".
  const size_t a = texto.find(inicio);
  if (a == std::string_view::npos) return {};
  const size_t b = texto.find(fim, a + inicio.size());
  if (b == std::string_view::npos) return {};
  return std::string(texto.substr(a + inicio.size(), b - a - inicio.size()));
}

std::string SemDeclaracaoUTF8(std::string texto) {
  return rtl::StringReplace(texto, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "");
}

// The issue moment of an invoice text: positions of yyyy-mm-ddThh:nn:ss.
rtl::TDateTime DataEmissao(std::string_view texto) {
  // Copy counts from 1: in 2014-05-10T08:30:00 the month is the 2 characters at 6 and the hour the
  // 2 at 12. Whatever follows position 19, such as a zone offset, is ignored.
  const std::string d = Entre(texto, "<dhEmi>", "</dhEmi");
  const auto parte = [&](int i, int n) { return rtl::StrToInt(rtl::Copy(d, i, n)); };
  return rtl::EncodeDateTime(parte(1, 4), parte(6, 2), parte(9, 2), parte(12, 2), parte(15, 2),
                             parte(18, 2));
}

// The shapes are tried in order and the first match wins. L.Grupo changes with each ExtrairGrupo,
// so the procNFeZip test must come first, while the group is still the whole retNFe.
void LerNFe(TLeitor& L, TRetNFeCollectionItem& item, dfe::TLimiteResposta& limite) {
  const std::string& grupo = L.Grupo;
  if (grupo.find("<procNFeZip>") != std::string::npos) {
    item.NFeZip = limite.Descompactar(Entre(grupo, "<procNFeZip>", "</procNFeZip"));
    item.dhEmi = DataEmissao(item.NFeZip);
    item.procNFe = SemDeclaracaoUTF8(item.NFeZip);
    return;
  }
  if (!L.ExtrairGrupo(3, "procNFeGrupoZip").empty()) {
    const std::string& g = L.Grupo;
    item.NFeZip = limite.Descompactar(Entre(g, "<NFeZip>", "</NFeZip"));
    item.ProtNFeZip = limite.Descompactar(Entre(g, "<protNFeZip>", "</protNFeZip"));
    item.dhEmi = DataEmissao(item.NFeZip);
    // The version as the invoice's own attribute states it; the pieces
    // spliced without their declarations, which cannot stand inside nfeProc.
    const size_t v = item.NFeZip.find("versao=");
    std::string versao;
    // "versao=" has 7 characters, so v + 7 is the opening quote and v + 8 the first character of
    // the value. The closing quote must be of the same kind as the opening one; otherwise versao
    // stays empty.
    if (v != std::string::npos && v + 7 < item.NFeZip.size()) {
      const char aspa = item.NFeZip[v + 7];
      const size_t fim = item.NFeZip.find(aspa, v + 8);
      if ((aspa == '"' || aspa == '\'') && fim != std::string::npos)
        versao = item.NFeZip.substr(v + 8, fim - v - 8);
    }
    // Entre returns what follows the name "<protNFe", including its attributes and the closing
    // bracket. Putting the bare name back in front therefore keeps the protocol's own attributes.
    item.procNFe = "<nfeProc versao=\"" + mensagem::Atributo(versao) + "\" xmlns=\"" + NAME_SPACE +
                   "\">" + SemDeclaracaoUTF8(item.NFeZip) + "<protNFe" +
                   Entre(item.ProtNFeZip, "<protNFe", "</protNFe>") + "</protNFe></nfeProc>";
    return;
  }
  if (!L.ExtrairGrupo(3, "procNFe").empty()) {
    item.dhEmi = DataEmissao(L.Grupo);
    item.procNFe = SemDeclaracaoUTF8(L.Grupo);
  }
}

}  // namespace

bool TDownloadNFe::GerarXML() {
  auto& g = gerador_;
  const std::string cnpj = rtl::KeepDigits(CNPJ);
  g.GerarGrupo(mensagem::Raiz("downloadNFe", Versao));
  g.GerarCampo(fcTexto, "JP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "JP04", "xServ", 12, 12, 1, "DOWNLOAD NFE", "Descrição do serviço");
  g.GerarCampoCNPJ("JP05", cnpj, mensagem::kBrasil, true);
  for (const auto& c : Chaves) g.GerarCampo(fcTexto, "JP06", "chNFe", 44, 44, 1, c.chNFe);
  // The count limits only raise alerts: with 11 keys all 11 are written and the result is false.
  if (Chaves.Count() > 10)
    g.GerarAlerta("JP06", "chNFe", "Numero do item",
                  "Número de ocorrências maior que o máximo permitido - Máximo 10");
  if (Chaves.Count() == 0)
    g.GerarAlerta("JP06", "chNFe", "Numero do item",
                  "Número de ocorrências menor que o mínimo permitido - Mínimo 1");
  g.GerarGrupo("/downloadNFe");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetDownloadNFe::LerXml() {
  // Stored before parsing, so the raw answer is available even when LerXml returns false.
  XML = leitor_.Arquivo;
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retDownloadNFe").empty()) return false;
    mensagem::LerCabecalho(L, "retDownloadNFe", *this);
    dhResp = leitura::DataHora(L, "dhResp");
    retNFe.Clear();
    // Created once outside the loop so that the unpacked sizes add up over all invoices; one per
    // item would restart the count.
    dfe::TLimiteResposta limite("baixe-o sozinho pela chave");
    for (int i = 1;; ++i) {
      if (L.ExtrairGrupo(2, "retNFe", {}, i).empty()) return true;
      auto& item = retNFe.Add();
      // These three are read before LerNFe, which may move L.Grupo to an inner group. They also
      // survive a failed unpacking.
      item.chNFe = leitura::Texto(L, "chNFe");
      item.cStat = leitura::Inteiro(L, "cStat");
      item.xMotivo = leitura::Texto(L, "xMotivo");
      try {
        LerNFe(L, item, limite);
      } catch (const std::exception& e) {
        // This invoice is lost; the others of the answer are still read.
        item.Erro = e.what();
        // The failure may come halfway, for example when the protocol cannot be unpacked after
        // NFeZip was filled. Clearing everything prevents a partial invoice from being taken for a
        // whole one.
        item.procNFe.clear();
        item.NFeZip.clear();
        item.ProtNFeZip.clear();
        item.dhEmi = 0;
      }
    }
  });
}

}  // namespace nfe
