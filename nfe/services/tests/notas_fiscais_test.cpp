// The invoice list: signing (checked by xmlsec1), validation against the
// national schema (checked by xmllint too), the texts of a schema failure,
// loading files of one or more documents and the names invoices are saved
// and found under.
#include <gtest/gtest.h>

#include <string>

#include "dfe/tests/ssl_xmlsign_test_util.h"
#include "foundation/time_zone.h"
#include "nfe/services/vst_nfe_exception.h"
#include "nfe_services_test_util.h"
#include "rtl/files.h"

namespace {

using nfe::testing::ComponenteNFeTeste;
using nfe::testing::NFeDoCertificado;

const std::string kSchemaNFe = nfe::testing::kSchemasNFe + "nfe_v4.00.xsd";

// An XML declaration may stand only at the very start of a document, so it has to go before the
// invoice is placed inside nfeProc. Text without a declaration, or with one that is not closed,
// comes back unchanged; the 2 skips the "?>" itself.
std::string SemDeclaracao(const std::string& xml) {
  const size_t p = xml.find("?>");
  return xml.starts_with("<?xml") && p != std::string::npos ? xml.substr(p + 2) : xml;
}

// Builds the authority's protocol for one invoice. The number, the date and the digest are
// constants, so two protocols differ only in key, status and reason; the digest is not computed
// from the invoice.
std::string Protocolo(const std::string& chave, int cStat, const std::string& xMotivo) {
  return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
         chave + "</chNFe><dhRecbto>2024-05-10T10:31:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
                 "<digVal>2jmj7l5rSw0yVb/vlWAYkK/YBwk=</digVal><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

// Joins the signed invoice and its protocol as text. The invoice is not parsed or written anew, so
// the signed bytes stay as they were and the item can still be validated after loading. A status
// other than 100 gets the text of a denial.
std::string Envelope(const std::string& nfeAssinada, const std::string& chave, int cStat) {
  return "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + SemDeclaracao(nfeAssinada) +
         Protocolo(chave, cStat, cStat == 100 ? "Autorizado o uso da NF-e" : "Uso Denegado") + "</nfeProc>";
}

// The time zone settings are shared by the whole process, so a test that changes them has to put
// them back, or later tests would write other dates.
class NotasFiscaisTest : public ComponenteNFeTeste {
protected:
  // The settings are read into the two members before the component is switched to the PC's zone;
  // TearDown depends on that order.
  void SetUp() override {
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    nfe_.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
  }
  void TearDown() override {
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
  }
  // Adds an invoice issued by the test certificate's company and signs it; with another issuer
  // Assinar raises, as the last test shows. The reference points into the component's list, so it
  // must not be used after Clear.
  nfe::NotaFiscal& Assinada(nfe::TNFe modelo = nfe::testing::MakeNFe55()) {
    nfe::NotaFiscal& n = nfe_.NotasFiscais().Add();
    n.NFe() = NFeDoCertificado(std::move(modelo));
    n.Assinar();
    return n;
  }

  foundation::TTimeZoneModoDeteccao modo_;
  std::string texto_;
};

TEST_F(NotasFiscaisTest, NewItemsTakeTheConfiguration) {
  // Set before Add: the new item is expected to carry the issue mode that was configured when it
  // was created.
  nfe_.Configuracoes().Geral().FormaEmissao = foundation::teSVCAN;
  nfe::NotaFiscal& n = nfe_.NotasFiscais().Add();
  EXPECT_EQ(n.NFe().Ide.modelo, 55);
  EXPECT_DOUBLE_EQ(n.NFe().infNFe.Versao(), 4.0);
  EXPECT_EQ(n.NFe().Ide.tpAmb, foundation::taHomologacao);
  EXPECT_EQ(n.NFe().Ide.tpEmis, foundation::teSVCAN);
  EXPECT_EQ(n.NFe().Ide.tpNF, nfe::tnSaida);
  EXPECT_EQ(n.NFe().Ide.verProc, "VstNFe");
  EXPECT_EQ(n.NFe().Emit.EnderEmit.nro, "SEM NUMERO");
  EXPECT_EQ(n.NFe().Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe_.NotasFiscais().GetNamePath(), "NotaFiscal");
  EXPECT_EQ(vst_test::Msg([] { nfe::TNotasFiscais l(nullptr); }), "AOwner deve ser do tipo TVstNFe");
}

TEST_F(NotasFiscaisTest, SignedInvoiceVerifiesValidatesAndIsSavedUnderItsKey) {
  nfe::NotaFiscal& n = Assinada();
  const std::string xml = n.XMLAssinado();
  ASSERT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml.substr(0, 60);
  // Signing leaves the signed text as the item's original XML too, and that is the text Validar
  // works on.
  EXPECT_EQ(n.XMLOriginal(), xml);
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir_, xml, vst_test::kNsNFe, "infNFe"));
  EXPECT_NO_THROW(n.Validar());
  EXPECT_TRUE(vst_test::XmllintValida(dir_, xml, kSchemaNFe));
  // The model holds the bare key here, without the "#" that a reference inside the same document
  // has in the XML.
  EXPECT_EQ(n.NFe().signature.URI, n.NumID());
  EXPECT_FALSE(n.NFe().signature.DigestValue.empty());
  // The QR code belongs to the consumer invoice, model 65; signing a model 55 must not add one.
  EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.empty());

  // Saved on signing, under the key, in the save folder.
  const std::string arquivo = nfe_.Configuracoes().Arquivos().PathSalvar() + n.NumID() + "-nfe.xml";
  ASSERT_TRUE(rtl::FileExists(arquivo));
  // Compared byte by byte, since any change to the text while saving could invalidate the
  // signature.
  EXPECT_EQ(rtl::ReadFileBytes(arquivo), xml);
  // The copy saved on signing does not set the item's file name; GravarXML and LoadFromFile do.
  EXPECT_TRUE(n.NomeArquivo.empty());
}

TEST_F(NotasFiscaisTest, NFCeGetsItsQRCodeAndStillVerifies) {
  // The CSC and its id must be configured before signing, as the QR code is built at that point.
  nfe_.Configuracoes().Geral().SetIdCSC("1");
  nfe_.Configuracoes().Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
  nfe_.Configuracoes().Geral().VersaoQRCode = nfe::veqr200;
  nfe::NotaFiscal& n = Assinada(nfe::testing::MakeNFCe65());
  // The parameter reads key, QR code version 2, environment 2 (homologation) and CSC id 1. The
  // hash that follows is left out of the comparison.
  EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.starts_with(
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + n.NumID() + "|2|2|1|"))
      << n.NFe().infNFeSupl.qrCode;
  EXPECT_EQ(n.NFe().infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
  const std::string xml = n.XMLAssinado();
  EXPECT_NE(xml.find("<infNFeSupl><qrCode>"), std::string::npos);
  // infNFeSupl stands beside infNFe, not inside it, so the signature over infNFe still holds with
  // the QR code added.
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir_, xml, vst_test::kNsNFe, "infNFe"));
  EXPECT_NO_THROW(n.Validar());
}

TEST_F(NotasFiscaisTest, SchemaFailureGivesTheInvoiceNumberTheAlertsAndTheValidatorsMessage) {
  nfe::NotaFiscal& n = Assinada();
  // The unknown element goes in after signing, straight into the original XML. Validar therefore
  // has to read that text and not generate the invoice again from the model, which knows nothing
  // of xNada.
  n.SetXMLOriginal(vst_test::Trocar(n.XMLAssinado(), "</natOp>", "</natOp><xNada>1</xNada>"));
  // Taken before Validar runs, so the alerts expected are those the item already has.
  const std::string esperado =
      "Falha na validação dos dados da nota: " + std::to_string(n.NFe().Ide.nNF) + "\r\n" + n.Alertas;
  const std::string completo = vst_test::Msg([&] { n.Validar(); });
  EXPECT_EQ(n.ErroValidacao, esperado);
  // The field and the Portuguese reason come first, the validator's own message after them.
  EXPECT_TRUE(n.ErroValidacaoCompleto.starts_with(esperado + "\r\nCampo xNada: não é esperado neste ponto"))
      << n.ErroValidacaoCompleto;
  EXPECT_NE(n.ErroValidacaoCompleto.find("\r\n1871 - Element '{http://www.portalfiscal.inf.br/nfe}xNada'"),
            std::string::npos)
      << n.ErroValidacaoCompleto;
  EXPECT_EQ(completo, n.ErroValidacaoCompleto);

  // With the schema error hidden the exception carries just the short text; before this line it
  // carried the complete one.
  nfe_.Configuracoes().Geral().ExibirErroSchema = false;
  EXPECT_EQ(vst_test::Msg([&] { n.Validar(); }), esperado);

  // Without an invoice element there is nothing valid to check.
  n.SetXMLOriginal("<nada/>");
  EXPECT_NE(vst_test::Msg([&] { n.Validar(); }), "(nothing raised)");
}

// The schema takes any 13 digits; a wrong check digit is the authority's 611 (612 for cEANTrib).
TEST_F(NotasFiscaisTest, AGtinWithAWrongCheckDigitIsRefusedWithTheWritersAlert) {
  // One field is wrong in each pass while the other stays valid, so the alert can be tied to the
  // field that caused it.
  for (const char* campo : {"cEAN", "cEANTrib"}) {
    nfe::TNFe modelo = nfe::testing::MakeNFe55();
    // The last digit is right: 7+24+9+12+3+6+1+15+6+21+8+27, with weights 1 and 3 in turn, gives
    // 139, and 1 more reaches 140. The same number ending in 0 is therefore wrong.
    modelo.Det[0].Prod.cEAN = modelo.Det[0].Prod.cEANTrib = "7894321567891";
    (std::string(campo) == "cEAN" ? modelo.Det[0].Prod.cEAN : modelo.Det[0].Prod.cEANTrib) = "7894321567890";
    nfe::NotaFiscal& n = Assinada(std::move(modelo));
    const std::string msg = vst_test::Msg([&] { n.Validar(); });
    EXPECT_TRUE(msg.starts_with("Falha na validação dos dados da nota: ")) << msg;
    // The slash and the bracket make the match exact: "/cEAN(" is not found in an alert about
    // cEANTrib.
    EXPECT_NE(msg.find(std::string("/") + campo + "("), std::string::npos) << msg;
    EXPECT_NE(msg.find("Código GTIN inválido"), std::string::npos) << msg;
    // Empties the list so that the next pass starts without the refused invoice; n is no longer
    // valid after this.
    nfe_.NotasFiscais().Clear();
  }
  nfe::TNFe certo = nfe::testing::MakeNFe55();
  certo.Det[0].Prod.cEAN = certo.Det[0].Prod.cEANTrib = "7894321567891";
  EXPECT_NO_THROW(Assinada(std::move(certo)).Validar());
}

TEST_F(NotasFiscaisTest, FileOfTwoProcessedInvoicesLoadsTwoItems) {
  nfe::NotaFiscal& a = Assinada();
  nfe::TNFe segunda = nfe::testing::MakeNFe55();
  // Another number gives another key; without it the two loaded items could not be told apart.
  segunda.Ide.nNF += 1;
  nfe::NotaFiscal& b = Assinada(segunda);
  // One declaration followed by two roots is not a well-formed document, so the loader has to cut
  // the text into envelopes before parsing it.
  const std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Envelope(a.XMLAssinado(), a.NumID(), 100) +
                            "\r\n\r\n" + Envelope(b.XMLAssinado(), b.NumID(), 110);
  const std::string arquivo = dir_ / "lote.xml";
  rtl::WriteFileBytes(arquivo, texto);

  // A second component does the reading, so nothing can come from the list that produced the file.
  nfe::TVstNFe leitor;
  nfe::testing::ConfigurarComponente(leitor, dir_.Path());
  ASSERT_TRUE(leitor.NotasFiscais().LoadFromFile(arquivo));
  ASSERT_EQ(leitor.NotasFiscais().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    nfe::NotaFiscal& n = leitor.NotasFiscais()[i];
    EXPECT_EQ(n.NomeArquivo, arquivo);
    EXPECT_EQ(vst_test::Ocorrencias(n.XMLOriginal(), "<nfeProc"), 1u);
    EXPECT_TRUE(n.Confirmada()) << n.cStat();
    EXPECT_NO_THROW(n.Validar());  // the inner signed invoice only
  }
  EXPECT_EQ(leitor.NotasFiscais()[0].NumID(), a.NumID());
  EXPECT_EQ(leitor.NotasFiscais()[1].NumID(), b.NumID());
  // A denied invoice counts as confirmed as well: the loop above expects Confirmada for 110 just
  // as for 100.
  EXPECT_EQ(leitor.NotasFiscais()[1].cStat(), 110);
  EXPECT_EQ(leitor.NotasFiscais()[1].Msg(), "Uso Denegado");

  // An invoice without envelope is cut at its end; a text without one adds nothing.
  nfe::TVstNFe outro;
  nfe::testing::ConfigurarComponente(outro, dir_.Path());
  EXPECT_FALSE(outro.NotasFiscais().LoadFromString("<nada/>"));
  EXPECT_TRUE(outro.NotasFiscais().LoadFromString(a.XMLAssinado() + "  "));
  EXPECT_EQ(outro.NotasFiscais().Count(), 1);
  // The text that gave false on an empty list gives true now that the list holds an item. The
  // result thus does not tell whether this call added anything.
  EXPECT_TRUE(outro.NotasFiscais().LoadFromString("<nada/>"));
  EXPECT_EQ(outro.NotasFiscais()[0].NumID(), a.NumID());
  // Signed but without a protocol, so no status confirms it.
  EXPECT_FALSE(outro.NotasFiscais()[0].Confirmada());
}

TEST_F(NotasFiscaisTest, SavedNamesAndTheirReadingBackWhateverTheCase) {
  nfe::NotaFiscal& n = Assinada();
  EXPECT_EQ(n.CalcularNomeArquivo(), n.NumID() + "-nfe.xml");
  // An empty name means the calculated one, and the item then remembers the full path it was saved
  // under.
  ASSERT_TRUE(n.GravarXML("", dir_ / "saida"));
  EXPECT_EQ(n.NomeArquivo, dir_ / ("saida/" + n.NumID() + "-nfe.xml"));
  // A name with a folder ignores the folder argument.
  ASSERT_TRUE(n.GravarXML(dir_ / "outra/proprio.xml", dir_ / "ignorada"));
  EXPECT_TRUE(rtl::FileExists(dir_ / "outra/proprio.xml"));
  EXPECT_FALSE(rtl::DirectoryExists(dir_ / "ignorada"));

  // Written as the application does, "-NFe.xml" in the NFe folder, and found by its key.
  const std::string saida = nfe_.Configuracoes().Arquivos().PathSalvar();
  rtl::ForceDirectories(saida + "NFe");
  // NomeArquivo now points to proprio.xml, the last file written, so this moves that file. The
  // target folder must exist before the move.
  ASSERT_TRUE(rtl::RenameFile(n.NomeArquivo, saida + "NFe/" + n.NumID() + "-NFe.xml"));
  const std::string achado = nfe_.LocalizarArquivoNFe(n.NumID());
  EXPECT_EQ(achado, saida + "NFe/" + n.NumID() + "-NFe.xml");
  nfe::TVstNFe leitor;
  nfe::testing::ConfigurarComponente(leitor, dir_.Path());
  ASSERT_TRUE(leitor.NotasFiscais().LoadFromFile(achado));
  EXPECT_EQ(leitor.NotasFiscais()[0].NumID(), n.NumID());

  // An item without a key: no name can be formed for it, and printing and mailing stop at the
  // missing component.
  nfe::NotaFiscal& vazia = nfe_.NotasFiscais().Add();
  EXPECT_EQ(vst_test::Msg([&] { vazia.CalcularNomeArquivo(); }), "ID Inválido. Impossível Salvar XML");
  EXPECT_EQ(vst_test::Msg([&] { vazia.Imprimir(); }), "Componente DANFE não associado.");
  EXPECT_EQ(vst_test::Msg([&] { vazia.EnviarEmail("a@b.c", "x"); }), "Componente VstMail não associado");
}

// The full name of each way of giving a name and a folder: a blank folder
// stands for none, a name with a folder of its own keeps it.
TEST_F(NotasFiscaisTest, FullNameOfEachWayOfGivingNameAndFolder) {
  nfe::NotaFiscal& n = nfe_.NotasFiscais().Add();
  n.NFe() = nfe::testing::MakeNFe55();
  // Generating is enough to obtain the key, so no certificate is needed and the model may keep its
  // own issuer.
  n.GerarXML();
  const std::string nome = n.NumID() + "-nfe.xml";
  struct Caso {
    std::string nome, pasta, completo;
  };
  // An empty folder and a blank one differ: "" leads to the configured path, while "  " gives the
  // bare name with no folder at all.
  for (const Caso& k : {Caso{"", "", n.CalcularPathArquivo() + nome}, Caso{"", dir_ / "saida", dir_ / ("saida/" + nome)},
                        Caso{"", "  ", nome}, Caso{"p.xml", dir_ / "d/", dir_ / "d/p.xml"},
                        Caso{dir_ / "x/y.xml", dir_ / "ignorada", dir_ / "x/y.xml"}})
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(k.nome, k.pasta), k.completo) << "[" << k.nome << "] [" << k.pasta << "]";
}

TEST_F(NotasFiscaisTest, TheCertificateMustBelongToTheIssuer) {
  nfe::NotaFiscal& n = nfe_.NotasFiscais().Add();
  n.NFe() = nfe::testing::MakeNFe55();  // another company's CNPJ
  EXPECT_NE(vst_test::Msg([&] { n.Assinar(); }), "(nothing raised)");
  // The refusal comes before any XML is stored, so a failed signing leaves nothing that could be
  // sent or saved.
  EXPECT_TRUE(n.XMLOriginal().empty());
}

}  // namespace
