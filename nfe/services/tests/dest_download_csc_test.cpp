// The recipient query, the download and the CSC administration messages.
#include <gtest/gtest.h>

#include "doc_zip_test_util.h"
#include "mensagens_test_util.h"
#include "nfe/services/adm_csc_nfce.h"
#include "nfe/services/cons_nfe_dest.h"
#include "nfe/services/download_nfe.h"
#include "rtl/datetime.h"

namespace nfe {
namespace {

using namespace foundation;
using testing::ErrosDeSchema;
using testing::Schema;

// The download tests use this one key in their requests and in the items of their answers, so
// those items can be told apart by position but not by key.
constexpr const char* kChave = "35240611222333000181550010000000101123456786";

// ultNSU is left unset, yet the expected run of tags holds it as 0 straight after indEmi. The
// result of ErrosDeSchema is a list of errors as text, so an empty string means the request
// validated.
TEST(ConsNFeDest, ValidaNoSchema) {
  TConsNFeDest c;
  c.tpAmb = taHomologacao;
  c.CNPJ = "11222333000181";
  c.indNFe = inSemManifestacaoComCiencia;
  c.indEmi = ieRaizCNPJDiferente;
  c.Versao = "1.01";
  ASSERT_TRUE(c.GerarXML());
  const std::string xml = c.Gerador().ArquivoFormatoXML;
  EXPECT_NE(xml.find("<xServ>CONSULTAR NFE DEST</xServ><CNPJ>11222333000181</CNPJ><indNFe>1</indNFe>"
                     "<indEmi>1</indEmi><ultNSU>0</ultNSU>"),
            std::string::npos);
  EXPECT_EQ(ErrosDeSchema(xml, Schema("consNFeDest_v1.01.xsd")), "");
}

TEST(RetConsNFeDest, AmostraRealESemDocumentos) {
  TRetConsNFeDest r;
  r.Leitor().Arquivo = testing::Amostra("soap-retConsNFeDest.xml");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 138);
  EXPECT_EQ(r.indCont, icPossuiMaisDocumentos);
  // This position does not fit 32 bits (7297296841 against a maximum of 4294967295), so a reader
  // that narrowed it would resume the query from the wrong place.
  EXPECT_EQ(r.ultNSU, "7297296841");
  // Fatal on purpose: the lines below index ret[0] and ret[1], which must exist before they are
  // touched.
  ASSERT_GE(r.ret.Count(), 3);
  const auto& primeiro = r.ret[0].resNFe;
  EXPECT_EQ(primeiro.NSU, "7296908813");
  EXPECT_EQ(primeiro.chNFe, "35130611290482000188550010000065961003608500");
  EXPECT_EQ(primeiro.xNome, "MAVELLO TEXTIL INDUSTRIA E COMERCIO DE MALHAS LTDA");
  EXPECT_EQ(primeiro.dEmi, rtl::EncodeDate(2013, 6, 17));
  EXPECT_DOUBLE_EQ(primeiro.vNF, 994.89);
  EXPECT_EQ(primeiro.cSitNFe, sitCodigo1);
  EXPECT_EQ(primeiro.cSitConf, smfCodigo0);
  EXPECT_EQ(r.ret[1].resNFe.NSU, "7296918732");

  // An answer without a ret group still yields one item, with blank fields. Code that walks ret
  // must therefore look at cStat or at an empty chNFe; Count() alone would report a document where
  // there is none.
  TRetConsNFeDest vazio;
  vazio.Leitor().Arquivo = "<retConsNFeDest versao=\"1.01\"><cStat>137</cStat></retConsNFeDest>";
  ASSERT_TRUE(vazio.LerXml());
  ASSERT_EQ(vazio.ret.Count(), 1);
  EXPECT_EQ(vazio.ret[0].resNFe.chNFe, "");
}

TEST(DownloadNFe, ChavesEAlertasDeOcorrencias) {
  TDownloadNFe d;
  d.tpAmb = taHomologacao;
  d.CNPJ = "11222333000181";
  d.Versao = "1.00";
  d.Chaves.Add().chNFe = kChave;
  ASSERT_TRUE(d.GerarXML());
  EXPECT_EQ(ErrosDeSchema(d.Gerador().ArquivoFormatoXML, Schema("downloadNFe_v1.00.xsd")), "");

  TDownloadNFe onze;
  onze.CNPJ = "11222333000181";
  // Eleven keys are one past the limit of 10. GerarXML reports the excess through its false result
  // and an alert, but it does not cut the list: the 11 chNFe tags are still in the text. A caller
  // that ignores the result would send an oversized request.
  for (int i = 0; i < 11; ++i) onze.Chaves.Add().chNFe = kChave;
  EXPECT_FALSE(onze.GerarXML());
  EXPECT_EQ(vst_test::Ocorrencias(onze.Gerador().ArquivoFormatoXML, "<chNFe>"), 11u);
  EXPECT_NE(onze.Gerador().ListaDeAlertas.Text().find(
                "Número de ocorrências maior que o máximo permitido - Máximo 10"),
            std::string::npos);

  // The lower bound is checked the same way: no key at all also gives false, with the alert naming
  // the minimum of 1.
  TDownloadNFe nenhuma;
  nenhuma.CNPJ = "11222333000181";
  EXPECT_FALSE(nenhuma.GerarXML());
  EXPECT_NE(nenhuma.Gerador().ListaDeAlertas.Text().find("Mínimo 1"), std::string::npos);
}

// One answer carries the four shapes an item can take here: the processed invoice compressed
// whole, invoice and protocol compressed apart, a payload that cannot be inflated, and plain XML.
// A bad item must not fail LerXml or disturb its neighbours.
TEST(RetDownloadNFe, NotaCompactadaEmGrupoOuPura) {
  using vst_test::CompactarPorPython;
  const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" +
                          std::string(kChave) + "\"><ide><dhEmi>2024-06-10T09:00:00-03:00</dhEmi></ide></infNFe></NFe>";
  const std::string prot = "<protNFe versao=\"4.00\"><infProt><nProt>135240000001000</nProt></infProt></protNFe>";
  // Built from the same nfe and prot strings that the grouped item sends apart, so both routes can
  // be compared with one expected text. Attribute order matters, because the comparison is by
  // character.
  const std::string proc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nfe + prot + "</nfeProc>";
  auto item = [](const std::string& corpo) {
    return "<retNFe><chNFe>" + std::string(kChave) + "</chNFe><cStat>140</cStat><xMotivo>Download disponibilizado"
           "</xMotivo>" + corpo + "</retNFe>";
  };
  TRetDownloadNFe r;
  // gzip and zlib streams are mixed, so the reader has to accept both wrappers. The grouped
  // invoice also brings its own XML declaration, which has to go before the piece is placed inside
  // nfeProc.
  r.Leitor().Arquivo =
      "<retDownloadNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cStat>139"
      "</cStat><xMotivo>Pedido de download processado</xMotivo><dhResp>2024-06-12T09:00:00</dhResp>" +
      item("<procNFeZip>" + CompactarPorPython(proc, "gzip.compress(d)") + "</procNFeZip>") +
      item("<procNFeGrupoZip><NFeZip>" + CompactarPorPython("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe,
                                                           "zlib.compress(d)") +
           "</NFeZip><protNFeZip>" + CompactarPorPython(prot, "gzip.compress(d)") + "</protNFeZip></procNFeGrupoZip>") +
      item("<procNFeZip>bm90IGEgc3RyZWFt</procNFeZip>") +
      item("<procNFe><nfeProc versao=\"4.00\">" + nfe + prot + "</nfeProc></procNFe>") + "</retDownloadNFe>";
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 139);
  ASSERT_EQ(r.retNFe.Count(), 4);
  // The first ?> closes the declaration; adding 2 skips those two characters and leaves the text
  // starting at the nfeProc tag.
  const std::string semDeclaracao = proc.substr(proc.find("?>") + 2);

  // NFeZip keeps the inflated text as it came, declaration included, while procNFe holds the same
  // document without it.
  EXPECT_EQ(r.retNFe[0].NFeZip, proc);
  EXPECT_EQ(r.retNFe[0].procNFe, semDeclaracao);
  EXPECT_EQ(r.retNFe[0].dhEmi, rtl::EncodeDateTime(2024, 6, 10, 9, 0, 0));

  EXPECT_EQ(r.retNFe[1].ProtNFeZip, prot);
  EXPECT_EQ(r.retNFe[1].procNFe, semDeclaracao) << "rebuilt from its two pieces";
  EXPECT_EQ(testing::ErrosDeSintaxe(r.retNFe[1].procNFe), "");

  // The failure stays with its item: Erro is filled and procNFe is blank, but cStat keeps the
  // authority's 140. A status of 140 therefore does not prove that a document was obtained; Erro
  // has to be read too.
  EXPECT_TRUE(r.retNFe[2].Erro.starts_with("Documento compactado corrompido")) << r.retNFe[2].Erro;
  EXPECT_EQ(r.retNFe[2].procNFe, "");
  EXPECT_EQ(r.retNFe[2].cStat, 140);

  // Uncompressed content keeps the surrounding procNFe tag, unlike the inflated items, whose text
  // begins at nfeProc.
  EXPECT_EQ(r.retNFe[3].procNFe, "<procNFe><nfeProc versao=\"4.00\">" + nfe + prot + "</nfeProc></procNFe>");
  EXPECT_EQ(r.retNFe[3].Erro, "");
}

TEST(RetDownloadNFe, NotasDaRespostaLimitadasNoTotal) {
  // Thirteen MiB of filler sizes the case: four documents take a little over 52 MiB and fit the
  // total of 64 MiB (67108864 bytes), while a fifth would bring it past 65 MiB.
  const std::string proc = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe>"
                           "<ide><dhEmi>2024-06-10T09:00:00-03:00</dhEmi></ide><infAdic>" +
                           std::string(13u << 20, 'A') + "</infAdic></infNFe></NFe></nfeProc>";
  const std::string zip = vst_test::CompactarPorPython(proc, "gzip.compress(d)");
  std::string itens;
  for (int i = 0; i < 5; ++i)
    itens += "<retNFe><chNFe>" + std::string(kChave) + "</chNFe><cStat>140</cStat><procNFeZip>" + zip +
             "</procNFeZip></retNFe>";
  TRetDownloadNFe r;
  r.Leitor().Arquivo = "<retDownloadNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cStat>139"
                       "</cStat>" + itens + "</retDownloadNFe>";
  ASSERT_TRUE(r.LerXml());
  ASSERT_EQ(r.retNFe.Count(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.retNFe[i].NFeZip, proc);
  // Documents are accepted in order until the next one would exceed the total. The refused one
  // keeps its place in the list, with the reason in Erro and no partial text in NFeZip.
  EXPECT_EQ(r.retNFe[4].Erro,
            "Documento não descompactado: os documentos da resposta passam do máximo permitido de "
            "67108864 bytes descompactados; baixe-o sozinho pela chave");
  EXPECT_EQ(r.retNFe[4].NFeZip, "");
}

TEST(AdmCSCNFCe, DadosDoCSCSoNaRevogacao) {
  TAdmCSCNFCe consulta;
  consulta.Versao = "1.00";
  consulta.tpAmb = taHomologacao;
  consulta.indOP = ioConsultaCSC;
  consulta.raizCNPJ = "11222333";
  ASSERT_TRUE(consulta.GerarXML());
  EXPECT_EQ(consulta.Gerador().ArquivoFormatoXML,
            "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>1"
            "</indOp><raizCNPJ>11222333</raizCNPJ></admCscNFCe>");

  // The copy brings along the writer and the text it has already produced. Clearing that text
  // ensures that what is searched below was written by the second GerarXML.
  TAdmCSCNFCe revoga = consulta;
  revoga.Gerador().ArquivoFormatoXML.clear();
  revoga.indOP = ioRevogaCSC;
  // The number is padded to six digits when written, 1 becoming 000001, but is an integer in
  // memory; the answer below reads a plain 2 back as 2.
  revoga.idCsc = 1;
  revoga.codigoCsc = "0123456789ABCDEF";
  ASSERT_TRUE(revoga.GerarXML());
  EXPECT_NE(revoga.Gerador().ArquivoFormatoXML.find(
                "<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>000001</idCsc><codigoCsc>"
                "0123456789ABCDEF</codigoCsc></dadosCsc>"),
            std::string::npos);

  TRetAdmCSCNFCe r;
  r.Leitor().Arquivo = "<retAdmCscNFCe versao=\"1.00\"><tpAmb>2</tpAmb><indOp>1</indOp><cStat>150</cStat>"
                       "<xMotivo>Consulta realizada</xMotivo><dadosCsc><idCsc>1</idCsc><codigoCsc>AAAA</codigoCsc>"
                       "</dadosCsc><dadosCsc><idCsc>2</idCsc><codigoCsc>BBBB</codigoCsc></dadosCsc></retAdmCscNFCe>";
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.indOP, ioConsultaCSC);
  ASSERT_EQ(r.dadosCsc.Count(), 2);
  EXPECT_EQ(r.dadosCsc[1].idCsc, 2);
  EXPECT_EQ(r.dadosCsc[1].codigoCsc, "BBBB");

  // As with the recipient query, an answer without dadosCsc gives one blank entry whose idCsc is
  // 0, so a count of 1 does not mean that a code was returned.
  TRetAdmCSCNFCe vazio;
  vazio.Leitor().Arquivo = "<retAdmCscNFCe versao=\"1.00\"><cStat>460</cStat></retAdmCscNFCe>";
  ASSERT_TRUE(vazio.LerXml());
  ASSERT_EQ(vazio.dadosCsc.Count(), 1);
  EXPECT_EQ(vazio.dadosCsc[0].idCsc, 0);
}

}  // namespace
}  // namespace nfe
