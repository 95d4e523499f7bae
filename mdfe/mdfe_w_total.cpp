// Insurance, totals, seals, authorised parties, additional remarks and the
// technical responsible; the QR code supplement.
#include "mdfe/mdfe_w.h"

#include "rtl/text.h"

namespace mdfe {

using foundation::fcDecimal2;
using foundation::fcDecimal4;
using foundation::fcInteiro;
using foundation::fcTexto;

// Writes one seg group per insurance record, in list order, so a manifest without insurance gets
// none. Groups are opened and closed by hand: each GerarGrupo needs its matching call with the
// slash, or the nesting breaks.
void TMDFeW::GerarSeg() {
  foundation::TGerador& g = Gerador();
  const TSegCollection& lista = MDFe().seg;
  for (const auto& s : lista) {
    g.GerarGrupo("seg", "#118");
    g.GerarGrupo("infResp", "#119");
    g.GerarCampo(fcTexto, "#120", "respSeg", 1, 1, 1, RspSegMDFeToStr(s.respSeg),
                 "Responsável pelo Seguro");
    g.GerarCampoCNPJCPF("#121", "#122", s.CNPJCPF, false, true);
    g.GerarGrupo("/infResp");
    // The insurer's name decides the whole infSeg group: a record with a CNPJ but no xSeg writes
    // neither.
    if (!s.xSeg.empty()) {
      g.GerarGrupo("infSeg", "#123");
      g.GerarCampo(fcTexto, "#124", "xSeg", 1, 30, 1, s.xSeg, "Nome da Seguradora");
      g.GerarCampoCNPJ("#125", s.CNPJ, 1058, false);
      g.GerarGrupo("/infSeg");
    }
    g.GerarCampo(fcTexto, "#126", "nApol", 1, 20, 0, s.nApol, "Número da Apólice");
    for (const auto& a : s.aver)
      g.GerarCampo(fcTexto, "#127", "nAver", 1, 40, 0, a.nAver, "Número da Averbação");
    // Counted per insurance record: two records with 600 endorsements each are checked as 600 and
    // 600 against 990, not as 1200.
    AlertaOcorrencias("#369", "nAver", s.aver.Count(), 990);
    g.GerarGrupo("/seg");
  }
  AlertaOcorrencias("#118", "seg", lista.Count(), 990, "Informações de seguro da carga");
}

// Has no early return, so the tot group is written even when the counts are zero. The counts go in
// as optional fields, while value, unit and gross weight are required.
void TMDFeW::GerarTot() {
  foundation::TGerador& g = Gerador();
  const Ttot& t = MDFe().tot;
  g.GerarGrupo("tot", "#068");
  g.GerarCampo(fcInteiro, "#069", "qCTe", 1, 4, 0, t.qCTe,
               "Quantidade total de CTe relacionados no Manifesto");
  g.GerarCampo(fcInteiro, "#070", "qCT", 1, 4, 0, t.qCT,
               "Quantidade total de CT relacionados no Manifesto");
  g.GerarCampo(fcInteiro, "#071", "qNFe", 1, 4, 0, t.qNFe,
               "Quantidade total de NFe relacionados no Manifesto");
  g.GerarCampo(fcInteiro, "#072", "qNF", 1, 4, 0, t.qNF,
               "Quantidade total de NF relacionados no Manifesto");
  g.GerarCampo(fcInteiro, "#072", "qMDFe", 1, 4, 0, t.qMDFe,
               "Quantidade total de NF relacionados no Manifesto");
  g.GerarCampo(fcDecimal2, "#073", "vCarga", 1, 15, 1, t.vCarga, "Valor do documento");
  g.GerarCampo(fcTexto, "#074", "cUnid", 2, 2, 1, foundation::UnidMedToStr(t.cUnid),
               "Código da unidade de medida");
  g.GerarCampo(fcDecimal4, "#075", "qCarga", 1, 15, 1, t.qCarga,
               "Peso Bruto Total da Carga / Mercadoria Transportada");
  g.GerarGrupo("/tot");
}

// Covers the manifest's own seals; the road vehicle's are a separate list, lacRodo, and are not
// written here.
void TMDFeW::GerarLacres() {
  foundation::TGerador& g = Gerador();
  const TlacresCollection& lista = MDFe().lacres;
  for (const auto& l : lista) {
    g.GerarGrupo("lacres", "#076");
    g.GerarCampo(fcTexto, "#077", "nLacre", 1, 60, 1, l.nLacre, "Número dos Lacres");
    g.GerarGrupo("/lacres");
  }
  AlertaOcorrencias("#076", "lacres", lista.Count(), 990, "Grupo de lacres");
}

// One CNPJCPF string serves both field ids, #141 and #142, since it may hold either document.
void TMDFeW::GerarAutXML() {
  foundation::TGerador& g = Gerador();
  const TautXMLCollection& lista = MDFe().autXML;
  for (const auto& a : lista) {
    g.GerarGrupo("autXML", "#140");
    g.GerarCampoCNPJCPF("#141", "#142", a.CNPJCPF, true, true);
    g.GerarGrupo("/autXML");
  }
  AlertaOcorrencias("#140", "autXML", lista.Count(), 10);
}

void TMDFeW::GerarInfAdic() {
  foundation::TGerador& g = Gerador();
  const TinfAdic& a = MDFe().infAdic;
  // One filled text is enough to open the group; returning when both are empty avoids an empty
  // infAdic.
  if (a.infAdFisco.empty() && a.infCpl.empty()) return;
  g.GerarGrupo("infAdic", "#078");
  g.GerarCampo(fcTexto, "#079", "infAdFisco", 1, 2000, 0, a.infAdFisco,
               "Informações adicionais de interesse do Fisco");
  g.GerarCampo(fcTexto, "#080", "infCpl", 1, 2000, 0, a.infCpl,
               "Informações complementares de interesse do contribuinte");
  g.GerarGrupo("/infAdic");
}

void TMDFeW::GerarInfRespTec() {
  foundation::TGerador& g = Gerador();
  const TinfRespTec& r = MDFe().infRespTec;
  // The CNPJ switches the group: a contact, email or phone filled without it is left out, with no
  // alert raised here.
  if (r.CNPJ.empty()) return;
  g.GerarGrupo("infRespTec", "#081");
  g.GerarCampoCNPJ("#82", r.CNPJ, 1058, true);
  g.GerarCampo(fcTexto, "#083", "xContato", 2, 60, 1, r.xContato, "Nome do Contato");
  g.GerarCampo(fcTexto, "#084", "email", 6, 60, 1, r.email, "Endereço de Email");
  g.GerarCampo(fcTexto, "#085", "fone", 7, 12, 1, r.fone, "Telefone");
  g.GerarGrupo("/infRespTec");
}

// The QR code text of the manifest's own key and environment. In contingency it carries the
// issuer's signature of the key: a text of this key that has one (read back) keeps it.
void TMDFeW::GerarInfMDFeSupl() {
  foundation::TGerador& g = Gerador();
  TMDFe& m = MDFe();
  const std::string chave = rtl::KeepDigits(m.infMDFe.Id);
  // KeepDigits drops the letters, so MDFe followed by 44 digits passes. With 43 digits no
  // supplement is written and the stored text stays unchanged.
  if (chave.size() != 44) return;  // the key's own alerts stand
  static constexpr const char* kDescricao = "Texto com o QR-Code para consulta do MDF-e";
  // A reference into the manifest: the text built below is stored there as well as written, so a
  // later call finds it.
  std::string& qr = m.infMDFeSupl.qrCodMDFe;
  const std::string base = TextoQRCodeMDFe(chave, m.Ide.tpAmb);
  // Normal emission replaces whatever text was read. In the other modes a text is kept only if it
  // begins with this key and environment followed by &sign=; one for another key is rebuilt.
  if (m.Ide.tpEmis == foundation::teNormal) {
    qr = base;
  } else if (!qr.starts_with(base + "&sign=")) {
    std::string assinatura;
    // The signing callback is optional. Without it an alert is raised, and the text is still built
    // and written, with an empty signature.
    if (Opcoes().AssinarQRCode)
      assinatura = Opcoes().AssinarQRCode(chave);
    else
      g.GerarAlerta("ZX02", "qrCodMDFe", kDescricao, "Assinatura do QR Code em contingência não informada");
    qr = TextoQRCodeMDFe(chave, m.Ide.tpAmb, assinatura);
  }
  g.GerarGrupo("infMDFeSupl", "ZX01");
  g.GerarCampo(fcTexto, "ZX02", "qrCodMDFe", 50, 1000, 1, qr, kDescricao);
  g.GerarGrupo("/infMDFeSupl");
}

}  // namespace mdfe
