/*
 * Writes the model as the XML of an NF-e or NFC-e, with the authority's protocol around it when
 * there is one. GerarXML drives the run: it sets the version, derives the access key, opens the
 * outer groups, has GerarInfNFe write the body, and adds supplement, signature and protocol in
 * that order. Output and alerts gather in the shared generator. The run also changes the model,
 * whose ID, cDV and cNF are rewritten from the key. The helpers for protocol, addresses and dates
 * rely on the state set at the start.
 */
#include "nfe/model/nfe_w.h"

#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "foundation/proc_dfe.h"
#include "foundation/time_zone.h"
#include "nfe/model/layout_txt_nfe.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

namespace {

using foundation::kConteudoInvalido;

constexpr int kBrasil = 1058;
constexpr int kMunicipioExterior = 9999999;

// The layout text split into entries: each of CR, LF and CR LF ends one.
void CarregarLayout(rtl::TStringList& lista, std::string_view texto) {
  // CR LF yields one entry because the LF is skipped together with its CR. An empty line in the
  // middle gives an empty entry, while a final line break adds none: a, LF, LF, b, LF gives a, an
  // empty entry and b.
  std::string linha;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '\r' || c == '\n') {
      lista.Add(std::move(linha));
      // A string that has been moved from has an unspecified value, so it is cleared before reuse.
      linha.clear();
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      linha.push_back(c);
    }
  }
  if (!linha.empty()) lista.Add(std::move(linha));
}

}  // namespace

TNFeW::TNFeW(TNFe& NFe)
    : nfe_(&NFe),
      gerador_(std::make_unique<foundation::TGerador>()),
      opcoes_(std::make_unique<TGeradorOpcoes>()) {
  gerador_->IgnorarNoCaminho = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
}

// Defined here, where the types owned through unique_ptr are complete.
TNFeW::~TNFeW() = default;

bool TNFeW::GerarXML() {
  TNFe& nfe = NFe();
  foundation::TGerador& g = Gerador();
  // Alerts of an earlier run would otherwise make this one return false.
  g.ListaDeAlertas.Clear();

  Versao = nfe.infNFe.Versao();
  const std::string versaoStr = nfe.infNFe.VersaoStr();
  // Takes the bare number out of the attribute text: in versao="4.00" the first eight characters
  // end with the quote, and the four from position 9 are 4.00.
  VersaoLayout = rtl::Copy(versaoStr, 9, 4);

  nfe.infNFe.ID = IdDaChave();
  // More than three characters means that something follows the NFe prefix. The check digit and
  // the numeric code are then copied back from the key, before GerarInfNFe runs, so that
  // identification and key agree.
  if (nfe.infNFe.ID.size() > 3) {
    nfe.Ide.cDV = foundation::ExtrairDigitoChave(nfe.infNFe.ID);
    nfe.Ide.cNF = foundation::ExtrairCodigoChave(nfe.infNFe.ID);
  }

  g.LayoutArquivoTXT.Clear();
  if (Opcoes().GerarTXTSimultaneamente) CarregarLayout(g.LayoutArquivoTXT, LayoutTXTNFe(VersaoLayout));

  g.ArquivoFormatoXML.clear();
  g.ArquivoFormatoTXT.clear();
  // One allocation for the usual document.
  g.ArquivoFormatoXML.reserve(6144 + 2048 * static_cast<size_t>(nfe.Det.Count()));

  std::string xmlns = " xmlns=\"";
  xmlns += NAME_SPACE;
  xmlns += '"';

  // A protocol number marks the document as processed. nfeProc then becomes the root; without one,
  // NFe is.
  const bool processada = !nfe.procNFe.nProt.empty();
  if (processada) g.GerarGrupo("nfeProc " + versaoStr + xmlns);
  g.GerarGrupo("NFe" + xmlns);

  std::string tagInfNFe = "infNFe ";
  tagInfNFe += versaoStr;
  tagInfNFe += " Id=\"";
  tagInfNFe += nfe.infNFe.ID;
  tagInfNFe += '"';
  g.GerarGrupo(tagInfNFe);
  GerarInfNFe();
  g.GerarGrupo("/infNFe");

  if (!nfe.infNFeSupl.qrCode.empty()) GerarInfNFeSupl();
  GerarAssinatura();
  g.GerarGrupo("/NFe");

  if (processada) {
    rtl::DateTimeParts recebimento;
    // An unreadable receipt time raises an alert but does not stop the output; the protocol is
    // still appended.
    if (!rtl::TryDecodeDateTime(nfe.procNFe.dhRecbto, recebimento)) {
      g.GerarAlerta("PR08", "dhRecbto", "Data e hora de processamento",
                    rtl::Concat(kConteudoInvalido, " [", rtl::FloatToStr(nfe.procNFe.dhRecbto)) + "]");
    }
    g.AdicionarTexto(TextoProtNFe());
    g.GerarGrupo("/nfeProc");
  }

  g.FinalizarTXT(nfe.infNFe.ID);
  // False means that alerts were recorded, not that the XML is missing: the text is built either
  // way.
  return g.ListaDeAlertas.Count() == 0;
}

// The calls follow the order of the groups in the layout, where the sequence is fixed; moving one
// changes the document's structure.
void TNFeW::GerarInfNFe() {
  const TNFe& nfe = NFe();
  GerarIde();
  GerarEmit();
  GerarAvulsa();
  // The recipient is left out just for model 65, and then only if it has no document number, no
  // foreign identification and a state other than EX. Model 55 writes the group even when it is
  // empty.
  const bool semDest = nfe.Dest.CNPJCPF.empty() && nfe.Dest.idEstrangeiro.empty() &&
                       nfe.Dest.EnderDest.UF != "EX" && nfe.Ide.modelo == 65;
  if (!semDest) GerarDest();
  GerarRetirada();
  GerarEntrega();
  GerarAutXML();
  GerarDet();
  GerarTotal();
  GerarTransp();
  GerarCobr();
  // In 3.10 a model 65 document gets payments and a model 55 one does not; from 4.00 on both do,
  // and in 2.00 neither.
  if ((DesdeVersao(3.00) && nfe.Ide.modelo != 55) || DesdeVersao(4.00)) GerarPag();
  GerarInfAdic();
  GerarExporta();
  GerarCompra();
  GerarCana();
}

void TNFeW::GerarInfNFeSupl() {
  const TNFe& nfe = NFe();
  foundation::TGerador& g = Gerador();
  static constexpr const char* kDescQrCode = "Texto com o QR-Code impresso no DANFE NFC-e.";
  g.GerarGrupo("infNFeSupl");
  const std::string& qr = nfe.infNFeSupl.qrCode;
  if (qr.find("]]>") != std::string::npos) {
    // The text would end the CDATA block early and let the rest in as markup.
    g.GerarAlerta("ZX02", "qrCode", kDescQrCode, "Conteúdo inválido");
    g.GerarCampo(foundation::fcTexto, "ZX02", "qrCode", 0, 600, 1, "", kDescQrCode, false);
  } else {
    std::string cdata;
    // The 12 extra characters are the nine that open the CDATA block and the three that close it.
    cdata.reserve(qr.size() + 12);
    cdata += "<![CDATA[";
    cdata += qr;
    cdata += "]]>";
    g.GerarCampo(foundation::fcTexto, "ZX02", "qrCode", 100, 600, 1, cdata, kDescQrCode, false);
  }
  if (DesdeVersao(4.00)) {
    g.GerarCampo(foundation::fcTexto, "ZX03", "urlChave", 21, 85, 1, nfe.infNFeSupl.urlChave,
                 "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
  }
  g.GerarGrupo("/infNFeSupl");
}

// Needs infNFe.ID, which GerarXML sets earlier, and runs after infNFe is closed and before NFe is.
void TNFeW::GerarAssinatura() {
  TNFe& nfe = NFe();
  nfe.signature.GerarNoDocumento(Gerador(), Opcoes().GerarTagAssinatura(), nfe.infNFe.ID);
}

std::string TNFeW::TextoProtNFe() const {
  const TNFe& nfe = NFe();
  const TProcNFe& p = nfe.procNFe;
  // The protocol belongs to this document's environment, whatever the
  // envelope's own field was left at.
  const foundation::TDadosProtocolo dados{nfe.Ide.tpAmb, p.verAplic, p.chNFe,  p.dhRecbto,
                                          p.nProt,       p.digVal,   p.cStat, p.xMotivo};
  // VersaoLayout is set by GerarXML, so this text can be built only during or after such a run.
  return foundation::TextoProtocoloDFe(foundation::kLayoutProcNFe, VersaoLayout,
                                       false, dados, foundation::CodigoUFParaUF(nfe.Ide.cUF),
                                       DesdeVersao(3.10));
}

// A country code other than 1058, 0 included, makes the address foreign, and the given city and
// state are dropped.
void TNFeW::NormalizarMunicipio(std::string& UF, std::string& xMun, int& cMun, int cPais,
                                std::string_view UFEntrada, std::string_view xMunEntrada,
                                int cMunEntrada) const {
  if (cPais == kBrasil) {
    cMun = cMunEntrada;
    xMun.assign(xMunEntrada);
    UF.assign(UFEntrada);
  } else {
    cMun = kMunicipioExterior;
    xMun = "EXTERIOR";
    UF = "EX";
  }
  if (!Opcoes().NormatizarMunicipios) return;
  // Fills in whichever of code and name is missing, from the other. When both are given they are
  // not compared. Foreign addresses pass through unchanged, having a non-zero code and a name.
  if (cMun == 0 && xMun != "EXTERIOR") {
    cMun = foundation::CodigoMunicipioPorNome(xMun, UF, Opcoes().PathArquivoMunicipios);
  } else if (xMun.empty() && cMun != kMunicipioExterior) {
    xMun = foundation::NomeMunicipioPorCodigo(UF, cMun, Opcoes().PathArquivoMunicipios);
  }
}

// The document's own cUF goes with each date, whichever group the date belongs to.
std::string TNFeW::DataHoraDoCampo(rtl::TDateTime DataHora, bool ComOffset, std::string_view ID,
                                   std::string_view TAG, std::string_view Descricao) {
  return foundation::DataHoraDoCampo(Gerador(), DataHora, ComOffset, NFe().Ide.cUF, ID, TAG, Descricao);
}

std::string TNFeW::IdDaChave() {
  const TNFe& nfe = NFe();
  const TIde& ide = nfe.Ide;
  // An avulsa document is keyed by the issuing office.
  const std::string& cnpj = nfe.Avulsa.CNPJ.empty() ? nfe.Emit.CNPJCPF : nfe.Avulsa.CNPJ;
  // Each row pairs a value with its tag and its lowest and highest accepted number: nNF starts at
  // 1, so 0 is out of range, while a serie of 0 is within it.
  return foundation::IdDaChave(
      Gerador(), "NFe", {ide.cUF, ide.dEmi, cnpj, ide.serie, ide.nNF, ide.tpEmis, ide.cNF, ide.modelo},
      {{"B03", "cNF", "Código Numérico que compõe a Chave de Acesso", ide.cNF, -2, 99999999},
       {"B06", "mod", "Modelo", ide.modelo, 0, 99},
       {"B07", "serie", "Série do Documento Fiscal", ide.serie, 0, 999},
       {"B08", "nNF", "Número do Documento Fiscal", ide.nNF, 1, 999999999}},
      "C02");
}

}  // namespace nfe
