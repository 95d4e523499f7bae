// The protocol query, events and number voiding against the local authority:
// the query after authorisation and after cancellation, an unknown key, a
// cancellation and correction letters saved as processed events (valid and
// verified), a manifestation at the national environment, and the voiding
// of a range kept as a processed voiding.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include "autoridade_local.h"
#include "dfe/tests/ssl_xmlsign_test_util.h"
#include "foundation/chave_acesso.h"
#include "nfe/services/web_services.h"
#include "rtl/files.h"

namespace {

using nfe::testing::ComponenteComAutoridade;

// Each kind of processed event, and the voiding, has its own schema file, so the tests append the
// name that fits.
const std::string kSchemas = nfe::testing::kSchemasNFe;

// The tests build on the authority's memory: an invoice is authorised first and its key then
// serves for queries and events. Autorizada leaves the invoice loaded, and this matters because an
// event takes its protocol from a loaded invoice and is refused if its key is not among those
// loaded. NovoEvento adds to a list that sending does not empty, so a test that sends a second lot
// clears it in between.
class NFeEventosTest : public ComponenteComAutoridade {
protected:
  // An invoice sent and authorised; its key.
  std::string Autorizada(int nNF) {
    // Makes the new invoice the only one in the lot, so index 0 below is certain to be it.
    nfe_.NotasFiscais().Clear();
    Adicionar(nNF);
    // ASSERT_TRUE cannot be used here: it returns without a value, and this method returns a
    // string.
    EXPECT_TRUE(nfe_.Enviar(1, false));
    return nfe_.NotasFiscais()[0].NumID();
  }
  nfe::TInfEvento& NovoEvento(const std::string& chave, foundation::TfisTpEvento tipo, int seq = 1) {
    // The event is already in the lot when the reference is returned, so the caller only adds what
    // its type needs, such as xJust or xCorrecao.
    nfe::TInfEvento& e = nfe_.EventoNFe().Evento.New().InfEvento;
    e.detEvento.SetxCondUso("");  // the fixed conditions of use of the correction letter
    e.chNFe = chave;
    e.CNPJ = vst_test::kCNPJCertificado;
    e.dhEvento = rtl::EncodeDateTime(2024, 5, 10, 11, 0, 0);
    e.tpEvento = tipo;
    e.nSeqEvento = seq;
    return e;
  }
};

TEST_F(NFeEventosTest, QueryAfterAuthorisationAndUnknownKey) {
  const std::string chave = Autorizada(40);
  nfe_.NotasFiscais().Clear();
  ASSERT_TRUE(nfe_.Consultar(chave));
  nfe::TNFeConsulta& c = nfe_.WebServices().Consulta;
  EXPECT_EQ(c.cStat, 100);
  EXPECT_EQ(c.protNFe().chNFe, chave);
  EXPECT_EQ(c.nProt.size(), 15u);

  // Offset 25 is where the invoice number begins, after state (2), year and month (4), CNPJ (14),
  // model (2) and series (3). Number 000000040 becomes 000009999.
  const std::string desconhecida = vst_test::Trocar(chave, chave.substr(25, 9), "000009999");
  std::string outra = desconhecida.substr(0, 43);
  int dv = 0;
  // The new number calls for a new check digit, computed over the first 43 digits. The key is then
  // well formed, and the 217 comes from the authority not knowing it.
  foundation::CalcularDigitoChave(dv, outra);
  outra += std::to_string(dv);
  EXPECT_TRUE(nfe_.Consultar(outra));  // a refusal does not raise
  EXPECT_EQ(c.cStat, 217);
  EXPECT_EQ(vst_test::Msg([&] { c.DefinirChave("123"); }), "Chave \"123\" inválida.");
}

TEST_F(NFeEventosTest, CancellationIsSavedAsAVerifiedProcessedEventAndTheQueryThenSays101) {
  const std::string chave = Autorizada(41);
  nfe::TInfEvento& e = NovoEvento(chave, foundation::teCancelamento);
  e.detEvento.xJust = "Cancelamento por erro na digitacao do pedido";
  ASSERT_TRUE(nfe_.EnviarEvento(2405101100));
  nfe::TInfEventoCollectionItem& item = nfe_.EventoNFe().Evento[0];
  // Two levels of answer: 128 says the lot was processed, 135 that this event was registered. The
  // first says nothing about the second.
  EXPECT_EQ(nfe_.WebServices().EnvEvento.cStat, 128);
  EXPECT_EQ(item.RetInfEvento.cStat, 135);
  EXPECT_EQ(e.detEvento.nProt, nfe_.NotasFiscais()[0].NFe().procNFe.nProt) << "taken from the invoice";
  const std::string arquivo = item.RetInfEvento.NomeArquivo;
  ASSERT_TRUE(rtl::FileExists(arquivo)) << arquivo;
  // The file is named by the digits of the event Id, without its letters.
  EXPECT_TRUE(arquivo.ends_with(rtl::KeepDigits(e.Id) + "-procEventoNFe.xml"));
  const std::string proc = rtl::ReadFileBytes(arquivo);
  EXPECT_TRUE(vst_test::XmllintValida(dir_, proc, kSchemas + "procEventoCancNFe_v1.00.xsd"));
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir_, proc, vst_test::kNsNFe, "infEvento"));
  // The request went to the state, under the lot number.
  EXPECT_EQ(autoridade_.Pedidos("NFeRecepcaoEvento4").front().path, "/SP/NFeRecepcaoEvento4");

  nfe_.NotasFiscais().Clear();
  ASSERT_TRUE(nfe_.Consultar(chave));
  EXPECT_EQ(nfe_.WebServices().Consulta.cStat, 101);
  // For a cancelled invoice the query's nProt is the protocol of the cancellation, not that of the
  // authorisation.
  EXPECT_EQ(nfe_.WebServices().Consulta.nProt, item.RetInfEvento.nProt);
  EXPECT_EQ(nfe_.WebServices().Consulta.procEventoNFe().Count(), 1);

  // The invoice loaded from its processed file and queried: cancelled, no longer confirmed.
  const std::string xml = nfe_.Configuracoes().Arquivos().PathSalvar() + chave + "-nfe.xml";
  // The file was written at authorisation and knows nothing of the cancellation, so the invoice
  // loads as confirmed until it is queried.
  ASSERT_TRUE(nfe_.NotasFiscais().LoadFromFile(xml));
  ASSERT_TRUE(nfe_.NotasFiscais()[0].Confirmada());
  // Without a key, Consultar works on the loaded invoices and brings their status up to date.
  ASSERT_TRUE(nfe_.Consultar());
  EXPECT_EQ(nfe_.NotasFiscais()[0].cStat(), 101);
  EXPECT_FALSE(nfe_.NotasFiscais()[0].Confirmada());
  EXPECT_EQ(nfe_.NotasFiscais()[0].NFe().procNFe.nProt, nfe_.WebServices().Consulta.protNFe().nProt)
      << "the file keeps the authorisation protocol";
}

TEST_F(NFeEventosTest, CancellationWithoutProtocolQueriesItFirst) {
  const std::string chave = Autorizada(42);
  // Takes away the place the event would get its protocol from. The single protocol query logged
  // below shows that the component fetched it by itself before sending.
  nfe_.NotasFiscais()[0].NFe().procNFe.nProt.clear();
  NovoEvento(chave, foundation::teCancelamento).detEvento.xJust = "Cancelamento por erro na digitacao do pedido";
  ASSERT_TRUE(nfe_.EnviarEvento(1));
  EXPECT_EQ(autoridade_.Pedidos("NFeConsultaProtocolo4").size(), 1u);
  EXPECT_EQ(nfe_.EventoNFe().Evento[0].RetInfEvento.cStat, 135);
}

TEST_F(NFeEventosTest, CorrectionLettersAndARepeatedSequence) {
  const std::string chave = Autorizada(43);
  NovoEvento(chave, foundation::teCCe, 1).detEvento.xCorrecao = "Correcao do endereco de entrega do destinatario";
  ASSERT_TRUE(nfe_.EnviarEvento(1));
  EXPECT_EQ(nfe_.EventoNFe().Evento[0].RetInfEvento.cStat, 135);
  EXPECT_TRUE(vst_test::XmllintValida(dir_, nfe_.EventoNFe().Evento[0].RetInfEvento.XML,
                                      kSchemas + "procCCeNFe_v1.00.xsd"));

  // Without this the first letter would travel again in the second lot.
  nfe_.EventoNFe().Evento.Clear();
  NovoEvento(chave, foundation::teCCe, 1).detEvento.xCorrecao = "Correcao do endereco de entrega do destinatario";
  // The return value reflects the lot, not the event: it is true although the repeated sequence is
  // refused with 573. Callers have to look at each item, and a refused one has no processed XML.
  ASSERT_TRUE(nfe_.EnviarEvento(2));
  EXPECT_EQ(nfe_.EventoNFe().Evento[0].RetInfEvento.cStat, 573);
  EXPECT_TRUE(nfe_.EventoNFe().Evento[0].RetInfEvento.XML.empty());
}

TEST_F(NFeEventosTest, EventLimitsAndUnknownInvoice) {
  EXPECT_EQ(vst_test::Msg([&] { nfe_.EnviarEvento(1); }), "ERRO: Nenhum Evento adicionado ao Lote");
  // One above the limit of 20. The keys are empty, yet the error is about the count, so the count
  // is checked first.
  for (int i = 0; i < 21; ++i) NovoEvento("", foundation::teCCe);
  EXPECT_EQ(vst_test::Msg([&] { nfe_.EnviarEvento(1); }),
            "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
  nfe_.EventoNFe().Evento.Clear();
  // Once an invoice is loaded, each event's key must belong to a loaded one. This key also carries
  // number 44 but is not the key of the invoice added here.
  Adicionar(44);
  NovoEvento("35240511222333000181550010000000441000000011", foundation::teCCe);
  EXPECT_EQ(vst_test::Msg([&] { nfe_.EnviarEvento(1); }),
            "Não existe NFe com a chave [35240511222333000181550010000000441000000011] carregada");
  EXPECT_TRUE(autoridade_.Processo().Log().empty());
}

TEST_F(NFeEventosTest, ManifestationGoesToTheNationalEnvironment) {
  const std::string chave = Autorizada(45);
  // No invoice stays loaded, so the event relies on its key alone.
  nfe_.NotasFiscais().Clear();
  NovoEvento(chave, foundation::teManifDestCiencia);
  nfe_.EnviarEvento(3);
  const auto pedidos = autoridade_.Pedidos("NFeRecepcaoEvento4");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].path, "/AN/NFeRecepcaoEvento4");
  // Registered by the national environment under its own code, not the invoice's state.
  EXPECT_NE(autoridade_.Processo().RequestBody(pedidos[0].seq).find("<cOrgao>91</cOrgao>"), std::string::npos);
  // The first code is the lot's and the second the event's. The test rules out only 657 for the
  // event and leaves any other result open.
  ASSERT_EQ(pedidos[0].cstats.size(), 2u);
  EXPECT_NE(pedidos[0].cstats[1], 657);
}

TEST_F(NFeEventosTest, WithdrawnServicesNeverReachTheAuthority) {
  EXPECT_NE(vst_test::Msg([&] { nfe_.ConsultaNFeDest(vst_test::kCNPJCertificado, nfe::inTodas, foundation::ieTodos, "0"); }),
            "(nothing raised)");
  EXPECT_NE(vst_test::Msg([&] { nfe_.DownloadNFe(); }), "(nothing raised)");
  // Both calls raise before anything is sent, so the authority's log stays empty.
  EXPECT_TRUE(autoridade_.Processo().Log().empty());
}

TEST_F(NFeEventosTest, VoidingIsKeptAsAVerifiedProcessedVoiding) {
  nfe::TWebServices& ws = nfe_.WebServices();
  // The CNPJ is given with punctuation on purpose; the object keeps only its digits, as checked
  // below.
  ws.InutilizarNumeracao("11.222.333/0001-81", "Numeracao pulada por falha do sistema", 2024, 55, 1, 900, 910);
  // A reference to the component's object, so the checks inside deNovo see the result of the
  // repeated call.
  nfe::TNFeInutilizacao& i = ws.Inutilizacao;
  EXPECT_EQ(i.cStat, 102);
  EXPECT_EQ(i.CNPJ, "11222333000181");
  ASSERT_TRUE(rtl::FileExists(i.ArquivoProcInut)) << i.ArquivoProcInut;
  const std::string proc = rtl::ReadFileBytes(i.ArquivoProcInut);
  EXPECT_TRUE(vst_test::XmllintValida(dir_, proc, kSchemas + "procInutNFe_v4.00.xsd"));
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir_, proc, vst_test::kNsNFe, "infInut"));

  // The same range again: 563 and a refusal; the accepted envelope stays as
  // it was, and only where there is none the 563's is kept.
  const auto deNovo = [&] {
    EXPECT_NE(vst_test::Msg([&] {
                ws.InutilizarNumeracao("11222333000181", "Numeracao pulada por falha do sistema", 2024, 55, 1, 900, 910);
              }),
              "(nothing raised)");
    EXPECT_EQ(i.cStat, 563);
  };
  deNovo();
  EXPECT_EQ(rtl::ReadFileBytes(i.ArquivoProcInut), proc);
  // The first repeat found a file and left its bytes alone. With the file gone, the next one
  // writes the refusal under the same path.
  rtl::DeleteFile(i.ArquivoProcInut);
  deNovo();
  EXPECT_NE(rtl::ReadFileBytes(i.ArquivoProcInut).find("<cStat>563</cStat>"), std::string::npos);

  // Same base as the valid number, but the check digits are 00 instead of 81.
  EXPECT_EQ(vst_test::Msg([&] { ws.InutilizarNumeracao("11222333000100", "Numeracao pulada por falha", 2024, 55, 1, 1, 2); }),
            "CNPJ: 11222333000100, inválido.");
  // The length is measured after trimming: the text has 16 characters with its spaces, which would
  // pass the minimum of 15, but only 12 without them.
  EXPECT_EQ(vst_test::Msg([&] { ws.Inutilizacao.DefinirJustificativa("  curta demais  "); }),
            "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
}

TEST_F(NFeEventosTest, AnEventLotsFilesStayInTheEventFolderAndAVoidingsAlsoInTheVoidingFolder) {
  nfe_.Configuracoes().WebServices().Salvar = true;
  nfe_.Configuracoes().Arquivos().AdicionarLiteral = true;  // event and voiding folders of their own
  // The trailing delimiter is normalised on each folder so that they can be compared as text and
  // joined to file names.
  const std::string salvar = rtl::IncludeTrailingPathDelimiter(nfe_.Configuracoes().Arquivos().PathSalvar());
  const std::string chave = Autorizada(43);
  NovoEvento(chave, foundation::teCancelamento).detEvento.xJust = "Cancelamento por erro na digitacao do pedido";
  ASSERT_TRUE(nfe_.EnviarEvento(2405101100));
  // The folder is worked out for the current time, not for the event's 2024 date.
  const std::string eventos = rtl::IncludeTrailingPathDelimiter(nfe_.Configuracoes().Arquivos().MontarPastaEvento(
      foundation::teCancelamento, vst_test::kCNPJCertificado, rtl::Now()));
  // If both folders were the same, the pairs of checks below would contradict each other.
  ASSERT_NE(eventos, salvar);
  // Request and answer, each as plain XML and as SOAP text, all named by the lot number.
  for (const char* sufixo : {"-ped-eve.xml", "-eve.xml", "-ped-eve-soap.xml", "-eve-soap.xml"}) {
    EXPECT_TRUE(rtl::FileExists(eventos + "2405101100" + sufixo)) << sufixo;
    EXPECT_FALSE(rtl::FileExists(salvar + "2405101100" + sufixo)) << sufixo;
  }

  nfe_.WebServices().InutilizarNumeracao("11222333000181", "Numeracao pulada por falha do sistema", 2024, 55, 1,
                                         920, 921);
  const nfe::TNFeInutilizacao& i = nfe_.WebServices().Inutilizacao;
  ASSERT_EQ(i.cStat, 102);
  // A voiding has no lot number; its files take the digits of its ID.
  const std::string prefixo = rtl::KeepDigits(i.ID);
  const std::string inutilizacao = rtl::ExtractFilePath(i.ArquivoProcInut);
  for (const char* sufixo : {"-ped-inu.xml", "-inu.xml", "-ped-inu-soap.xml", "-inu-soap.xml"})
    EXPECT_TRUE(rtl::FileExists(salvar + prefixo + sufixo)) << sufixo;
  EXPECT_TRUE(rtl::FileExists(inutilizacao + prefixo + "-ped-inu.xml"));
  EXPECT_TRUE(rtl::FileExists(inutilizacao + prefixo + "-inu.xml"));
  // When the voiding folder is the save folder, the SOAP file is rightly there, so its absence can
  // be checked only when the two differ.
  if (rtl::IncludeTrailingPathDelimiter(inutilizacao) != salvar) {
    EXPECT_FALSE(rtl::FileExists(inutilizacao + prefixo + "-ped-inu-soap.xml")) << "SOAP texts stay in the save folder";
  }
}

}  // namespace
#endif
