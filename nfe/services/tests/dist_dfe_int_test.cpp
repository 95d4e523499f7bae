// The distribution request and the unpacking of its documents.
#include "nfe/services/dist_dfe_int.h"

#include <gtest/gtest.h>

#include "doc_zip_test_util.h"
#include "foundation/chave_acesso.h"
#include "mensagens_test_util.h"
#include "rtl/datetime.h"

namespace nfe {
namespace {

using namespace foundation;
using testing::Elemento;
using testing::ErrosDeSchema;
using testing::Schema;

// The sample documents below concatenate this key while they are being initialised. Strings at
// namespace scope in one source file are built from top to bottom, so kChave has to stay above
// them; moved below, it would be read before it was constructed.
const std::string kChave =
    GerarChaveAcesso(35, rtl::EncodeDate(2024, 6, 10), "11222333000181", 1, 10, 1, 12345678);

// Builds one request from the three possible search values, which may be given together so that
// the precedence between them can be tested. The check is EXPECT because ASSERT needs a function
// returning void; the alerts are printed when the writer refuses the request.
std::string Pedido(const std::string& ultNSU, const std::string& NSU, const std::string& chave,
                   int cUFAutor = 0) {
  TDistDFeInt d;
  d.Versao = "1.01";
  d.tpAmb = taHomologacao;
  d.cUFAutor = cUFAutor;
  d.CNPJCPF = "11222333000181";
  d.ultNSU = ultNSU;
  d.NSU = NSU;
  d.chNFe = chave;
  EXPECT_TRUE(d.GerarXML()) << d.Gerador().ListaDeAlertas.Text();
  return d.Gerador().ArquivoFormatoXML;
}

TEST(DistDFeInt, ConsultasValidamNoSchema) {
  const std::string ns = "<nfeDadosMsg><distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                         "<tpAmb>2</tpAmb>";
  // The rows fix both padding and precedence. Positions are filled to 15 digits: 123 becomes
  // 000000000000123, 2147483648 (2^31) must not wrap, and an empty value becomes fifteen zeros. A
  // given NSU wins over the key and ultNSU, and without an NSU the key wins over ultNSU.
  struct Caso {
    std::string xml;
    std::string trecho;
  } casos[] = {
      {Pedido("123", "", ""), ns + "<CNPJ>11222333000181</CNPJ><distNSU><ultNSU>000000000000123</ultNSU></distNSU>"},
      {Pedido("2147483648", "", ""), "<ultNSU>000002147483648</ultNSU>"},
      {Pedido("", "", ""), "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
      {Pedido("5", "77", kChave), "<consNSU><NSU>000000000000077</NSU></consNSU></distDFeInt></nfeDadosMsg>"},
      {Pedido("5", "", kChave, 35), "<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ><consChNFe><chNFe>" +
                                        kChave + "</chNFe></consChNFe>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.trecho);
    EXPECT_NE(c.xml.find(c.trecho), std::string::npos) << c.xml;
    // The schema describes distDFeInt itself, so that element is taken out of the nfeDadosMsg
    // envelope before validation.
    EXPECT_EQ(ErrosDeSchema(Elemento(c.xml, "distDFeInt"), Schema("distDFeInt_v1.01.xsd")), "");
  }
  // A cUFAutor of 0 means not informed and leaves the tag out; a tag holding 0 would be a
  // different request. The next check confirms that the losing search value is dropped altogether.
  EXPECT_EQ(casos[0].xml.find("cUFAutor"), std::string::npos);
  EXPECT_EQ(casos[3].xml.find("consChNFe"), std::string::npos);

  TDistDFeInt ruim;
  ruim.CNPJCPF = "11222333000181";
  // Keeps the first 43 digits and puts 0 in place of the check digit. The case holds only while
  // the generated key does not itself end in 0, so look at this line when changing the arguments
  // of kChave.
  ruim.chNFe = kChave.substr(0, 43) + "0";
  EXPECT_FALSE(ruim.GerarXML());
  EXPECT_NE(ruim.Gerador().ListaDeAlertas.Text().find("Chave de NFe inválida"), std::string::npos);
}

// This summary has no XML declaration, identifies the issuer by CPF and writes its name with a
// numeric character reference and an escaped ampersand. The test uses these to check the added
// declaration, the shared CNPJCPF field and the decoding of text.
const std::string kResNFe =
    "<resNFe versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>" + kChave +
    "</chNFe><CPF>52998224725</CPF><xNome>Jo&#xE3;o &amp; Filhos</xNome><IE>ISENTO</IE><dhEmi>2024-06-10T09:00:00-03:00"
    "</dhEmi><tpNF>1</tpNF><vNF>1500.50</vNF><digVal>aWpBMlDjIlWUn2ALNSdwzLi2ntE=</digVal><dhRecbto>"
    "2024-06-10T09:00:05-03:00</dhRecbto><nProt>135240000001000</nProt><cSitNFe>3</cSitNFe></resNFe>";
// Unlike the invoice summary, this one starts with its own declaration, which XML() must not
// duplicate.
const std::string kResEvento =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><resEvento versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
    "<cOrgao>35</cOrgao><CNPJ>11222333000181</CNPJ><chNFe>" + kChave + "</chNFe><dhEvento>"
    "2024-06-11T08:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>"
    "Cancelamento</xEvento><dhRecbto>2024-06-11T08:00:05-03:00</dhRecbto><nProt>135240000000101</nProt></resEvento>";
// An older layout with a date-only dEmi and no chNFe or cSitNFe element. The key can be had only
// from the infNFe Id, after its NFe prefix, and the situation has to be worked out from the
// protocol's cStat.
const std::string kNfeProc =
    "<nfeProc versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" + kChave +
    "\" versao=\"2.00\"><ide><cUF>35</cUF><dEmi>2012-05-04</dEmi><tpNF>0</tpNF></ide><emit><CNPJ>11222333000181"
    "</CNPJ><xNome>EMPRESA TESTE</xNome><IE>110042490114</IE></emit><total><ICMSTot><vNF>99.90</vNF></ICMSTot>"
    "</total></infNFe></NFe><protNFe versao=\"2.00\"><infProt><digVal>abc=</digVal><dhRecbto>2012-05-04T10:00:00"
    "</dhRecbto><nProt>135120000000001</nProt><cStat>101</cStat></infProt></protNFe></nfeProc>";
// Event and registration each have an infEvento, with several tag names in common but different
// Ids. A reader that searched the whole text instead of the right block would mix the two up.
const std::string kProcEvento =
    "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\"><infEvento "
    "Id=\"ID610600" + kChave + "01\"><cOrgao>91</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" +
    kChave + "</chNFe><dhEvento>2024-06-12T08:00:00-03:00</dhEvento><tpEvento>610600</tpEvento><nSeqEvento>1"
    "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>CT-e Autorizado</descEvento>"
    "<CTe><chCTe>35240611222333000181570010000000011000000010</chCTe><modal>01</modal><dhEmi>2024-06-12T07:00:00-03:00"
    "</dhEmi><nProt>135240000000555</nProt></CTe><emit><CNPJ>11444777000161</CNPJ><IE>123</IE><xNome>TRANSPORTES"
    "</xNome></emit></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"ID891240000000666\">"
    "<tpAmb>2</tpAmb><cOrgao>91</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" + kChave +
    "</chNFe><tpEvento>610600</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-06-12T08:00:09-03:00"
    "</dhRegEvento><nProt>891240000000666</nProt></infEvento></retEvento></procEventoNFe>";

// Adding nsu to 10^14 gives a 15-digit position without padding: DocZip(3, ...) carries
// 100000000000003. The last digit thus tells which document a failed check is about.
std::string DocZip(int nsu, const char* schema, const std::string& base64) {
  return "<docZip NSU=\"" + std::to_string(100000000000000 + nsu) + "\" schema=\"" + schema + "\">" + base64 +
         "</docZip>";
}

// The positions 106 and 300 in the header are fixed and unrelated to the numbers DocZip produces.
// With an empty lote the loteDistDFeInt group is left out entirely, not written empty.
std::string Resposta(int cStat, const std::string& lote) {
  return "<retDistDFeInt versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>"
         "1.4.0</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Documento(s) localizado(s)</xMotivo>"
         "<dhResp>2024-06-12T09:00:00-03:00</dhResp><ultNSU>000000000000106</ultNSU><maxNSU>000000000000300"
         "</maxNSU>" + (lote.empty() ? "" : "<loteDistDFeInt>" + lote + "</loteDistDFeInt>") + "</retDistDFeInt>";
}

TEST(RetDistDFeInt, DocumentosPorTipoEFalhasPorDocumento) {
  using vst_test::CompactarPorPython;
  // Good and bad documents alternate, so each failure is followed by a document that must still be
  // read. The fifth ignores the text handed to it: its expression compresses a tag plus 32 MiB of
  // the digit 0, a small stream that inflates to twice the 16777216 bytes allowed.
  const std::string lote =
      DocZip(1, "resNFe_v1.01.xsd", CompactarPorPython(kResNFe, "gzip.compress(d)")) +
      DocZip(2, "resEvento_v1.01.xsd", CompactarPorPython(kResEvento, "zlib.compress(d)")) +
      DocZip(3, "procNFe_v4.00.xsd", "H4sIAAAAAAAAA_corrompido_") +
      DocZip(4, "procNFe_v2.00.xsd", CompactarPorPython(kNfeProc, "gzip.compress(d)")) +
      DocZip(5, "procEventoNFe_v1.00.xsd",
             CompactarPorPython(kProcEvento, "gzip.compress(b\"<procEventoNFe>\" + b\"0\" * (32 << 20))")) +
      DocZip(6, "procEventoNFe_v1.00.xsd", CompactarPorPython(kProcEvento, "zlib.compress(d)"));
  TRetDistDFeInt r;
  r.Leitor().Arquivo = Resposta(138, lote);
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 138);
  EXPECT_EQ(r.ultNSU, "000000000000106");
  EXPECT_EQ(r.maxNSU, "000000000000300");
  EXPECT_EQ(r.XML, r.Leitor().Arquivo);
  ASSERT_EQ(r.docZip.Count(), 6);

  const auto& res = r.docZip[0];
  EXPECT_EQ(res.schema, schresNFe);
  EXPECT_EQ(res.NSU, "100000000000001");
  EXPECT_EQ(res.Erro, "");
  // InfZip() is the text exactly as inflated. XML() is the form with a declaration, added here
  // because the summary came without one.
  EXPECT_EQ(res.InfZip(), kResNFe);
  EXPECT_EQ(res.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kResNFe);
  // The sample has a CPF tag and no CNPJ; either kind of issuer number ends up in this one field.
  EXPECT_EQ(res.resNFe.CNPJCPF, "52998224725");
  EXPECT_EQ(res.resNFe.xNome, "João & Filhos");
  EXPECT_EQ(res.resNFe.vNF, rtl::Currency(1500.5));
  EXPECT_EQ(res.resNFe.cSitNFe, sitCodigo3);
  EXPECT_EQ(res.resNFe.dhEmi, rtl::EncodeDateTime(2024, 6, 10, 9, 0, 0));

  const auto& evento = r.docZip[1];
  EXPECT_EQ(evento.schema, schresEvento);
  EXPECT_EQ(evento.InfZip(), kResEvento);
  EXPECT_EQ(evento.XML().find("<?xml"), evento.XML().rfind("<?xml")) << "one declaration";
  EXPECT_EQ(evento.resEvento.tpEvento, teCancelamento);
  EXPECT_EQ(evento.resEvento.nProt, "135240000000101");

  EXPECT_TRUE(r.docZip[2].Erro.starts_with("Documento compactado")) << r.docZip[2].Erro;
  EXPECT_EQ(r.docZip[2].XML(), "");
  // The NSU is an attribute of docZip, outside the compressed content, so it survives a corrupt
  // document and still identifies which one was lost.
  EXPECT_EQ(r.docZip[2].NSU, "100000000000003");

  const auto& proc = r.docZip[3];
  EXPECT_EQ(proc.schema, schprocNFe);
  // A full invoice fills the same resNFe fields as a summary, so callers can list both alike. The
  // values are gathered from different places: the key from the infNFe Id, the issuer from emit,
  // the amount from ICMSTot and nProt from the protocol.
  EXPECT_EQ(proc.resNFe.chNFe, kChave);
  EXPECT_EQ(proc.resNFe.dhEmi, rtl::EncodeDate(2012, 5, 4)) << "the older layout's dEmi, at midnight";
  EXPECT_EQ(proc.resNFe.cSitNFe, sitCodigo3) << "101: cancelled";
  EXPECT_EQ(proc.resNFe.CNPJCPF, "11222333000181");
  EXPECT_EQ(proc.resNFe.vNF, rtl::Currency(99.9));
  EXPECT_EQ(proc.resNFe.nProt, "135120000000001");

  EXPECT_EQ(r.docZip[4].Erro, "Documento descompactado maior que o máximo permitido de 16777216 bytes");
  // Past the limit nothing is kept; a truncated text is not handed over.
  EXPECT_EQ(r.docZip[4].InfZip(), "");

  const auto& pe = r.docZip[5];
  EXPECT_EQ(pe.schema, schprocEventoNFe);
  // The Id is made of ID, the type 610600, the key and a two-digit sequence. It must come from the
  // event's own infEvento; the registration's Id is checked separately below.
  EXPECT_EQ(pe.procEvento.Id, "ID610600" + kChave + "01");
  EXPECT_EQ(pe.procEvento.tpEvento, teRegistroCTe);
  EXPECT_EQ(pe.procEvento.cOrgao, 91);
  EXPECT_EQ(pe.procEvento.detEvento.versao, "1.00");
  EXPECT_EQ(pe.procEvento.detEvento.descEvento, "CT-e Autorizado");
  EXPECT_EQ(pe.procEvento.detEvento.CTe.modal, modCodigo01);
  EXPECT_EQ(pe.procEvento.detEvento.CTe.nProt, "135240000000555");
  EXPECT_EQ(pe.procEvento.detEvento.emit.xNome, "TRANSPORTES");
  EXPECT_EQ(pe.procEvento.RetInfEvento.Id, "ID891240000000666");
  EXPECT_EQ(pe.procEvento.RetInfEvento.cStat, 135);
  EXPECT_EQ(pe.procEvento.RetInfEvento.dhRegEvento, rtl::EncodeDateTime(2024, 6, 12, 8, 0, 9));
}

// Documents near the cap of one: the answer's documents together stop at
// their total, the ones past it keep their NSU with the reason, and a small
// one after them still fits.
TEST(RetDistDFeInt, DocumentosDaRespostaLimitadosNoTotal) {
  std::string grande = kResNFe;
  // The filler goes in as an element the summary does not define, which the reader has to pass
  // over. It stands before IE, so the fields after it are reached only if the whole text was
  // inflated and scanned.
  grande.insert(grande.find("<IE>"), "<xObs>" + std::string(13u << 20, 'A') + "</xObs>");
  const std::string zip = vst_test::CompactarPorPython(grande, "gzip.compress(d)");
  std::string lote;
  for (int n = 1; n <= 5; ++n) lote += DocZip(n, "resNFe_v1.01.xsd", zip);
  // After four documents of 13 MiB about 12 MiB of the 64 remain: too little for the fifth, plenty
  // for this one. It shows that a refused document is not charged to the total and does not end
  // the unpacking.
  lote += DocZip(6, "resNFe_v1.01.xsd", vst_test::CompactarPorPython(kResNFe, "zlib.compress(d)"));
  TRetDistDFeInt r;
  r.Leitor().Arquivo = Resposta(138, lote);
  ASSERT_TRUE(r.LerXml());
  ASSERT_EQ(r.docZip.Count(), 6);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.docZip[i].Erro, "");
    // Comparing sizes keeps a failure from printing 13 MiB of text. The nProt check beside it
    // covers a field placed after the filler.
    EXPECT_EQ(r.docZip[i].InfZip().size(), grande.size());
    EXPECT_EQ(r.docZip[i].resNFe.nProt, "135240000001000");
  }
  EXPECT_EQ(r.docZip[4].Erro,
            "Documento não descompactado: os documentos da resposta passam do máximo permitido de "
            "67108864 bytes descompactados; consulte-o sozinho pelo NSU");
  EXPECT_EQ(r.docZip[4].NSU, "100000000000005");
  EXPECT_EQ(r.docZip[4].InfZip(), "");
  EXPECT_EQ(r.docZip[5].Erro, "");
  EXPECT_EQ(r.docZip[5].XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kResNFe);
}

TEST(RetDistDFeInt, SemDocumentosERaizAusente) {
  TRetDistDFeInt r;
  // Here an answer without documents gives a count of 0, unlike the recipient query, the
  // download-era answers of which hold one blank item.
  r.Leitor().Arquivo = Resposta(137, "");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 137);
  EXPECT_EQ(r.docZip.Count(), 0);
  EXPECT_EQ(r.dhResp, rtl::EncodeDateTime(2024, 6, 12, 9, 0, 0));

  TRetDistDFeInt falta;
  // Two kinds of failure reach the caller differently. A text without the expected root makes
  // LerXml return false, while a malformed date inside a proper root, such as month 99, throws.
  // Code that reads answers has to handle both.
  falta.Leitor().Arquivo = "<soap:Fault/>";
  EXPECT_FALSE(falta.LerXml());

  TRetDistDFeInt data;
  data.Leitor().Arquivo = "<retDistDFeInt><cStat>138</cStat><dhResp>2024-99-99T00:00:00</dhResp></retDistDFeInt>";
  EXPECT_THROW(data.LerXml(), rtl::Exception);
}

}  // namespace
}  // namespace nfe
