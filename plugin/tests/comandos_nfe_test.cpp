// The query, print, service-status and cancellation commands of the main
// window against the local authority, on an invoice issued through the
// invoice dialog from a demo order.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QComboBox>
#include <QAction>
#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "envio_nfe_test_util.h"
#include "foundation/chave_acesso.h"
#include "gravacao_teste.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "plugin/issued_invoices/cancellation/cancelar_nfe.h"
#include "plugin/issued_invoices/consultar_nfe.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/services/arquivo_escolhido.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/services/lote_evento.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/tratar_excecao.h"
#include "prompter_roteirizado.h"
#include "report/tests/pdf_tools.h"
#include "rtl/exception.h"

namespace {

using plugin::TTipoPrompt;

// Long enough for the authority to accept, unlike the "curta" that a later test types first.
const char* kJustificativa = "Cancelamento por erro na digitacao do pedido";

// Runs f and hands back the text of its exception, so that a test can compare the message. When f
// throws nothing the result is "(nada)", which matches no expected message and so fails the
// comparison readably. An exception that does not derive from std::exception passes through to the
// test framework.
std::string Mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

// Fixture with the main window open on the RN issuer and the invoice printer writing to a PDF in
// the test's own folder. A test starts with Emitir(), which leaves the new invoice as the page's
// current row; the row commands then act on that row, and the file commands on a path the scripted
// prompter hands them.
class ComandosNFeTest : public vst_test::EnvioNFeTeste {
protected:
  ComandosNFeTest() {
    AbrirJanelaRN(w);
    Emitente(vst_test::kRazaoRN);
    plugin::ConfigurarImpressoraDANFE(danfe);
    danfe.dmDanfe().frxReport().PrintOptions.OutputFile = impresso_;
    // The preview is closed at once; the commands print to the file.
    danfe.dmDanfe().frxReport().OnPreview = [](QDialog& d) { QTimer::singleShot(0, &d, &QDialog::reject); };
    // The page lists invoices by date, so the range covers May 2024, the month of the authority's
    // replies checked below.
    w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 5, 1));
    w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 5, 31));
  }
  // The printer is a reference to an object the fixture does not own, so what the constructor and
  // Emitir() changed on it is put back here. Otherwise a later user would print to a path in this
  // test's folder.
  ~ComandosNFeTest() override {
    danfe.dmDanfe().frxReport().OnPreview = nullptr;
    danfe.dmDanfe().frxReport().PrintOptions.OutputFile.clear();
    danfe.MostrarPreview = true;
  }

  // The issuer selected, and the main window's component configured for it and pointed at the authority.
  void Emitente(const char* razao) {
    // The match is on the end of the entry, so the list may show something before the name. A name
    // that is not in the list gives index -1, which clears the selection.
    w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(razao), Qt::MatchEndsWith));
    // Configured first and pointed at the authority last, so that the address is set on the
    // component as the issuer's row left it. Selecting another issuer needs both steps again.
    w.ConfigurarNFe(*w.NfeConsulta);
    Apontar(*w.NfeConsulta);
  }

  // Order 5001 issued through the dialog; the page lists it as its current row; its key.
  std::string Emitir() {
    {
      // The inner block ends this prompter before the caller creates its own. The dialog is
      // declared after it and is therefore destroyed first.
      vst_test::PrompterNoEscopo p;
      std::unique_ptr<plugin::TFormNFe> f = DialogoPedido(w, 5001);
      // An ASSERT cannot be used in a function that returns a value, so a missing dialog gives an
      // empty key, and the caller's check for 44 characters stops the test.
      EXPECT_TRUE(f);
      if (!f) return "";
      f->BtCriarClick();
      EXPECT_EQ(f->result(), QDialog::Accepted);
    }
    // From here the commands print without the preview; the destructor turns it on again.
    danfe.MostrarPreview = false;
    plugin::LigarImpressora(*w.NfeConsulta);
    // The query is run again so that the list includes the invoice just issued. Locate then moves
    // to it, and the key is read from that current row.
    w.PaginaNFe->Consultar1Click();
    EXPECT_TRUE(w.PaginaNFe->Qry_NFe->Locate("NUMERO", rtl::Variant(1001)));
    return plugin::ChaveDaLinha(*w.PaginaNFe);
  }

  // What pdfinfo reports about the PDF, page size included. The tool must be on the search path; a
  // wait beyond 30 seconds fails the check but does not stop the test.
  static std::string InfoPdf(const std::string& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput().toStdString();
  }

  // The text of the last print; the "-" makes pdftotext write to standard output instead of a
  // file. Tests delete the PDF before a print, since a leftover one would pass for the new one.
  std::string Pdf() {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QString::fromStdString(impresso_), QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput().toStdString();
  }

  // The invoice file moved from the NFe folder to the output folder itself.
  void SoNaPastaDeSaida(const std::string& chave) {
    const std::string antes = plugin::LocalizarArquivoNFe(*w.NfeConsulta, chave);
    // An ASSERT leaves just this helper, not the calling test. It makes sure the file really was
    // in the NFe folder, so that the move changes where the next search has to look.
    ASSERT_NE(antes.find("/NFe/"), std::string::npos) << antes;
    std::filesystem::rename(antes, saida_ + chave + "-nfe.xml");
  }

  // Ends in a slash so that file names can be appended directly, and so that it equals the folder
  // paths the program reports.
  std::string saida_ = host_ / "docs/";
  std::string impresso_ = host_ / "impresso.pdf";
  plugin::TFormPrincipal w{nullptr};
  nfe::TVstNFeDANFEFR& danfe = plugin::ImpressoraDANFE();
};

// One sequence on a single invoice, where the files a step leaves are the input of the next: query
// by row, service status, reprint, query and print by key or file, and at last a row without a
// file. Reordering the steps changes which file the commands find.
TEST_F(ComandosNFeTest, QueryReprintAndServiceStatus) {
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  vst_test::PrompterNoEscopo p;
  // Answers are queued before the command runs, because it opens its dialogs and waits for them
  // inside the call.
  p->EsperaComeco(TTipoPrompt::Aviso, "Autorizado o uso da NF-e");
  w.PaginaNFe->Consultar3->trigger();  // the page's menu entry
  EXPECT_EQ(w.NfeConsulta->WebServices().Consulta.cStat, 100);

  p->EsperaComeco(TTipoPrompt::Aviso, "tpAmb: 2\r\nverAplic: ");
  w.PaginaPedidos->BtStatusServico->click();
  const std::string status = p->vistos.back().texto;
  // The reply is checked as one run of lines, which fixes the order of the fields as well as their
  // values; 24 is the code of the state of Rio Grande do Norte. The time of receipt varies, so the
  // comparison stops after the date.
  EXPECT_NE(status.find("\r\ncStat: 107\r\nxMotivo: Serviço em Operação\r\ncUF: 24\r\ndhRecbto: 10/05/2024"),
            std::string::npos)
      << status;
  EXPECT_NE(status.find("\r\ndhRetorno: \r\nxObs: "), std::string::npos) << "no return time: nothing shown";

  // The reprint, from the file where the issue saved it, then from the output folder itself.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    // Without this the second pass could succeed on the PDF of the first.
    std::filesystem::remove(impresso_);
    plugin::Imprimir1Click(*w.PaginaNFe);
    const std::string texto = Pdf();
    // The number is printed with nine digits in groups of three: 1001 becomes 000001001 and then
    // 000.001.001.
    EXPECT_NE(texto.find("Nº 000.001.001"), std::string::npos) << texto;
    EXPECT_NE(texto.find("45.678.901/0001-75"), std::string::npos);
    EXPECT_NE(texto.find(foundation::FormatarChaveAcesso(chave)), std::string::npos);
    // A print leaves no invoice loaded in the shared component, so the next command does not start
    // with this one.
    EXPECT_TRUE(w.NfeConsulta->NotasFiscais().Empty());
    EXPECT_EQ(danfe.PathPDF(), saida_);
    // The first pass prints from the NFe folder; the move then forces the second to find the file
    // in the output folder.
    if (vez == 0) SoNaPastaDeSaida(chave);
  }

  // By a typed key, and by a chosen file (which it prints too).
  p->Espera(TTipoPrompt::Entrada, "Chave da NF-e:", {true, chave});
  p->EsperaComeco(TTipoPrompt::Aviso, "Autorizado o uso da NF-e");
  plugin::Consultar2Click(*w.PaginaNFe);
  // The chosen file is never rewritten: the query's copy goes to the document folder.
  const std::string escolhido = host_ / "escolhida.xml";
  // The comment appended after the root element keeps the XML well formed but makes the bytes
  // differ from the saved invoice. If the query wrote its own copy over the chosen file, the
  // comparison below would show it.
  rtl::WriteFileBytes(escolhido, rtl::ReadFileBytes(saida_ + chave + "-nfe.xml") + "\n<!-- do cliente -->\n");
  const std::string antes = rtl::ReadFileBytes(escolhido);
  p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, escolhido});
  p->EsperaComeco(TTipoPrompt::Aviso, "Autorizado o uso da NF-e");
  plugin::ConsultarpeloXML1Click(*w.PaginaNFe);
  EXPECT_EQ(p->vistos.back().texto.find("Autorizado"), 0u);
  EXPECT_EQ(rtl::ReadFileBytes(escolhido), antes);
  // Unlike the prints, the query by file leaves its invoice loaded, and the name that invoice
  // computes for itself must exist on disk.
  EXPECT_TRUE(rtl::FileExists(w.NfeConsulta->NotasFiscais()[0].CalcularNomeArquivoCompleto()));
  EXPECT_EQ(w.OpenDialog1.InitialDir, saida_);
  EXPECT_EQ(w.OpenDialog1.Filter,
            "Arquivos NFE (*-nfe.XML)|*-nfe.XML|Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*");
  std::filesystem::remove(impresso_);
  p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, saida_ + chave + "-nfe.xml"});
  plugin::ImprimirpeloXML1Click(*w.PaginaNFe);
  EXPECT_NE(Pdf().find(foundation::FormatarChaveAcesso(chave)), std::string::npos);
  EXPECT_TRUE(w.NfeConsulta->NotasFiscais().Empty());

  // A consumer invoice (model 65) chosen by file prints on its roll with the NFC-e template.
  std::string xml = rtl::ReadFileBytes(saida_ + chave + "-nfe.xml");
  // Turns the saved invoice into a model 65 one. Both tags have 13 characters, so the replacement
  // leaves the length of the text unchanged.
  const size_t mod = xml.find("<mod>55</mod>");
  ASSERT_NE(mod, std::string::npos);
  xml.replace(mod, 13, "<mod>65</mod>");
  // The supplement with the QR code goes right before the signature, the place the invoice layout
  // gives it.
  const size_t assinatura = xml.find("<Signature");
  ASSERT_NE(assinatura, std::string::npos);
  xml.insert(assinatura, "<infNFeSupl><qrCode><![CDATA[http://hom.nfce.set.rn.gov.br/consultarNFCe.aspx?p=" + chave +
                             "|2|2|1|ABCDEF]]></qrCode><urlChave>www.set.rn.gov.br/nfce/consulta</urlChave></infNFeSupl>");
  const std::string nfce = host_ / "nfce-nfe.xml";
  rtl::WriteFileBytes(nfce, xml);
  std::filesystem::remove(impresso_);
  p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, nfce});
  plugin::ImprimirpeloXML1Click(*w.PaginaNFe);
  const std::string rolo = Pdf();
  EXPECT_NE(rolo.find("DANFE NFC-e"), std::string::npos) << rolo;
  // pdfinfo gives sizes in points, 72 to the inch: 227 / 72 * 25.4 is about 80 mm, the width of a
  // receipt roll, where an A4 page would show 595.
  EXPECT_NE(InfoPdf(impresso_).find("227 x"), std::string::npos);
  // The QR code is drawn, not written as page text, so it is decoded from the PDF. Its content
  // must be the address alone, without the CDATA wrapper it had in the XML.
  const std::vector<std::string> codigos = report_test::ReadBarcodes(impresso_, 1, host_.Path());
  EXPECT_NE(std::find(codigos.begin(), codigos.end(),
                      "QR-Code:http://hom.nfce.set.rn.gov.br/consultarNFCe.aspx?p=" + chave + "|2|2|1|ABCDEF"),
            codigos.end())
      << rtl::Join(codigos, "\n");
  EXPECT_TRUE(rtl::EndsStr("/DANFeRetrato.fr3", danfe.FastFile));  // the next print is an A4 one again

  // A row whose file is nowhere.
  for (std::string f; !(f = plugin::LocalizarArquivoNFe(*w.NfeConsulta, chave)).empty();) std::filesystem::remove(f);
  // The search returns one path at a time, and the steps above may have left copies in several
  // folders, so the loop deletes until it finds nothing more.
  p->Espera(TTipoPrompt::Aviso, "Arquivo não encontrado");
  plugin::Imprimir1Click(*w.PaginaNFe);
}

// Goes through the answers a cancellation by row can get: the user backing out, a refusal,
// acceptance and a duplicate. The database rows are checked after the last two, and the reprints
// in between depend on what the acceptance stored.
TEST_F(ComandosNFeTest, CancellationByRowMarksTheRowAndFreesTheOrdersNumber) {
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  // The issue wrote the invoice's number on the order. Checking it first gives the "0" after the
  // cancellation its meaning.
  EXPECT_EQ("1001", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));
  SoNaPastaDeSaida(chave);
  {
    vst_test::PrompterNoEscopo p;
    // The user can back out twice: by saying no to the question, or by saying yes and then closing
    // the justification.
    p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente cancelar essa NFe?", {false, {}});
    plugin::CancelarNFe1Click(*w.PaginaNFe);
    p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente cancelar essa NFe?");
    p->Espera(TTipoPrompt::Entrada, "Justificativa", {false, {}});
    plugin::CancelarNFe1Click(*w.PaginaNFe);
  }
  // The authority's own list of received requests shows that neither attempt sent an event.
  EXPECT_TRUE(autoridade_.Pedidos("NFeRecepcaoEvento4").empty());

  // A justification the authority refuses: its reason, then the typed text asked again.
  vst_test::PrompterNoEscopo p;
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente cancelar essa NFe?");
  p->Espera(TTipoPrompt::Entrada, "Justificativa", {true, "curta"});
  p->EsperaComeco(TTipoPrompt::Erro, "Motivo: ");
  p->Espera(TTipoPrompt::Entrada, "Justificativa", {true, kJustificativa});
  p->EsperaComeco(TTipoPrompt::Aviso, "Motivo: Evento registrado e vinculado a NF-e\rChave: " + chave +
                                          "\rTipo de Evento: 110111\rData/Hora do Registro de Evento: 10/05/2024 ");
  plugin::CancelarNFe1Click(*w.PaginaNFe);
  // The prompts seen so far are 0 the question, 1 the first justification, 2 the refusal and 3 the
  // justification again, which must open with the text typed before.
  EXPECT_EQ(p->vistos[3].valor, "curta");
  const nfe::TRetInfEvento& r = w.NfeConsulta->WebServices().EnvEvento.RetEventoNFe().retEvento[0].RetInfEvento;
  EXPECT_EQ(r.cStat, 135);
  // Taken from "\rProtocolo: " to the end of the text, so the comparison also proves that nothing
  // follows the protocol. Were the label missing, substr would throw and fail the test.
  EXPECT_EQ(p->vistos.back().texto.substr(p->vistos.back().texto.find("\rProtocolo: ")), "\rProtocolo: " + r.nProt);

  const std::string evento = plugin::LocalizarArquivoEventoNFe(*w.NfeConsulta, foundation::teCancelamento, chave, 1);
  EXPECT_NE(evento.find("/Evento/Cancelamento/"), std::string::npos) << evento;
  // The saved file holds the event together with the authority's reply, which is what
  // procEventoNFe wraps; the reprints below take the protocol from it.
  EXPECT_NE(rtl::ReadFileBytes(evento).find("<procEventoNFe"), std::string::npos);

  const std::string onde = " from nfe where chave = '" + chave + "'";
  EXPECT_EQ(Valor("select status" + onde), "CANCELADA");
  EXPECT_EQ(Valor("select protocolo" + onde), r.nProt);
  // After a cancellation this column holds the time the event was registered, as text. In the
  // format "nn" stands for minutes, since "mm" is the month.
  EXPECT_EQ(Valor("select recibo" + onde), rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", r.dhRegEvento));
  EXPECT_EQ(Valor("select mensagem" + onde), r.xMotivo);
  EXPECT_EQ("0", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));

  p->EsperaComeco(TTipoPrompt::Aviso, "Cancelamento de NF-e homologado");
  plugin::Consultar3Click(*w.PaginaNFe);
  EXPECT_EQ(w.NfeConsulta->WebServices().Consulta.cStat, 101);

  // Reprinted from its row or from its file, it prints as cancelled under the cancellation's protocol:
  // from the saved cancellation event, or from the row alone once that file is gone.
  const std::string cancelamento = r.nProt + " - " + rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", r.dhRegEvento);
  // Reprints by file or by row and returns the text of the new PDF. It also checks that the
  // cancelled mark and its protocol are gone from the shared printer, where they would otherwise
  // show on the next invoice.
  auto reimpresso = [&](bool porArquivo) {
    std::filesystem::remove(impresso_);
    if (porArquivo) {
      p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, saida_ + chave + "-nfe.xml"});
      plugin::ImprimirpeloXML1Click(*w.PaginaNFe);
    } else {
      plugin::Imprimir1Click(*w.PaginaNFe);
    }
    EXPECT_FALSE(danfe.NFeCancelada);  // the mark ends with the reprint
    EXPECT_TRUE(danfe.ProtocoloNFe.empty());
    return Pdf();
  };
  // The rows in memory date from before the cancellation, so the query runs again and the invoice
  // is located anew.
  w.PaginaNFe->Consultar1Click();
  ASSERT_TRUE(w.PaginaNFe->Qry_NFe->Locate("NUMERO", rtl::Variant(1001)));
  for (bool porArquivo : {false, true}) {
    SCOPED_TRACE(porArquivo);
    const std::string texto = reimpresso(porArquivo);
    EXPECT_NE(texto.find("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"), std::string::npos) << texto;
    EXPECT_NE(texto.find(cancelamento), std::string::npos) << texto;
    EXPECT_EQ(texto.find("PROTOCOLO DE AUTORIZAÇÃO DE USO"), std::string::npos);
  }
  // Without the event file the two ways part. The row still carries the protocol and time, so it
  // prints as cancelled; the invoice file knows just its authorisation and prints that.
  std::filesystem::remove(evento);
  EXPECT_NE(reimpresso(false).find(cancelamento), std::string::npos);
  EXPECT_NE(reimpresso(true).find("PROTOCOLO DE AUTORIZAÇÃO DE USO"), std::string::npos);  // a file, nothing else known

  // Any other answer leaves both rows as they are.
  Executar({"UPDATE NFE SET STATUS = 'AUTORIZADA' WHERE CHAVE = '" + chave + "'",
            "UPDATE PEDIDOS_MESTRE SET NUMERO_NFE = 1001 WHERE PEDIDO = 5001"});
  // The rows were put back by hand, but the authority still remembers the first cancellation and
  // answers 573. Closing the justification that is asked again ends the command.
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente cancelar essa NFe?");
  p->Espera(TTipoPrompt::Entrada, "Justificativa", {true, kJustificativa});
  p->EsperaComeco(TTipoPrompt::Erro, "Motivo: ");
  p->Espera(TTipoPrompt::Entrada, "Justificativa", {false, {}});
  plugin::CancelarNFe1Click(*w.PaginaNFe);
  EXPECT_EQ(p->vistos.back().valor, kJustificativa);
  EXPECT_EQ(w.NfeConsulta->EventoNFe().Evento[0].RetInfEvento.cStat, 573);  // a duplicate
  EXPECT_EQ("AUTORIZADA", Valor("select status from nfe where chave = '" + chave + "'"));
  EXPECT_EQ("1001", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));
}

// The checks run in order: the file must be readable XML, then belong to the selected issuer, and
// only then is an event sent. The same file is refused under one issuer and accepted under the
// other.
TEST_F(ComandosNFeTest, CancellationByFileChecksTheFileAndItsIssuerFirst) {
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  const std::string arquivo = plugin::LocalizarArquivoNFe(*w.NfeConsulta, chave);
  const std::string xml = rtl::ReadFileBytes(arquivo);

  // A DOCTYPE, or text that is no XML, is refused before anything is read.
  const std::string comDtd = host_ / "dtd-nfe.xml";
  // The text is taken from "<nfeProc" on, so the original XML declaration does not appear a second
  // time. The DOCTYPE is thus the one thing wrong with this file.
  rtl::WriteFileBytes(comDtd, "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
                                  xml.substr(xml.find("<nfeProc")));
  const std::string quebrado = host_ / "quebrado-nfe.xml";
  // Half of the text leaves elements unclosed.
  rtl::WriteFileBytes(quebrado, xml.substr(0, xml.size() / 2));
  struct Caso {
    std::string arquivo, erro;
  } const casos[] = {
      {comDtd, "O arquivo não pode ser lido: declaração DOCTYPE não é aceita"},
      {quebrado, "O arquivo não é um XML válido"},
  };
  for (const Caso& c : casos) {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, c.arquivo});
    // rfind with position 0 tests for a prefix, so the message may go on with the parser's
    // details.
    EXPECT_EQ(Mensagem([&] { plugin::CancelarpeloXML1Click(*w.PaginaNFe); }).rfind(c.erro, 0), 0u) << c.arquivo;
    EXPECT_TRUE(w.NfeConsulta->NotasFiscais().Empty());
  }
  // Another issuer selected: its certificate never signs this invoice's event.
  Emitente(vst_test::kRazaoPB);
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, arquivo});
    EXPECT_EQ(Mensagem([&] { plugin::CancelarpeloXML1Click(*w.PaginaNFe); }),
              "A NF-e do arquivo não é do emitente selecionado: " + chave);
  }
  // None of the three refusals above reached the authority.
  EXPECT_TRUE(autoridade_.Pedidos("NFeRecepcaoEvento4").empty());

  Emitente(vst_test::kRazaoRN);
  vst_test::PrompterNoEscopo p;
  // Chosen by file, the cancellation goes straight to the justification; the question that the row
  // command asks first is not expected here.
  p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, arquivo});
  p->Espera(TTipoPrompt::Entrada, "Justificativa", {true, kJustificativa});
  p->EsperaComeco(TTipoPrompt::Aviso, "Motivo: Evento registrado e vinculado a NF-e\rChave: " + chave);
  plugin::CancelarpeloXML1Click(*w.PaginaNFe);
  EXPECT_EQ(autoridade_.Pedidos("NFeRecepcaoEvento4").size(), 1u);
  EXPECT_EQ("CANCELADA", Valor("select status from nfe where chave = '" + chave + "'"));
  EXPECT_EQ("0", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));
  EXPECT_FALSE(plugin::LocalizarArquivoEventoNFe(*w.NfeConsulta, foundation::teCancelamento, chave, 1).empty());
}

// The invoice's row is marked first and on its own; an order the database
// refuses keeps its number, and the failure names what was not recorded.
TEST_F(ComandosNFeTest, TheCancellationMarksTheRowFirstAndReportsAnOrderLeftAsItWas) {
  // A key made by hand for a row that was never issued. Its fields include 2405 for May 2024, the
  // issuer's 11222333000181, model 55, series 001 and number 000001001.
  const std::string chave = "24240511222333000181550010000010011000010015";
  Executar({"INSERT INTO NFE (NUMERO, STATUS, CNPJ, E_S, DATA_EMISSAO, EMITENTE, CHAVE) VALUES (1001, 'AUTORIZADA', "
            "'45678901000175', 'S', '2024-05-10', 'X', '" + chave + "')",
            "UPDATE PEDIDOS_MESTRE SET NUMERO_NFE = 1001 WHERE PEDIDO IN (5001, 5002)"});
  // Created in a call of its own, because the trigger's body names the exception and needs it to
  // exist.
  Executar({"CREATE EXCEPTION E_RECUSA 'pedido bloqueado'"});
  // From here any update of a PEDIDOS_MESTRE row fails while NFE stays writable. It has to come
  // after the update above that gives both orders their number.
  Executar({"CREATE TRIGGER T_RECUSA FOR PEDIDOS_MESTRE BEFORE UPDATE AS BEGIN EXCEPTION E_RECUSA; END"});
  const rtl::TDateTime registro = rtl::EncodeDateTime(2024, 5, 10, 9, 30, 15, 0);
  // Tells the caller whether the invoice's row was marked. It has to be set even when the call
  // ends in an exception, since that is how a caller learns which half was done.
  bool linha = false;
  const std::string erro = Mensagem([&] {
    plugin::AtualizarCancelamento(*w.AIBZendro, "Evento registrado", "124240000000001", chave, "45678901000175",
                                  registro, 1001, linha);
  });
  EXPECT_EQ(erro.rfind("A NF-e 1001 (chave " + chave + ") teve o cancelamento registrado pela autoridade (protocolo "
                       "124240000000001), mas o banco de dados não gravou o número da NF-e liberado no pedido.\r\n"
                       "Motivo: ", 0),
            0u)
      << erro;
  EXPECT_NE(erro.find("pedido bloqueado"), std::string::npos) << erro;
  EXPECT_TRUE(linha);
  const std::string onde = " from nfe where chave = '" + chave + "'";
  EXPECT_EQ(Valor("select status" + onde), "CANCELADA");
  EXPECT_EQ(Valor("select protocolo" + onde), "124240000000001");
  EXPECT_EQ(Valor("select recibo" + onde), "10/05/2024 09:30:15");
  EXPECT_EQ("1001", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));

  Executar({"DROP TRIGGER T_RECUSA"});
  // The same call once the orders accept updates, with linha still true from the first attempt, as
  // in a retry.
  plugin::AtualizarCancelamento(*w.AIBZendro, "Evento registrado", "124240000000001", chave, "45678901000175",
                                registro, 1001, linha);
  // Only the recipient's own order gives its number back.
  EXPECT_EQ("0", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));
  EXPECT_EQ("1001", Valor("select numero_nfe from pedidos_mestre where pedido = 5002"));

  // The batch number is the clock's time as yymmddhhnn: 2029-12-31 23:59 gives 2912312359. That is
  // above 2147483647, the largest 32-bit signed value, so the number has to be 64 bits wide.
  rtl::ScopedClock fimDe2029(std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2029, 12, 31, 23, 59, 0, 0), -180));
  EXPECT_EQ(plugin::LoteEvento(), 2912312359LL);
}

// The order held by another connection (the host's ERP while an operator
// edits it) when the authority accepts the cancellation: the invoice's row
// is "CANCELADA" at once; the order waits for the lock, the user is told and
// asked to try again, which completes it once the lock is gone.
TEST_F(ComandosNFeTest, ACancellationAcceptedWithTheOrderLockedEndsCancelledAndCompletes) {
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  // Set before the command runs, so that its update gives up on the locked order soon and the
  // question appears.
  vst_test::EsperaDeBloqueio(host_ / "Zendro.ini", 1);
  // The other connection's update stays uncommitted, which keeps the order's record locked until
  // Liberar() is called.
  auto bloqueio = std::make_unique<vst_test::BloqueioDeLinha>(
      bancos_.Host(), "UPDATE PEDIDOS_MESTRE SET ORDEM_ENTREGA = 'EM EDIÇÃO' WHERE PEDIDO = 5001");
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente cancelar essa NFe?");
    p->Espera(TTipoPrompt::Entrada, "Justificativa", {true, kJustificativa});
    // The lock is released while this question is open: the first attempt has already failed, and
    // the "yes" then retries on a free record.
    p->EsperaComeco(TTipoPrompt::Confirmacao, "A NF-e 1001 (chave " + chave + ") teve o cancelamento registrado", {true, {}})
        .Enquanto([&] { bloqueio->Liberar(); });
    p->EsperaComeco(TTipoPrompt::Aviso, "Motivo: Evento registrado e vinculado a NF-e");
    plugin::CancelarNFe1Click(*w.PaginaNFe);
    // Prompt 2 is the question, after the confirmation (0) and the justification (1).
    const std::string& texto = p->vistos.at(2).texto;
    EXPECT_NE(texto.find("mas o banco de dados não gravou o número da NF-e liberado no pedido."), std::string::npos)
        << texto;
    // The database's own reason is passed on inside the message.
    EXPECT_NE(texto.find("update conflicts with concurrent update"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Deseja tentar gravar de novo?"), std::string::npos) << texto;
  }
  EXPECT_EQ("CANCELADA", Valor("select status from nfe where chave = '" + chave + "'"));
  EXPECT_EQ("0", Valor("select numero_nfe from pedidos_mestre where pedido = 5001"));
  // The first failure stays in the error log although the retry succeeded.
  EXPECT_NE(vst_test::LerWin1252(plugin::ArquivoLogErro()).find("A NF-e 1001 (chave " + chave + ")"),
            std::string::npos);
}

}  // namespace
#endif
