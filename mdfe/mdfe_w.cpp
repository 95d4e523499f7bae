/*
 * Renders a manifest into the generator's XML text, from access key to optional protocol envelope.
 * GerarXML first empties the generator, then fixes the layout version and the Id, since the group
 * writers depend on both, and finally calls those writers in layout order. Problems gather in the
 * generator's alert list, which decides the result. The model is changed along the way: the Id,
 * check digit and numeric code are written back into it.
 */
#include "mdfe/mdfe_w.h"

#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "foundation/proc_dfe.h"
#include "foundation/time_zone.h"
#include <limits>

#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

#ifndef VESTREL_VERSAO_PROCESSO
// A build may define its own text, which must be a string literal because it initialises a const
// char*.
#define VESTREL_VERSAO_PROCESSO "Vestrel"
#endif

namespace mdfe {

const char* const kVersaoProcesso = VESTREL_VERSAO_PROCESSO;
const char* const kURLQRCodeMDFe = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode";

std::string TextoQRCodeMDFe(const std::string& chave, foundation::TfisTipoAmbiente tpAmb,
                            const std::string& assinatura) {
  std::string texto = std::string(kURLQRCodeMDFe) + "?chMDFe=" + chave +
                      "&tpAmb=" + foundation::TipoAmbienteToStr(tpAmb);
  if (!assinatura.empty()) texto += "&sign=" + assinatura;
  return texto;
}

TMDFeW::TMDFeW(TMDFe& MDFe)
    : mdfe_(&MDFe),
      gerador_(std::make_unique<foundation::TGerador>()),
      opcoes_(std::make_unique<TGeradorOpcoes>()) {
  // These entries repeat how the tags opened in GerarXML begin, attributes included, so a change
  // to those openings must be matched here.
  gerador_->IgnorarNoCaminho = "|?xml version|MDFe xmlns|infMDFe versao|";
}

TMDFeW::~TMDFeW() = default;

bool TMDFeW::GerarXML() {
  TMDFe& m = MDFe();
  foundation::TGerador& g = Gerador();
  // Emptied before anything that can raise, so a failed run never leaves the previous manifest's
  // XML behind.
  g.ListaDeAlertas.Clear();
  g.LayoutArquivoTXT.Clear();
  g.ArquivoFormatoXML.clear();
  g.ArquivoFormatoTXT.clear();
  g.CaminhoTag.clear();

  bool ok = false;
  // Must come before the group writers, because V300() chooses groups by it.
  VersaoDF = DblToVersaoMDFe(ok, m.infMDFe.versao);

  m.infMDFe.Id = IdDaChave();
  // "MDFe" alone has 4 characters and means no key was formed; the model then keeps its cDV and
  // cMDF. Otherwise both are taken from the key, so that ide agrees with the Id.
  if (m.infMDFe.Id.size() > 4) {
    m.Ide.cDV = foundation::ExtrairDigitoChave(m.infMDFe.Id);
    m.Ide.cMDF = foundation::ExtrairCodigoChave(m.infMDFe.Id);
  }

  // Only an estimate to spare reallocations: 10 NF-e and 5 CT-e reserve 8192 + 15 * 1024 = 23552
  // bytes.
  g.ArquivoFormatoXML.reserve(8192 + 1024 * static_cast<size_t>(m.tot.qNFe + m.tot.qCTe));
  const std::string xmlns = std::string(" xmlns=\"") + NAME_SPACE_MDFE + "\"";
  const std::string versao = m.infMDFe.VersaoStr();
  // A protocol number alone decides on the envelope; the same flag opens and closes mdfeProc,
  // keeping the tags balanced.
  const bool processado = !m.procMDFe.nProt.empty();
  if (processado) g.GerarGrupo("mdfeProc " + versao + xmlns);
  g.GerarGrupo("MDFe" + xmlns);
  g.GerarGrupo("infMDFe " + versao + " Id=\"" + m.infMDFe.Id + "\"");
  GerarIde();
  GerarEmit();
  GerarInfModal();
  GerarInfDoc();
  if (V300()) GerarSeg();
  GerarTot();
  GerarLacres();
  GerarAutXML();
  GerarInfAdic();
  if (V300()) GerarInfRespTec();
  g.GerarGrupo("/infMDFe");
  // Written after infMDFe closes, so it lies outside the element that the signature refers to by
  // Id.
  if (V300()) GerarInfMDFeSupl();
  GerarAssinatura();
  g.GerarGrupo("/MDFe");
  if (processado) {
    g.AdicionarTexto(TextoProtMDFe());
    g.GerarGrupo("/mdfeProc");
  }
  g.FinalizarTXT(m.infMDFe.Id);
  // False still leaves a complete XML text in the generator; it says only that alerts exist.
  return g.ListaDeAlertas.Count() == 0;
}

void TMDFeW::GerarAssinatura() {
  TMDFe& m = MDFe();
  m.signature.GerarNoDocumento(Gerador(), Opcoes().GerarTagAssinatura(), m.infMDFe.Id);
}

// The protocol of the manifest, from the fields of its envelope; from 3.00
// its dhRecbto carries the offset the schema of the processed manifest takes.
std::string TMDFeW::TextoProtMDFe() const {
  const TMDFe& m = MDFe();
  const TProcMDFe& p = m.procMDFe;
  const foundation::TDadosProtocolo dados{p.tpAmb, p.verAplic, p.chMDFe,  p.dhRecbto,
                                          p.nProt, p.digVal,   p.cStat, p.xMotivo};
  // Copy counts from 1, so position 9 skips the 8 characters of versao=" and the 4 taken from
  // versao="3.00" are 3.00.
  return foundation::TextoProtocoloDFe(foundation::kLayoutProcMDFe,
                                       rtl::Copy(m.infMDFe.VersaoStr(), 9, 4), false, dados,
                                       foundation::CodigoUFParaUF(m.Ide.cUF), V300());
}

std::string TMDFeW::IdDaChave() {
  const TMDFe& m = MDFe();
  const Tide& ide = m.Ide;
  // Raises for a model that is no whole number, before any element has been written.
  const int modelo = rtl::StrToInt(ide.modelo);
  // Both ends of a range are allowed: serie 0 passes, while nMDF 0 is an alert. cMDF has no real
  // lower bound here, so a negative code is not stopped by this range.
  return foundation::IdDaChave(
      Gerador(), "MDFe", {ide.cUF, ide.dhEmi, m.emit.CNPJCPF, ide.serie, ide.nMDF, ide.tpEmis, ide.cMDF, modelo},
      {{"#008", "mod", "Modelo", modelo, 0, 99},
       {"#009", "serie", "Série do Documento Fiscal", ide.serie, 0, 999},
       {"#010", "nMDF", "Número do Manifesto", ide.nMDF, 1, 999999999},
       {"#011", "cMDF", "Código numérico que compõe a Chave de Acesso", ide.cMDF,
        std::numeric_limits<int>::min(), 99999999}},
      "#026");
}

std::string TMDFeW::DataHoraComFuso(rtl::TDateTime DataHora, std::string_view ID,
                                    std::string_view TAG, std::string_view Descricao) {
  return foundation::DataHoraDoCampo(Gerador(), DataHora, true, MDFe().Ide.cUF, ID, TAG, Descricao);
}

void TMDFeW::AlertaOcorrencias(std::string_view ID, std::string_view TAG, int Quantidade,
                               int Maximo, std::string_view Descricao) {
  // The maximum itself is allowed: with Maximo 10, a list of 10 is silent and one of 11 or 50
  // gives a single alert.
  if (Quantidade <= Maximo) return;
  Gerador().GerarAlerta(ID, TAG, Descricao,
                        "Número de ocorrências maior que o máximo permitido - Máximo " +
                            rtl::IntToStr(Maximo));
}

}  // namespace mdfe
