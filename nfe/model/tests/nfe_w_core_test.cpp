// The writer's skeleton: access key and Id, envelope, order of the groups,
// NFC-e supplement, signature rule, protocol, time-zone offsets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include "foundation/chave_acesso.h"
#include "nfe/model/nfe_w.h"
#include "nfe_builder.h"
#include "nfe_w_test_util.h"
#include "rtl/files.h"
#include "xml_schema.h"

namespace nfe {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::Alertas;
using testing::Contar;
using testing::Elemento;
using testing::SemItens;

// Fills sample invoices, has the writer serialize them and checks the XML text, the alert text and
// the values the writer leaves in the invoice. A test changes the TNFe, builds a TNFeW over it,
// calls GerarXML and then reads Gerador() and Alertas. The writer works on the caller's invoice
// rather than on a snapshot: several tests change it between two runs of one writer, and the Id,
// cDV, cNF and signature URI are read back from it. Where a test expects alerts, GerarXML returns
// false, yet the XML is still there to be checked. Tests that cover both models and the three
// layouts loop over kDocumentos.
class TNFeWCore : public testing::EscritorNFeTeste {};

// The builder's invoices in an older layout. 2.00 carries the exit time apart.
void NaVersao(TNFe& nfe, double versao) {
  nfe.infNFe.SetVersao(versao);
  // hSaiEnt is set on the way down and not cleared on the way up: an invoice taken to 2.00 and
  // then to 4.00 keeps 14:00 in the field.
  if (versao < 3.0) nfe.Ide.hSaiEnt = rtl::EncodeTime(14, 0, 0, 0);
}

struct CasoDocumento {
  // Also the name of the golden file: nfe55_v200 is compared with nfe_w/nfe55_v200.xml under
  // VST_TEST_DATA_DIR, so a case and its file must be renamed together.
  const char* nome;
  // A function and not a finished invoice, so that each use starts from a fresh TNFe; the writer
  // stores keys and codes in the model, and a shared one would carry them into the next test.
  std::function<TNFe()> fazer;
  double versao;
};

// Two models crossed with three layouts. A new entry also needs its golden file, since the first
// test compares a missing file as an empty text and fails.
const CasoDocumento kDocumentos[] = {
    {"nfe55_v200", testing::MakeNFe55, 2.00},   {"nfe55_v310", testing::MakeNFe55, 3.10},
    {"nfe55_v400", testing::MakeNFe55, 4.00},   {"nfce65_v200", testing::MakeNFCe65, 2.00},
    {"nfce65_v310", testing::MakeNFCe65, 3.10}, {"nfce65_v400", testing::MakeNFCe65, 4.00},
};

TNFe Documento(const CasoDocumento& c) {
  TNFe nfe = c.fazer();
  NaVersao(nfe, c.versao);
  return nfe;
}

// Every group but the items, byte for byte. A difference leaves the new
// output beside the test's temporary files, to be reviewed and copied over.
TEST_F(TNFeWCore, GoldenDocumentsWithoutItems) {
  for (const CasoDocumento& c : kDocumentos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe = Documento(c);
    TNFeW w(nfe);
    w.GerarXML();
    const std::string atual = SemItens(w.Gerador().ArquivoFormatoXML);
    const std::string arquivo =
        std::string(VST_TEST_DATA_DIR) + "/nfe_w/" + c.nome + ".xml";
    // A missing golden file becomes an empty expectation, so a new case takes the same path as a
    // changed one: it fails below and writes its output for copying.
    const std::string esperado =
        std::filesystem::exists(arquivo) ? rtl::ReadFileBytes(arquivo) : std::string();
    // A plain comparison instead of EXPECT_EQ keeps two whole documents out of the log. The
    // failure is non-fatal, so one run writes the output of every case that differs.
    if (atual != esperado) {
      const std::string saida = ::testing::TempDir() + c.nome + ".xml";
      rtl::WriteFileBytes(saida, atual);
      ADD_FAILURE() << "output differs from " << arquivo << "; written to " << saida;
    }
    // Syntax is checked on the full text, items included, because the golden comparison has cut
    // the items away.
    EXPECT_EQ(testing::ErrosDeSintaxe(w.Gerador().ArquivoFormatoXML), "");
  }
}

TEST_F(TNFeWCore, AccessKeyAndCheckDigitAgreeWithAnIndependentComputation) {
  for (const CasoDocumento& c : kDocumentos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe = Documento(c);
    // With the Id emptied and the check digit zeroed, the values compared below can come only from
    // the run itself, not from the builder.
    nfe.infNFe.ID.clear();
    nfe.Ide.cDV = 0;
    TNFeW w(nfe);
    w.GerarXML();
    const std::string chave = testing::ChaveDeAcesso(nfe);
    EXPECT_EQ(nfe.infNFe.ID, "NFe" + chave);
    // The check digit is the key's last character; subtracting '0' turns the character '7' into
    // the number 7, which is how cDV holds it.
    EXPECT_EQ(nfe.Ide.cDV, chave.back() - '0');
    const std::string& xml = w.Gerador().ArquivoFormatoXML;
    EXPECT_THAT(xml, HasSubstr("Id=\"NFe" + chave + "\""));
    // The key has 44 digits. Offset 43 is the check digit, and offsets 35 to 42 are the eight
    // digits of the numeric code, leading zeros included.
    EXPECT_EQ(Elemento(xml, "cDV"), chave.substr(43));
    EXPECT_EQ(Elemento(xml, "cNF"), chave.substr(35, 8));
  }
}

// A key holds only valid digits: an identification field outside the layout's
// range leaves the Id without a key and is an alert, never an exception.
TEST_F(TNFeWCore, AccessKeyOnlyFromFieldsInTheirLayoutRange) {
  struct Caso {
    const char* nome;
    // Spoils one field of an otherwise good identification, so the alert that follows can be
    // traced to that field.
    std::function<void(TIde&)> mudar;
    const char* alerta;  // empty: the identification writer alerts the field
  };
  // Several entries sit one step past a bound: 1000 is the first series with four digits,
  // 1000000000 the first number with ten, and -3 the first code below the -2 in its label. The
  // date 2958466.5 is noon on the first day of the year 10000, because day 2958465 is 9999-12-31.
  const Caso casos[] = {
      {"nNF negativo", [](TIde& i) { i.nNF = -5; }, "B08/nNF"},
      {"nNF zero", [](TIde& i) { i.nNF = 0; }, "B08/nNF"},
      {"nNF de dez dígitos", [](TIde& i) { i.nNF = 1000000000; }, "B08/nNF"},
      {"série de quatro dígitos", [](TIde& i) { i.serie = 1000; }, "B07/serie"},
      {"série negativa", [](TIde& i) { i.serie = -1; }, "B07/serie"},
      {"modelo de três dígitos", [](TIde& i) { i.modelo = 550; }, "B06/mod"},
      {"código numérico abaixo de -2", [](TIde& i) { i.cNF = -3; }, "B03/cNF"},
      {"código numérico de nove dígitos", [](TIde& i) { i.cNF = 123456789; }, "B03/cNF"},
      {"UF inexistente", [](TIde& i) { i.cUF = 99; }, "B02/cUF"},
      {"emissão não finita", [](TIde& i) { i.dEmi = std::nan(""); }, "B09/dhEmi"},
      {"emissão no ano 10000", [](TIde& i) { i.dEmi = 2958466.5; }, "B09/dhEmi"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe = testing::MakeNFe55();
    c.mudar(nfe.Ide);
    TNFeW w(nfe);
    EXPECT_FALSE(w.GerarXML());
    // The builder's Id carries a key, so a bare prefix shows that the writer replaced the Id and
    // did not leave the old key standing beside changed fields.
    EXPECT_EQ(nfe.infNFe.ID, "NFe");
    EXPECT_THAT(Alertas(w), HasSubstr(c.alerta));
    EXPECT_THAT(Alertas(w), HasSubstr("Conteúdo inválido"));
  }
}

// Dates that are no dates are alerts of their fields; the writer goes on.
TEST_F(TNFeWCore, DatesThatCannotBeWrittenAreAlerts) {
  // Besides NaN and the infinities there are two finite values, ±1e300: a test for finiteness
  // alone would let them through to the date conversion.
  for (double ruim : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300}) {
    for (double versao : {2.00, 4.00}) {
      SCOPED_TRACE(::testing::Message() << ruim << " " << versao);
      TNFe nfe = testing::MakeNFe55();
      NaVersao(nfe, versao);
      nfe.Ide.dhCont = ruim;
      nfe.Ide.xJust = "Falha de comunicação com a SEFAZ autorizadora";
      // Relies on the builder giving the invoice at least one instalment.
      nfe.Cobr.Dup[0].dVenc = ruim;
      TNFeW w(nfe);
      EXPECT_FALSE(w.GerarXML());
      // Matched only up to the bracket, so the test does not fix how NaN or 1e300 is printed
      // inside it.
      EXPECT_THAT(Alertas(w), HasSubstr("B28/dhCont(Data e Hora de entrada em contingencia) - Conteúdo inválido ["));
      EXPECT_THAT(Alertas(w), HasSubstr("Y09/dVenc(Data de vencimento) - Conteúdo inválido ["));
    }
  }
}

TEST_F(TNFeWCore, ZeroNumericCodeIsDrawnAndKeptInTheModel) {
  TNFe nfe = testing::MakeNFe55();
  // Zero asks the writer to draw a code. The bounds below are exclusive, so the smallest accepted
  // draw is 1 and the largest 99999998.
  nfe.Ide.cNF = 0;
  TNFeW w(nfe);
  w.GerarXML();
  EXPECT_GT(nfe.Ide.cNF, 0);
  EXPECT_LT(nfe.Ide.cNF, 99999999);
  // The reference key must be computed after the run, when the drawn code is in the model; before
  // it, the key would be built on zero.
  const std::string chave = testing::ChaveDeAcesso(nfe);
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + chave);
  EXPECT_EQ(Elemento(w.Gerador().ArquivoFormatoXML, "cNF"), chave.substr(35, 8));
}

TEST_F(TNFeWCore, AvulsaDocumentIsKeyedByTheTaxOffice) {
  TNFe nfe = testing::MakeNFe55();
  nfe.Avulsa.CNPJ = "46377222000129";
  TNFeW w(nfe);
  w.GerarXML();
  // ChaveDeAcesso takes the issuer from Emit, so a copy with the tax office's CNPJ in that place
  // yields the expected key. The copy is made after the run and shares the other key fields with
  // the written invoice.
  TNFe comEscritorio = nfe;
  comEscritorio.Emit.CNPJCPF = nfe.Avulsa.CNPJ;
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + testing::ChaveDeAcesso(comEscritorio));
  // Offset 9 skips "NFe" (3), the state code (2) and the year and month (4); the next 14 digits
  // are the CNPJ.
  EXPECT_EQ(nfe.infNFe.ID.substr(9, 14), "46377222000129");
}

TEST_F(TNFeWCore, TwoRunsGiveIdenticalBytesAndAlerts) {
  TNFe nfe = testing::MakeNFe55();
  nfe.Emit.xNome.clear();  // one alert, so that the alert list is compared too
  TNFeW w(nfe);
  EXPECT_FALSE(w.GerarXML());
  // Copies, not references: the second run rewrites the writer's own string, and a reference would
  // then be compared with itself.
  const std::string primeiro = w.Gerador().ArquivoFormatoXML;
  const std::string alertas = Alertas(w);
  EXPECT_FALSE(w.GerarXML());
  EXPECT_EQ(w.Gerador().ArquivoFormatoXML, primeiro);
  EXPECT_EQ(Alertas(w), alertas);
  // The path of open groups and the indentation level must be back at their start, or a second run
  // would begin inside the first one's groups.
  EXPECT_EQ(w.Gerador().CaminhoTag, "");
  EXPECT_EQ(w.Gerador().Opcoes.NivelIdentacao, 0);
}

TEST_F(TNFeWCore, StoredVersionZeroIsLayout200) {
  TNFe nfe = testing::MakeNFe55();
  nfe.infNFe.SetVersao(0);
  TNFeW w(nfe);
  w.GerarXML();
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  EXPECT_THAT(xml, HasSubstr("<infNFe versao=\"2.00\" Id="));
  // Two more marks of 2.00 besides the attribute: the issue date goes out as a plain day in dEmi,
  // and an NF-e has no payment group.
  EXPECT_THAT(xml, HasSubstr("<dEmi>2024-03-15</dEmi>"));
  EXPECT_THAT(xml, Not(HasSubstr("<pag>")));
}

// ---------------------------------------------------------------------------
// Offsets come from the state table, whatever time zone the process runs in.

void MudarTZ(const char* tz) {
  // The last argument lets setenv replace an existing value; tzset then makes the C library read
  // it.
  setenv("TZ", tz, 1);
  tzset();
}

TEST_F(TNFeWCore, OffsetsFollowTheStateTableUnderAnyProcessTimeZone) {
  struct Caso {
    int cUF;
    // Local time of the issuing state. The writer keeps the clock time and adds the offset: 08:00
    // on 2016-12-01 becomes -02:00 for state 35 and -04:00 for state 13.
    rtl::TDateTime dEmi;
    const char* dhEmi;
  };
  const Caso casos[] = {
      {35, rtl::EncodeDateTime(2024, 3, 15, 10, 30, 0), "2024-03-15T10:30:00-03:00"},
      {35, rtl::EncodeDateTime(2016, 12, 1, 8, 0, 0), "2016-12-01T08:00:00-02:00"},  // summer time
      {13, rtl::EncodeDateTime(2016, 12, 1, 8, 0, 0), "2016-12-01T08:00:00-04:00"},  // AM
      {12, rtl::EncodeDateTime(2024, 3, 15, 10, 30, 0), "2024-03-15T10:30:00-05:00"},  // AC
      {35, rtl::EncodeDateTime(2019, 12, 1, 8, 0, 0), "2019-12-01T08:00:00-03:00"},  // no more DST
  };
  const char* anterior = std::getenv("TZ");
  // Copied before the first setenv, which may invalidate the pointer from getenv. The pointer
  // itself is used later only to tell an unset TZ from a set one.
  const std::string tzAnterior = anterior ? anterior : "";
  for (const char* tz : {"America/Sao_Paulo", "UTC"}) {
    MudarTZ(tz);
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(tz) + " " + c.dhEmi);
      TNFe nfe = testing::MakeNFe55();
      nfe.Ide.cUF = c.cUF;
      nfe.Ide.dEmi = c.dEmi;
      nfe.Ide.dSaiEnt = 0;
      TNFeW w(nfe);
      w.GerarXML();
      EXPECT_EQ(Elemento(w.Gerador().ArquivoFormatoXML, "dhEmi"), c.dhEmi);
    }
  }
  // TZ belongs to the whole process, so it must be restored for later tests. The expectations
  // above are non-fatal, so this is reached even when a case fails. An unset TZ is unset again,
  // because an empty value means something else to the C library.
  if (anterior) {
    MudarTZ(tzAnterior.c_str());
  } else {
    unsetenv("TZ");
    tzset();
  }
}

// ---------------------------------------------------------------------------
// Groups by layout and model.

TEST_F(TNFeWCore, PaymentGroupsByLayoutAndModel) {
  struct Caso {
    std::function<TNFe()> fazer;
    double versao;
    int pagAbertos;
    int detPag;
  };
  // The NFC-e carries two payments. Layout 3.10 repeats pag for each, giving two pag and no
  // detPag; 4.00 has one pag with two detPag inside. The NF-e has no payment group before 4.00.
  const Caso casos[] = {
      {testing::MakeNFe55, 2.00, 0, 0},  {testing::MakeNFe55, 3.10, 0, 0},
      {testing::MakeNFCe65, 2.00, 0, 0}, {testing::MakeNFCe65, 3.10, 2, 0},
      {testing::MakeNFe55, 4.00, 1, 1},  {testing::MakeNFCe65, 4.00, 1, 2},
  };
  for (const Caso& c : casos) {
    TNFe nfe = c.fazer();
    NaVersao(nfe, c.versao);
    SCOPED_TRACE(std::to_string(nfe.Ide.modelo) + " " + std::to_string(c.versao));
    TNFeW w(nfe);
    w.GerarXML();
    const std::string& xml = w.Gerador().ArquivoFormatoXML;
    EXPECT_EQ(Contar(xml, "<pag>"), c.pagAbertos);
    EXPECT_EQ(Contar(xml, "<detPag>"), c.detPag);
  }
}

TEST_F(TNFeWCore, EmptyPaymentListIn400StillWritesPagAndIsAlerted) {
  TNFe nfe = testing::MakeNFe55();
  nfe.pag.Clear();
  TNFeW w(nfe);
  EXPECT_FALSE(w.GerarXML());
  // An empty group is still written as an opening and a closing tag, so the text to look for is
  // not <pag/>.
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML, HasSubstr("<pag></pag>"));
  EXPECT_THAT(Alertas(w), HasSubstr("ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - "
                                    "Nenhum valor informado."));
}

TEST_F(TNFeWCore, RecipientOfAnNFCeOnlyWhenIdentifiedOrAbroad) {
  struct Caso {
    const char* cpf;
    const char* uf;
    int modelo;
    bool temDest;
  };
  // For model 65 a Brazilian state alone does not identify a buyer, while EX alone brings the
  // group in. Model 55 writes dest even with both fields empty.
  const Caso casos[] = {
      {"12345678909", "", 65, true},
      {"", "", 65, false},
      {"", "SP", 65, false},
      {"", "EX", 65, true},
      {"", "", 55, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.cpf) + "/" + c.uf + "/" + std::to_string(c.modelo));
    // Both models start from the NFC-e builder, so the cases differ in the model number and the
    // two recipient fields alone.
    TNFe nfe = testing::MakeNFCe65();
    nfe.Ide.modelo = c.modelo;
    nfe.Dest.CNPJCPF = c.cpf;
    nfe.Dest.EnderDest.UF = c.uf;
    TNFeW w(nfe);
    w.GerarXML();
    EXPECT_EQ(Contar(w.Gerador().ArquivoFormatoXML, "<dest>"), c.temDest ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------
// NFC-e supplement.

TEST_F(TNFeWCore, SupplementCarriesTheQrCodeAsCdataAndTheQueryAddressFrom400) {
  TNFe nfe = testing::MakeNFCe65();
  TNFeW w(nfe);
  w.GerarXML();
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  // One unbroken string fixes the order as well: the supplement follows infNFe directly, and
  // nothing stands between it and the end of NFe.
  EXPECT_THAT(xml, HasSubstr("</infNFe><infNFeSupl><qrCode><![CDATA[" + nfe.infNFeSupl.qrCode +
                             "]]></qrCode><urlChave>" + nfe.infNFeSupl.urlChave +
                             "</urlChave></infNFeSupl></NFe>"));
  EXPECT_EQ(testing::TextoDoElemento(xml, "qrCode"), nfe.infNFeSupl.qrCode);

  // urlChave is still filled in the model, but at 3.10 the group closes right after qrCode.
  NaVersao(nfe, 3.10);
  w.GerarXML();
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML, HasSubstr("]]></qrCode></infNFeSupl>"));

  nfe.infNFeSupl.qrCode.clear();
  w.GerarXML();
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML, Not(HasSubstr("infNFeSupl")));
}

TEST_F(TNFeWCore, QrCodeSizeCountsTheCdataWrapping) {
  TNFe nfe = testing::MakeNFCe65();
  // The wrapping <![CDATA[ and ]]> adds 9 + 3 = 12 characters: 88 + 12 = 100 is accepted, and 87 +
  // 12 = 99 is too short.
  nfe.infNFeSupl.qrCode = std::string(88, 'a');
  TNFeW w(nfe);
  EXPECT_TRUE(w.GerarXML()) << Alertas(w);
  nfe.infNFeSupl.qrCode = std::string(87, 'a');
  EXPECT_FALSE(w.GerarXML());
  EXPECT_THAT(Alertas(w), HasSubstr("ID:ZX02/qrCode(Texto com o QR-Code impresso no DANFE "
                                    "NFC-e.) - Tamanho menor que o mínimo permitido"));
}

TEST_F(TNFeWCore, QrCodeThatWouldCloseTheCdataIsRefused) {
  TNFe nfe = testing::MakeNFCe65();
  // The sequence ]]> ends a CDATA section, so what follows it would be read as markup.
  nfe.infNFeSupl.qrCode += "]]><injetado/>";
  TNFeW w(nfe);
  EXPECT_FALSE(w.GerarXML());
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  // Only the text is dropped: the empty qrCode element and the rest of the supplement are still
  // written, and the document stays well formed.
  EXPECT_THAT(xml, HasSubstr("<infNFeSupl><qrCode/><urlChave>"));
  EXPECT_THAT(xml, Not(HasSubstr("injetado")));
  EXPECT_EQ(testing::ErrosDeSintaxe(xml), "");
  EXPECT_THAT(Alertas(w), HasSubstr("ID:ZX02/qrCode(Texto com o QR-Code impresso no DANFE "
                                    "NFC-e.) - Conteúdo inválido."));
}

// ---------------------------------------------------------------------------
// Signature rule.

TEST_F(TNFeWCore, SignatureRule) {
  enum Valores { kTodos, kDois, kNenhum };
  struct Caso {
    foundation::TfisTagAssinatura regra;
    Valores valores;
    bool escrita;
  };
  // kDois has digest and signature but no certificate. It counts neither as signed nor as
  // unsigned, so both conditional rules leave the element out; taSempre writes it even with no
  // values.
  const Caso casos[] = {
      {foundation::taSempre, kNenhum, true},
      {foundation::taSempre, kTodos, true},
      {foundation::taNunca, kTodos, false},
      {foundation::taSomenteSeAssinada, kTodos, true},
      {foundation::taSomenteSeAssinada, kDois, false},
      {foundation::taSomenteSeAssinada, kNenhum, false},
      {foundation::taSomenteParaNaoAssinada, kNenhum, true},
      {foundation::taSomenteParaNaoAssinada, kDois, false},
      {foundation::taSomenteParaNaoAssinada, kTodos, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.regra) + "/" + std::to_string(c.valores));
    TNFe nfe = testing::MakeNFCe65();
    if (c.valores != kNenhum) {
      nfe.signature.DigestValue = "ZGlnZXN0";
      nfe.signature.SignatureValue = "c2lnbmF0dXJl";
    }
    if (c.valores == kTodos) nfe.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
    TNFeW w(nfe);
    TGeradorOpcoesAcesso::GerarTagAssinatura(w.Opcoes(), c.regra);
    w.GerarXML();
    const std::string& xml = w.Gerador().ArquivoFormatoXML;
    if (c.escrita) {
      const std::string chave = nfe.infNFe.ID.substr(3);
      // The model keeps the bare key, whereas the Reference attribute puts "#NFe" in front of it
      // to point at the Id of infNFe.
      EXPECT_EQ(nfe.signature.URI, chave);
      EXPECT_THAT(xml, HasSubstr("</infNFeSupl><Signature xmlns="));
      EXPECT_THAT(xml, HasSubstr("<Reference URI=\"#NFe" + chave + "\">"));
      EXPECT_THAT(xml, HasSubstr("</Signature></NFe>"));
    } else {
      EXPECT_THAT(xml, Not(HasSubstr("<Signature")));
    }
  }
}

// ---------------------------------------------------------------------------
// Processed envelope.

TEST_F(TNFeWCore, ProtocolWrapsTheDocumentInNfeProc) {
  TNFe nfe = testing::MakeNFe55();
  nfe.procNFe.tpAmb = foundation::taProducao;  // left at its default: the document's wins
  nfe.procNFe.verAplic = "SP_NFE_PL009_V4";
  nfe.procNFe.chNFe = nfe.infNFe.ID.substr(3);
  nfe.procNFe.dhRecbto = rtl::EncodeDateTime(2024, 3, 15, 10, 31, 7);
  nfe.procNFe.nProt = "135240000123456";
  nfe.procNFe.digVal = "q1w2e3r4t5y6u7i8o9p0a1s2d3f=";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e <teste> & cia";
  TNFeW w(nfe);
  w.GerarXML();
  // A reused writer keeps no group of an earlier document in the alert path.
  for (int vez = 0; vez < 3; ++vez) {
    // Checked before each repeat, so the first pass looks at what the run above the loop left
    // behind.
    EXPECT_EQ(w.Gerador().CaminhoTag, "");
    w.GerarXML();
  }
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  EXPECT_THAT(xml, StartsWith("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/"
                              "nfe\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "));
  // The reason text shows the escaping: <teste> and & come out as entities, while the digest is
  // written as it stands. The time gets its offset, which 2.00 omits further down.
  EXPECT_THAT(xml, ::testing::EndsWith(
                       "</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
                       "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
                       nfe.procNFe.chNFe +
                       "</chNFe><dhRecbto>2024-03-15T10:31:07-03:00</dhRecbto>"
                       "<nProt>135240000123456</nProt><digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</digVal>"
                       "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e &lt;teste&gt; &amp; "
                       "cia</xMotivo></infProt></protNFe></nfeProc>"));
  EXPECT_EQ(testing::ErrosDeSintaxe(xml), "");

  NaVersao(nfe, 2.00);
  w.GerarXML();
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML,
              HasSubstr("<dhRecbto>2024-03-15T10:31:07</dhRecbto>"));
}

TEST_F(TNFeWCore, WithoutProtocolTheDocumentStartsWithNFe) {
  TNFe nfe = testing::MakeNFe55();
  TNFeW w(nfe);
  w.GerarXML();
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML,
              StartsWith("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
                         "Id=\"" + nfe.infNFe.ID + "\"><ide><cUF>35</cUF>"));
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML, ::testing::EndsWith("</infNFe></NFe>"));
}

// ---------------------------------------------------------------------------
// Municipalities.

TEST_F(TNFeWCore, RecipientAbroadGetsTheForeignMunicipality) {
  TNFe nfe = testing::MakeNFe55();
  nfe.Dest.CNPJCPF.clear();
  nfe.Dest.idEstrangeiro = "AR-30-71234567-9";
  nfe.Dest.EnderDest.cPais = 639;  // Argentina
  nfe.Dest.EnderDest.xPais = "ARGENTINA";
  TNFeW w(nfe);
  w.GerarXML();
  const std::string ender = Elemento(w.Gerador().ArquivoFormatoXML, "enderDest");
  // The test sets only the country; city, city code and state in the output are replaced by the
  // fixed values for an address abroad.
  EXPECT_THAT(ender, HasSubstr("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"));
  EXPECT_THAT(ender, HasSubstr("<cPais>639</cPais>"));
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML,
              HasSubstr("<dest><idEstrangeiro>AR-30-71234567-9</idEstrangeiro><xNome>"));
}

TEST_F(TNFeWCore, MunicipalitiesAreCompletedFromTheStateFilesOnRequest) {
  TNFe nfe = testing::MakeNFe55();
  nfe.Emit.EnderEmit.cMun = 0;  // name only: the code is looked up
  nfe.Dest.EnderDest.xMun.clear();  // code only: the name is looked up
  TNFeW w(nfe);
  w.GerarXML();
  // Without the option the zero is written as it is, and no lookup happens.
  EXPECT_THAT(Elemento(w.Gerador().ArquivoFormatoXML, "enderEmit"), HasSubstr("<cMun>0</cMun>"));

  // Options are changed on the same writer, between runs, and take effect at the next GerarXML.
  w.Opcoes().NormatizarMunicipios = true;
  w.Opcoes().PathArquivoMunicipios = std::string(VST_DATA_DIR) + "/MunIBGE";
  w.GerarXML();
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  EXPECT_THAT(Elemento(xml, "enderEmit"), HasSubstr("<cMun>3550308</cMun><xMun>SAO PAULO</xMun>"));
  EXPECT_THAT(Elemento(xml, "enderDest"), HasSubstr("<cMun>3106200</cMun><xMun>Belo Horizonte</xMun>"));
}

TEST_F(TNFeWCore, TextFormFollowsTheLayoutOfTheVersion) {
  TNFe nfe = testing::MakeNFe55();
  // For 3.00 no text layout is loaded, so the count is zero and the text form stays empty although
  // it was asked for.
  nfe.infNFe.SetVersao(3.00);
  TNFeW w(nfe);
  w.Opcoes().GerarTXTSimultaneamente = true;
  w.GerarXML();
  EXPECT_EQ(w.Gerador().LayoutArquivoTXT.Count(), 0);
  EXPECT_EQ(w.Gerador().ArquivoFormatoTXT, "");

  nfe.infNFe.SetVersao(4.00);
  w.GerarXML();
  EXPECT_GT(w.Gerador().LayoutArquivoTXT.Count(), 100);
  // Records end in CRLF and fields in a bar. The B record opens with the state and the numeric
  // code.
  EXPECT_THAT(w.Gerador().ArquivoFormatoTXT, StartsWith("A|4.00|" + nfe.infNFe.ID + "\r\nB|35|40213587|"));
}

}  // namespace
}  // namespace nfe
