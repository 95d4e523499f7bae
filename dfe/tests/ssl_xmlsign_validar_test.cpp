// The libxml2 signer's checks: the signature check on documents signed here
// and elsewhere, and schema validation compared with xmllint, with the
// per-file schema cache.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "dfe/backends/xml_lib.h"
#include "dfe/dfe_ssl.h"
#include "ssl_xmlsign_test_util.h"

namespace {

using vst_test::Conteudo;
using vst_test::Dados;
using vst_test::kNsNFe;
using vst_test::LerArquivo;
using vst_test::Msg;
using vst_test::TempDir;
using vst_test::Trocar;

// Ends in a slash, so each test appends a bare schema file name.
const std::string kSchemas = std::string(VST_SCHEMAS_DIR) + "/ve400/";
const std::string kAmostra =
    std::string(VST_DATA_DIR) + "/samples/envEvento-cancelamento-assinado.xml";
// The text names infEvento, so it fits only checks made on that element.
constexpr const char* kDigestAlterado = "DigestValue não confere. Conteúdo de \"infEvento\" foi alterado";

// Each test gets its own folder, signer and message. The signer has the test certificate
// configured, which matters to the tests that sign before they check.
class Verificacao : public ::testing::Test {
protected:
  // The verdict is the return value and the reason is left in msg, which the next call may
  // overwrite, so tests read it straight after. Exceptions pass through to the caller;
  // MissingSignatureRaises relies on that.
  bool Verificar(const std::string& xml, const std::string& infElement = "infEvento") {
    return ssl->SSLXmlSignClass().ValidarAssinatura(xml, msg, infElement);
  }
  // --insecure leaves out the check of the certificate chain, because the sample was not signed
  // under the test CA that XmlsecVerifica trusts. The signature and the digest are still computed.
  // --id-attr tells xmlsec1 which attribute is the ID, as without a DTD the "#..." reference would
  // find no element.
  bool XmlsecSemConfianca(const std::string& xml) {
    const std::string arquivo = dir / "amostra.xml";
    vst_test::GravarArquivo(arquivo, xml);
    return vst_test::Status("xmlsec1 --verify --insecure --id-attr:Id '" + std::string(kNsNFe) +
                            ":infEvento' '" + arquivo + "'") == 0;
  }

  TempDir dir;
  std::unique_ptr<dfe::TDFeSSL> ssl = vst_test::NovoAssinador();
  std::string msg;
};

// xmlsec1 has to give the same verdict on both texts, so an error in our canonical form or digest
// cannot pass as a right answer.
TEST_F(Verificacao, EventSignedElsewherePasses_OneCharacterChangedFails) {
  const std::string amostra = LerArquivo(kAmostra);
  EXPECT_TRUE(Verificar(amostra)) << msg;
  EXPECT_EQ(msg, "");
  EXPECT_TRUE(XmlsecSemConfianca(amostra));

  // nSeqEvento lies inside the signed infEvento, so going from 1 to 2 changes the digest.
  const std::string alterada = Trocar(amostra, "<nSeqEvento>1<", "<nSeqEvento>2<");
  // Trocar gives "" when the text is absent, and an empty document would be refused for another
  // reason than the one tested.
  ASSERT_FALSE(alterada.empty());
  EXPECT_FALSE(Verificar(alterada));
  EXPECT_EQ(msg, kDigestAlterado);
  EXPECT_FALSE(XmlsecSemConfianca(alterada));
}

TEST_F(Verificacao, AlteredSignedInfoOrSignatureValueFails) {
  const std::string amostra = LerArquivo(kAmostra);
  // Conteudo removes blanks and line breaks, so a wrapped value would not be found whole in the
  // sample. The replacement below therefore looks for its first eight characters alone.
  const std::string sv = Conteudo(amostra, "SignatureValue");
  // The first character becomes A, or B when it was already A, so the value differs in any case
  // and stays base64: "Axyz..." turns into "Bxyz..." and "Qxyz..." into "Axyz...". The digest is
  // untouched, so the failure must come from the SignatureValue.
  const std::string outraAssinatura =
      Trocar(amostra, sv.substr(0, 8), sv[0] == 'A' ? "B" + sv.substr(1, 7) : "A" + sv.substr(1, 7));
  EXPECT_FALSE(Verificar(outraAssinatura));
  EXPECT_EQ(msg, "SignatureValue não confere. A assinatura não corresponde ao Certificado do XML");
  EXPECT_FALSE(XmlsecSemConfianca(outraAssinatura));

  // A digest that matches other content still fails on SignedInfo.
  const std::string dv = Conteudo(amostra, "DigestValue");
  // The signed element is intact and the digest stated for it is replaced. That changes SignedInfo
  // as well, so the SignatureValue no longer fits either; the expected message shows that the
  // digest mismatch is the one reported.
  const std::string outroDigest = Trocar(amostra, dv, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  EXPECT_FALSE(Verificar(outroDigest));
  EXPECT_EQ(msg, kDigestAlterado);
}

// The signer has a working certificate of its own, yet a document whose certificate is unreadable
// or absent must be refused and not checked with that one.
TEST_F(Verificacao, EmbeddedCertificateIsTheOnlyOneUsed) {
  const std::string amostra = LerArquivo(kAmostra);
  // The two replacements below find this text only while the sample keeps its certificate on one
  // line, since Conteudo returns it without line breaks.
  const std::string cert = Conteudo(amostra, "X509Certificate");
  EXPECT_FALSE(Verificar(Trocar(amostra, cert, "TUlJQmFk")));
  EXPECT_EQ(msg, "Erro ao ler o Certificado do XML (X509Certificate)");
  // The tags stay and only their content goes: an empty X509Certificate is reported as one not
  // found.
  EXPECT_FALSE(Verificar(Trocar(amostra, cert, "")));
  EXPECT_EQ(msg, "X509Certificate não encontrado");

  // The certificate loaded for the check does not stay: the next signature
  // is made with the owner's own certificate again.
  EXPECT_TRUE(Verificar(amostra));
  // Asked right after a successful check and before Assinar, which needs the owner's certificate
  // again.
  EXPECT_FALSE(ssl->CertificadoCarregado());
  const std::string nosso = ssl->Assinar(Dados("inutilizacao.xml"), "inutNFe", "infInut");
  EXPECT_NE(Conteudo(nosso, "X509Certificate"), cert);
  // XmlsecVerifica trusts the test CA alone, so this also shows whose key made the signature.
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, nosso, kNsNFe, "infInut"));
}

TEST_F(Verificacao, EventInsideItsProcessedEnvelopeIsCheckedByItsId) {
  // procEventoNFe holds two infEvento: the event's and the answer's.
  const std::string evento = ssl->Assinar(Dados("evento-cancelamento.xml"), "evento", "infEvento");
  // Cuts off whatever precedes the root, such as an XML declaration, which is not allowed inside
  // another element.
  const std::string corpo = evento.substr(evento.find("<evento "));
  // The envelope declares the same default namespace as the event, so the canonical form of
  // infEvento, and with it the digest, is the same inside as it was when signed alone.
  const std::string proc =
      "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">" + corpo +
      "<retEvento versao=\"1.00\"><infEvento Id=\"ID135240000012399\"><tpAmb>2</tpAmb>"
      "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
      "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo></infEvento></retEvento>"
      "</procEventoNFe>";
  EXPECT_TRUE(Verificar(proc)) << msg;
  // The change falls in the event's infEvento. Comparing the message too makes sure that the
  // digest was what failed, and not a replacement that found nothing.
  EXPECT_FALSE(Verificar(Trocar(proc, "<nSeqEvento>1<", "<nSeqEvento>3<")));
  EXPECT_EQ(msg, kDigestAlterado);
}

// Two ways of failing: a missing node raises an exception, whose text Msg returns, while a text
// that cannot be parsed gives false with the reason in msg.
TEST_F(Verificacao, MissingSignatureRaises) {
  EXPECT_EQ(Msg([&] { Verificar(Dados("inutilizacao.xml"), "infInut"); }),
            "Erro: Falha ao localizar o nó de Assinatura");
  // This document has neither an infEvento nor a signature. The message names the root node, so
  // the element is looked for before the signature.
  EXPECT_EQ(Msg([&] { Verificar(Dados("inutilizacao.xml"), "infEvento"); }),
            "Erro: Falha ao localizar o nó Raiz");
  EXPECT_FALSE(Verificar("<evento><infEvento>"));
  EXPECT_EQ(msg, "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
}

// ---------------------------------------------------------------------------
// Schema validation

class Validacao : public ::testing::Test {
protected:
  // Until the cache looks at the schema files again.
  static void EsperarConferencia() {
    // Within the interval the cache may answer without looking at the files. A test that rewrites
    // a schema must wait here between the write and the next Validar; the extra 5 ms put it past
    // the limit.
    std::this_thread::sleep_for(dfe::xmllib::kIntervaloConferenciaSchema + std::chrono::milliseconds(5));
  }
  bool Validar(const std::string& xml, const std::string& schema) {
    return ssl->Validar(xml, schema, msg);
  }
  TempDir dir;
  std::unique_ptr<dfe::TDFeSSL> ssl = vst_test::NovoAssinador();
  std::string msg;
};

TEST_F(Validacao, AgreesWithXmllintOnGoodAndBadDocuments) {
  // Signed first because the schemas demand the Signature: the case "sem assinatura" is the same
  // document without it, and is refused.
  const std::string inut = ssl->Assinar(Dados("inutilizacao.xml"), "inutNFe", "infInut");
  const std::string evento = ssl->Assinar(Dados("evento-cancelamento.xml"), "evento", "infEvento");
  const std::string nfe = ssl->Assinar(
      LerArquivo(std::string(VST_DATA_DIR) + "/samples/nfe_layout4.xml"), "NFe", "infNFe");
  const std::string sInut = kSchemas + "inutNFe_v4.00.xsd";
  const std::string sEvento = kSchemas + "eventoCancNFe_v1.00.xsd";
  const std::string sNFe = kSchemas + "nfe_v4.00.xsd";
  const std::string assinatura = inut.substr(inut.find("<Signature "));

  // Each case is judged by our validator and by xmllint against the same expected value. Editing a
  // signed document also breaks its signature, but a schema does not check that, so the edited
  // field alone decides.
  struct Caso {
    const char* nome;
    std::string xml;
    // A reference to one of the strings above, which outlive the table.
    const std::string& schema;
    bool valido;
  } casos[] = {
      {"inutilizacao assinada", inut, sInut, true},
      {"evento assinado", evento, sEvento, true},
      {"NF-e assinada", nfe, sNFe, true},
      {"sem assinatura", Dados("inutilizacao.xml"), sInut, false},
      {"ano com 4 digitos", Trocar(inut, "<ano>24</ano>", "<ano>2024</ano>"), sInut, false},
      {"ordem trocada", Trocar(inut, "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>",
                               "<xServ>INUTILIZAR</xServ><tpAmb>2</tpAmb>"), sInut, false},
      {"outro namespace", Trocar(inut, "portalfiscal.inf.br/nfe\"", "portalfiscal.inf.br/mdfe\""),
       sInut, false},
      {"justificativa curta", Trocar(inut, "Numeracao pulada por falha no sistema emissor", "Erro"),
       sInut, false},
      {"campo a mais", Trocar(evento, "<verEvento>", "<xObs>a</xObs><verEvento>"), sEvento, false},
      {"evento no schema errado", evento, sInut, false},
      {"CNPJ com letra", Trocar(nfe, "<CNPJ>06929383000163<", "<CNPJ>0692938300016X<"), sNFe,
       false},
  };
  // The form of an error text: a number, " - " and a message on a single line, as in "12 - text".
  const std::regex forma("^[0-9]+ - [^\r\n]+$");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_FALSE(c.xml.empty());
    const bool nosso = Validar(c.xml, c.schema);
    EXPECT_EQ(nosso, c.valido) << msg;
    // Also writes validar.xml, which the second xmllint run below reads again.
    EXPECT_EQ(vst_test::XmllintValida(dir, c.xml, c.schema), c.valido);
    if (c.valido) {
      EXPECT_EQ(msg, "");
      continue;
    }
    EXPECT_TRUE(std::regex_match(msg, forma)) << msg;
    // xmllint reports the same error (it prints every one; ours is the last).
    const std::string arquivo = dir / "validar.xml";
    // Status throws the output away, so the command is run again to get its text. 2>&1 is needed
    // because xmllint writes its errors to stderr.
    const std::string saida = vst_test::Run("xmllint --noout --nonet --schema '" + c.schema +
                                            "' '" + arquivo + "' 2>&1");
    // Skips the number and the " - ", three characters, which are our own prefix: from "12 - text"
    // it searches for "text".
    EXPECT_NE(saida.find(msg.substr(msg.find(" - ") + 3)), std::string::npos) << saida;
  }
}

TEST_F(Validacao, UnreadableDocumentsAndSchemasGiveTheirTexts) {
  const std::string sInut = kSchemas + "inutNFe_v4.00.xsd";
  EXPECT_FALSE(Validar("<inutNFe><infInut>", sInut));
  EXPECT_EQ(msg, "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
  EXPECT_FALSE(Validar("", sInut));
  EXPECT_EQ(msg, "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
  // A DOCTYPE gets the general parse text plus a reason of its own, so it can be told from broken
  // XML.
  EXPECT_FALSE(Validar("<!DOCTYPE inutNFe SYSTEM \"http://127.0.0.1:9/x.dtd\">" +
                           Dados("inutilizacao.xml"), sInut));
  EXPECT_EQ(msg, "Erro: Falha ao interpretar o XML \"xmlParseDoc\": declaração DOCTYPE não é aceita");

  // Well-formed XML whose type is declared nowhere, so it fails as a schema; texto.xsd below is
  // not even XML. Both give the same message, and the document <a/> is sound, so the schema is
  // what is refused.
  const std::string ruim = dir / "ruim.xsd";
  vst_test::GravarArquivo(ruim, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                "<xs:element name=\"a\" type=\"naoExiste\"/></xs:schema>");
  EXPECT_FALSE(Validar("<a/>", ruim));
  EXPECT_EQ(msg, "Erro: Schema inválido");
  const std::string texto = dir / "texto.xsd";
  vst_test::GravarArquivo(texto, "isto não é um schema");
  EXPECT_FALSE(Validar("<a/>", texto));
  EXPECT_EQ(msg, "Erro: Schema inválido");
}

TEST_F(Validacao, SchemaIsParsedOncePerFileAndAgainWhenTheFileChanges) {
  const std::string xsd = dir / "nome.xsd";
  // Writes a schema that limits <nome> to the given length. Going from 5 to 10 adds a digit, so
  // the file size changes too.
  auto escrever = [&](int tamanhoMaximo) {
    vst_test::GravarArquivo(
        xsd, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"nome\">"
             "<xs:simpleType><xs:restriction base=\"xs:string\"><xs:maxLength value=\"" +
                 std::to_string(tamanhoMaximo) +
                 "\"/></xs:restriction></xs:simpleType></xs:element></xs:schema>");
  };
  escrever(5);
  // The counter is shared by the tests of the process, so only the difference from this value
  // means anything.
  const int antes = dfe::xmllib::ContagemLeiturasSchema();
  // Twenty accepted texts and one refused (8 letters against a limit of 5) make 21 validations
  // from a single reading.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(Validar("<nome>abc</nome>", xsd));
  EXPECT_FALSE(Validar("<nome>abcdefgh</nome>", xsd));
  EXPECT_EQ(dfe::xmllib::ContagemLeiturasSchema() - antes, 1);

  escrever(10);  // another size: read again once the cache looks at the file
  EsperarConferencia();
  // The 8 letters refused before now fit the limit of 10, which proves that the new content is in
  // use.
  EXPECT_TRUE(Validar("<nome>abcdefgh</nome>", xsd)) << msg;
  EXPECT_EQ(dfe::xmllib::ContagemLeiturasSchema() - antes, 2);
}

TEST_F(Validacao, ManyThreadsShareOneParsedSchema) {
  const std::string evento = ssl->Assinar(Dados("evento-cancelamento.xml"), "evento", "infEvento");
  const std::string ruim = Trocar(evento, "<cOrgao>35<", "<cOrgao>3X<");
  const std::string schema = kSchemas + "eventoCancNFe_v1.00.xsd";
  // Must come before the counter is read, so that the first reading of the schema is not counted
  // against the threads.
  ASSERT_TRUE(Validar(evento, schema)) << msg;  // parsed here, before the threads
  const int antes = dfe::xmllib::ContagemLeiturasSchema();

  std::atomic<int> erros{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Each thread has its own TDFeSSL, so what they share is the schema cache. Validation needs
      // no certificate, and none is set.
      dfe::TDFeSSL proprio;
      proprio.SetSSLXmlSignLib(dfe::xsLibXml2);
      for (int i = 0; i < 25; ++i) {
        std::string m;
        // A round fails if the good event is refused, the bad one accepted, or the bad one refused
        // without a text. The order matters: m is looked at after the refusal that should fill it.
        if (!proprio.Validar(evento, schema, m) || proprio.Validar(ruim, schema, m) || m.empty())
          ++erros;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(erros.load(), 0);
  EXPECT_EQ(dfe::xmllib::ContagemLeiturasSchema(), antes);
}

// An envEvento lot that holds one event twice repeats an xs:ID: both
// back-ends refuse it, as xmllint and the authority do.
TEST_F(Validacao, RepeatedIdIsRefusedByEveryBackEnd) {
  const std::string amostra = LerArquivo(kAmostra);
  const size_t ini = amostra.find("<envEvento ");
  // 12 is the length of "</envEvento>", so the cut includes the end tag; the 9 below does the same
  // for "</evento>".
  const size_t fim = amostra.find("</envEvento>") + 12;
  const std::string lote = amostra.substr(ini, fim - ini);
  const size_t e0 = lote.find("<evento ");
  const size_t e1 = lote.find("</evento>") + 9;
  // Everything up to the end of the first event, that event once more, then the rest of the lot.
  const std::string duplo = lote.substr(0, e1) + lote.substr(e0, e1 - e0) + lote.substr(e1);
  const std::string schema = kSchemas + "envEventoCancNFe_v1.00.xsd";
  // The single lot has to be valid first, so that the refusal of the double one can come from
  // nothing but the copy.
  EXPECT_TRUE(vst_test::XmllintValida(dir, lote, schema));
  EXPECT_FALSE(vst_test::XmllintValida(dir, duplo, schema));
  for (const dfe::TSSLXmlSignLib xs : {dfe::xsLibXml2, dfe::xsMsXml}) {
    SCOPED_TRACE(static_cast<int>(xs));
    dfe::TDFeSSL proprio;
    proprio.SetSSLXmlSignLib(xs);
    proprio.NameSpaceURI = kNsNFe;
    EXPECT_TRUE(proprio.Validar(lote, schema, msg)) << msg;
    EXPECT_FALSE(proprio.Validar(duplo, schema, msg));
    // One check serves both back-ends, so it asks for the word ID and not for a whole sentence.
    EXPECT_NE(msg.find("ID"), std::string::npos) << msg;
  }
}

// A main schema and the file it includes, in a folder of the test.
class SchemaComInclude : public Validacao {
protected:
  // Starts each test with a limit of 5, under which kOito is refused.
  void SetUp() override {
    Escrever(principal, std::string(kCabecalho) + "<xs:include schemaLocation=\"inc.xsd\"/>"
                                                  "<xs:element name=\"nome\" type=\"TNome\"/></xs:schema>");
    EscreverInclude(5);
  }
  static void Escrever(const std::string& arquivo, const std::string& texto) {
    vst_test::GravarArquivo(arquivo, texto);
  }
  // The included type with its maximum length (one digit: every version has the same size).
  static std::string Include(int maximo) {
    // Keep maximo to one digit: with equal sizes, a test that rewrites the include shows that the
    // cache does not depend on the size to notice a change.
    return std::string(kCabecalho) +
           "<xs:simpleType name=\"TNome\"><xs:restriction base=\"xs:string\"><xs:maxLength value=\"" +
           std::to_string(maximo) + "\"/></xs:restriction></xs:simpleType></xs:schema>";
  }
  // Without pasta it rewrites the include beside the main schema; with it, an inc.xsd in that
  // other folder.
  void EscreverInclude(int maximo, const std::string& pasta = "") {
    Escrever(pasta.empty() ? include : pasta + "/inc.xsd", Include(maximo));
  }
  // The default namespace equals the target one, so type="TNome" needs no prefix and the included
  // type belongs to the same namespace.
  static constexpr const char* kCabecalho =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"urn:t\" "
      "targetNamespace=\"urn:t\" elementFormDefault=\"qualified\">";
  // Eight letters: refused with a limit of 5, accepted with 8 or 9, so the verdict tells which
  // version of the include was read.
  static constexpr const char* kOito = "<nome xmlns=\"urn:t\">abcdefgh</nome>";
  // Built from dir, which is a member of the base class and so already exists when these two are
  // initialised.
  const std::string principal = dir / "principal.xsd";
  const std::string include = dir / "inc.xsd";
};

TEST_F(SchemaComInclude, AChangedIncludeIsSeenOnceTheCacheLooksAgain) {
  auto schema = [&] {
    dfe::xmllib::TFalhaSchema falha{};
    return dfe::xmllib::SchemaDoArquivo(principal, falha);
  };
  // Without a compiled form the rest of the test would not cover it, so its presence is required
  // first.
  ASSERT_TRUE(schema() && schema()->Compilado());
  EXPECT_FALSE(Validar(kOito, principal));
  const int antes = dfe::xmllib::ContagemLeiturasSchema();
  EXPECT_FALSE(Validar(kOito, principal));
  EXPECT_EQ(dfe::xmllib::ContagemLeiturasSchema(), antes) << "nothing changed: not parsed again";
  // Same size, written at once, the main file untouched.
  EscreverInclude(9);
  EsperarConferencia();
  EXPECT_TRUE(Validar(kOito, principal)) << msg;
  EscreverInclude(5);
  EsperarConferencia();
  EXPECT_FALSE(Validar(kOito, principal));
  // A new file put in its place (a schema package unpacked over the folder).
  Escrever(dir / "novo.xsd", Include(8));
  // The rename replaces inc.xsd by another file instead of rewriting it in place. Its limit of 8
  // is exactly the length of kOito, which must be accepted.
  std::filesystem::rename(dir / "novo.xsd", include);
  EsperarConferencia();
  EXPECT_TRUE(Validar(kOito, principal)) << msg;
}

// Look-ups while the include changes and the main file is touched all the
// time: the compiled form and libxml2's always come from the same bytes.
TEST_F(SchemaComInclude, ParsedAndCompiledFormsNeverComeFromDifferentBytes) {
  std::atomic<bool> fim{false};
  std::atomic<int> desencontros{0}, consultas{0};
  // Takes both forms from one look-up and compares their verdicts on kOito. A limit of 5 must give
  // false twice and 9 true twice; one of each would mean that the forms were made from different
  // versions of the include.
  auto consultar = [&] {
    while (!fim) {
      dfe::xmllib::TFalhaSchema falha{};
      const auto s = dfe::xmllib::SchemaDoArquivo(principal, falha);
      if (!s || !s->Compilado()) continue;  // a file caught half-written
      // The parsed schema is shared between threads, but a validation context holds the state of
      // one run, so each look-up makes and frees its own.
      xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(s->Schema());
      // The empty handler keeps libxml2 from printing an error each time the limit is 5 and kOito
      // is refused.
      xmlSchemaSetValidStructuredErrors(vctx, [](void*, xmlErrorPtr) {}, nullptr);
      bool libxml2 = false;
      dfe::xmllib::ValidarTexto(kOito, vctx, libxml2);
      xmlSchemaFreeValidCtxt(vctx);
      if (dfe::xmllib::ValidoCertamente(*s->Compilado(), kOito) != libxml2) ++desencontros;
      ++consultas;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) threads.emplace_back(consultar);
  // Long enough for the cache to look at the files several times.
  const auto ate = std::chrono::steady_clock::now() + 8 * dfe::xmllib::kIntervaloConferenciaSchema;
  for (int i = 0; std::chrono::steady_clock::now() < ate; ++i) {
    // Alternates limits of 5 and 9, beginning with 5, so the verdict on kOito changes with every
    // write.
    EscreverInclude(i % 2 ? 9 : 5);
    // Gives the main file a new time while its bytes stay the same, so signs of change come from
    // both files during the look-ups.
    for (int k = 0; k < 5; ++k) std::filesystem::last_write_time(
        principal, std::filesystem::file_time_type::clock::now());
  }
  // Fixes the last version at 9 whatever the loop wrote last; the final check depends on it.
  EscreverInclude(9);
  fim = true;
  for (auto& th : threads) th.join();
  EsperarConferencia();
  EXPECT_EQ(desencontros.load(), 0) << "of " << consultas.load() << " look-ups";
  // Without this the test would also pass if every look-up had been skipped.
  EXPECT_GT(consultas.load(), 0);
  EXPECT_TRUE(Validar(kOito, principal)) << "the last version";
}

// A main schema reached through a symbolic link includes the file beside the
// link, as libxml2 and xmllint read it; the compiled form reads the same.
TEST_F(SchemaComInclude, ASymlinkedSchemaIncludesTheFileBesideTheLink) {
  namespace fs = std::filesystem;
  fs::create_directory(dir / "links");
  // The two includes differ so the verdict shows which was read: 9 beside the real file accepts
  // kOito, 5 beside the link refuses it.
  EscreverInclude(9);
  fs::create_symlink(principal, dir / "links/principal.xsd");
  EscreverInclude(5, dir / "links");
  const std::string ligado = dir / "links/principal.xsd";
  // xmllint sets the expected answer: the include is sought from the path given, not from the
  // link's target.
  EXPECT_FALSE(vst_test::XmllintValida(dir, kOito, ligado));
  for (const dfe::TSSLXmlSignLib xs : {dfe::xsLibXml2, dfe::xsMsXml}) {
    SCOPED_TRACE(static_cast<int>(xs));
    dfe::TDFeSSL proprio;
    proprio.SetSSLXmlSignLib(xs);
    proprio.NameSpaceURI = "urn:t";
    EXPECT_FALSE(proprio.Validar(kOito, ligado, msg));
    // The same object then validates by the real path and must accept, so the two paths to one
    // main file are not taken for the same schema.
    EXPECT_TRUE(proprio.Validar(kOito, principal, msg)) << msg;
  }
  dfe::xmllib::TFalhaSchema falha{};
  const auto s = dfe::xmllib::SchemaDoArquivo(ligado, falha);
  ASSERT_TRUE(s && s->Compilado());
  // Asks the compiled form directly, since Validar returns one verdict and does not show which
  // form gave it.
  EXPECT_FALSE(dfe::xmllib::ValidoCertamente(*s->Compilado(), kOito));
}

}  // namespace
