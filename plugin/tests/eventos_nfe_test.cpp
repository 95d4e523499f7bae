// The event commands and the number voiding of the issued-invoice page,
// run on the main window against the demo database and the local
// authority: an invoice is sent through the invoice dialog first, so its
// row, its file and its protocol are the real ones.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "dialogo_modal.h"
#include "envio_nfe_test_util.h"
#include "foundation/chave_acesso.h"
#include "hostdb/controles_xp.h"
#include "hostdb/utils.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/inut_nfe.h"
#include "plugin/issued_invoices/events/form_carta_correcao.h"
#include "plugin/issued_invoices/events/form_eventos.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_principal.h"
#include "prompter_roteirizado.h"
#include "report/pdf_export.h"
#include "report/tests/pdf_tools.h"
#include "rtl/data_set.h"

namespace {

using plugin::TResposta;
using plugin::TTipoPrompt;

class EventosNFeTest : public vst_test::EnvioNFeTeste {
protected:
  EventosNFeTest() {
    AbrirJanelaRN(w);
    w.ConfigurarNFe(*w.NfeConsulta);
    Apontar(*w.NfeConsulta);
    w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 5, 1));
    w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 5, 31));
    // A preview shows what would be printed: the test keeps it as a PDF file.
    plugin::ImpressoraDANFE().dmDanfe().frxReport().OnPreview = [this](QDialog& d) {
      report::TPdfExport pdf;
      pdf.FileName = host_.Path() + "previa" + std::to_string(++previas_) + ".pdf";
      plugin::ImpressoraDANFE().dmDanfe().frxReport().Export(pdf);
      previa_ = pdf.FileName;
      QTimer::singleShot(0, &d, &QDialog::reject);
    };
  }
  ~EventosNFeTest() override {
    plugin::ImpressoraDANFE().dmDanfe().frxReport().OnPreview = nullptr;
    plugin::ImpressoraDANFE().SetVstNFe(nullptr);
  }

  // Order 5001 sent through the invoice dialog; the list opened on its row. Its key.
  std::string Emitir() {
    std::unique_ptr<plugin::TFormNFe> f = DialogoPedido(w, 5001);
    EXPECT_TRUE(f);
    if (!f) return {};
    f->BtCriarClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    previas_ = 0;  // the invoice's own DANFE
    Listar();
    return w.PaginaNFe->Qry_NFe->FieldByName("CHAVE").AsString();
  }
  void Listar() {
    w.PaginaNFe->Consultar1Click();
    EXPECT_FALSE(w.PaginaNFe->Qry_NFe->IsEmpty());
  }

  // Runs `acao` on the dialog of type D once the command shows it modally.
  template <class D>
  void NoDialogo(std::function<void(D&)> acao) {
    espera_.setInterval(5);
    espera_.disconnect();
    QObject::connect(&espera_, &QTimer::timeout, [this, acao] {
      if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
        espera_.stop();
        acao(*d);
      }
    });
    espera_.start();
  }

  // A correction letter typed into the dialog and sent; the dialog's proposed sequence.
  std::string Carta(const QString& texto) {
    std::string proposta;
    NoDialogo<plugin::TFormCartaCorrecao>([&](plugin::TFormCartaCorrecao& f) {
      proposta = f.ENumeroOcorrencia->text().toStdString();
      QTest::keyClicks(f.MCorrecao, texto);
      f.BtEnviar->click();
    });
    w.PaginaNFe->CartadeCorreo1->trigger();
    return proposta;
  }

  std::vector<int> Cstats(const std::string& servico) {
    std::vector<int> r;
    for (auto& l : autoridade_.Pedidos(servico)) r.insert(r.end(), l.cstats.begin(), l.cstats.end());
    return r;
  }

  plugin::TFormPrincipal w{nullptr};
  QTimer espera_;
  std::string previa_;
  int previas_ = 0;
};

TEST_F(EventosNFeTest, CorrectionLettersAreNumberedByTheAuthoritysCountAndOneOutsideTheLimitsIsRefused) {
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  vst_test::PrompterNoEscopo p;
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
  p->EsperaComeco(TTipoPrompt::Aviso, "Data/Hora: 10/05/2024 ");
  EXPECT_EQ(Carta("onde se le rua das flores, leia-se rua das palmeiras"), "1");
  const std::string aviso = p->vistos.back().texto;
  EXPECT_NE(aviso.find("\r\nStatus: 135\r\nMotivo: "), std::string::npos) << aviso;
  EXPECT_NE(aviso.find("\r\nProtocolo: 1"), std::string::npos) << aviso;
  // The memo writes capitals; the letter goes as typed there.
  EXPECT_EQ(w.NfeConsulta->EventoNFe().Evento[0].InfEvento.detEvento.xCorrecao,
            "ONDE SE LE RUA DAS FLORES, LEIA-SE RUA DAS PALMEIRAS");
  EXPECT_EQ(w.NfeConsulta->EventoNFe().idLote, 2405100900);

  // The invoice file kept only in the output folder itself is still found.
  const std::string nota = w.NfeConsulta->LocalizarArquivoNFe(chave);
  ASSERT_NE(nota.find("/NFe/"), std::string::npos) << nota;
  std::filesystem::rename(nota, host_.Path() + "docs/" + chave + "-nfe.xml");
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
  p->EsperaComeco(TTipoPrompt::Aviso, "Data/Hora: ");
  EXPECT_EQ(Carta("quantidade de volumes: onde se le 3, leia-se 4"), "2");
  EXPECT_EQ(Cstats("NFeRecepcaoEvento4"), (std::vector<int>{128, 135, 128, 135}));
  const std::string pasta = host_.Path() + "docs/Evento/CCe/";
  for (const char* seq : {"01", "02"})
    EXPECT_TRUE(rtl::FileExists(pasta + "110110" + chave + seq + "-procEventoNFe.xml")) << seq;

  // Below the 15 characters the letter must have: the authority refuses it, the command says why
  // and shows the letter again with its text, which is then completed and sent.
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
  p->EsperaComeco(TTipoPrompt::Erro, "Ocorreu o seguinte erro ao enviar a carta de correção:\r\nCódigo:");
  p->EsperaComeco(TTipoPrompt::Aviso, "Data/Hora: ");
  {
    QStringList vistas;
    vst_test::DialogosModais<plugin::TFormCartaCorrecao> dialogos([&](plugin::TFormCartaCorrecao& f) {
      vistas << f.ENumeroOcorrencia->text() + "|" + f.MCorrecao->toPlainText();
      QTest::keyClicks(f.MCorrecao, vistas.size() == 1 ? QStringLiteral("curta") : QStringLiteral(" de volumes"));
      f.BtEnviar->click();
    });
    w.PaginaNFe->CartadeCorreo1->trigger();
    EXPECT_EQ(vistas, (QStringList{"3|", "3|CURTA"}));
  }
  const std::string erro = p->vistos[p->vistos.size() - 2].texto;
  EXPECT_NE(erro.find("Código:493\r\nMotivo: "), std::string::npos) << erro;
  EXPECT_EQ(w.NfeConsulta->EventoNFe().Evento[0].InfEvento.detEvento.xCorrecao, "CURTA DE VOLUMES");
  EXPECT_TRUE(rtl::FileExists(pasta + "110110" + chave + "03-procEventoNFe.xml"));

  // Closing the dialog sends nothing.
  p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
  NoDialogo<plugin::TFormCartaCorrecao>([](plugin::TFormCartaCorrecao& f) { f.BtFechar->click(); });
  w.PaginaNFe->CartadeCorreo1->trigger();
  EXPECT_EQ(Cstats("NFeRecepcaoEvento4").size(), 8u);
}

TEST_F(EventosNFeTest, ThePrintOfAChosenEventShowsThatEvent) {
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  const char* cartas[] = {"peso bruto: onde se le 10 kg, leia-se 12 kg",
                          "endereco de entrega: onde se le numero 15, leia-se numero 51"};
  for (const char* c : cartas) {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
    p->EsperaComeco(TTipoPrompt::Aviso, "Data/Hora: ");
    Carta(QString::fromUtf8(c));
  }
  const char* pergunta =
      "Deseja abrir por arquivo XML?\rEm caso afirmativo: Selecione a NF-e na primeira opção e o Evento na segunda";

  // By the list: the events the authority holds, the second letter chosen.
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, pergunta, TResposta{false, {}});
    QStringList itens;
    NoDialogo<plugin::TFormEventos>([&](plugin::TFormEventos& f) {
      for (int i = 0; i < f.CEventos->count(); ++i) itens << f.CEventos->itemText(i);
      f.CEventos->setCurrentIndex(1);
      f.BtImprimir->click();
    });
    w.PaginaNFe->Imprimir2->trigger();
    EXPECT_EQ(itens, (QStringList{"110110 - Carta de Correcao NS:1", "110110 - Carta de Correcao NS:2"}));
  }
  ASSERT_FALSE(previa_.empty());
  report_test::Keep(previa_);
  std::string texto = report_test::PdfText(previa_);
  EXPECT_NE(texto.find("LEIA-SE NUMERO 51"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("LEIA-SE 12 KG"), std::string::npos) << texto;
  EXPECT_NE(texto.find("CARTA DE CORREÇÃO"), std::string::npos) << texto;
  EXPECT_EQ(plugin::ImpressoraDANFE().PathPDF(), host_.Path() + "docs/");
  EXPECT_EQ(plugin::ImpressoraDANFE().FastFileEvento, host_.Path() + "Report/EVENTOS.fr3");

  // By file: the invoice, then the event file of the first letter.
  const std::string nota = w.NfeConsulta->LocalizarArquivoNFe(chave);
  const std::string evento = host_.Path() + "docs/Evento/CCe/110110" + chave + "01-procEventoNFe.xml";
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, pergunta);
    p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, nota});
    p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, evento});
    NoDialogo<plugin::TFormEventos>([](plugin::TFormEventos& f) { f.BtImprimir->click(); });
    w.PaginaNFe->Imprimir2->trigger();
  }
  texto = report_test::PdfText(previa_);
  EXPECT_NE(texto.find("LEIA-SE 12 KG"), std::string::npos) << texto;

  // A chosen invoice of another issuer is refused before it is queried; a chosen event file
  // with a document type declaration is never read.
  const std::string alheia = host_.Path() + "alheia-nfe.xml";
  {
    // The PB issuer's CNPJ in the key and as the emitter, with the key's own check digit.
    std::string outra = chave.substr(0, 6) + "12345678000195" + chave.substr(20, 23);
    int digito = 0;
    ASSERT_TRUE(foundation::CalcularDigitoChave(digito, outra));
    outra += std::to_string(digito);
    rtl::WriteFileBytes(alheia, rtl::StringReplace(rtl::StringReplace(rtl::ReadFileBytes(nota), chave, outra),
                                                   "11222333000181", "12345678000195"));
  }
  const std::string doctype = host_.Path() + "doctype.xml";
  rtl::WriteFileBytes(doctype, "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
                                   rtl::ReadFileBytes(evento));
  const size_t consultas = autoridade_.Pedidos("NFeConsultaProtocolo4").size();
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, pergunta);
    p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, alheia});
    p->EsperaComeco(TTipoPrompt::Erro, "A NF-e do arquivo não é do emitente selecionado: ");
    w.PaginaNFe->Imprimir2->trigger();
  }
  EXPECT_EQ(autoridade_.Pedidos("NFeConsultaProtocolo4").size(), consultas);
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, pergunta);
    p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, nota});
    p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, doctype});
    p->EsperaComeco(TTipoPrompt::Erro, "O arquivo não pode ser lido: declaração DOCTYPE não é aceita");
    NoDialogo<plugin::TFormEventos>([](plugin::TFormEventos& f) { f.BtImprimir->click(); });
    w.PaginaNFe->Imprimir2->trigger();
  }

  // The list offers the event whose file is gone: the command names the file it looked for.
  std::filesystem::remove(host_.Path() + "docs/Evento/CCe/110110" + chave + "02-procEventoNFe.xml");
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, pergunta, TResposta{false, {}});
    p->Espera(TTipoPrompt::Aviso, "Arquivo de evento não encontrado: " + host_.Path() + "docs/Evento/CCe/110110" +
                                      chave + "02-ProcEventoNFe.xml");
    NoDialogo<plugin::TFormEventos>([](plugin::TFormEventos& f) {
      f.CEventos->setCurrentIndex(1);
      f.BtImprimir->click();
    });
    w.PaginaNFe->Imprimir2->trigger();
  }
  EXPECT_EQ(previas_, 2);
}

// The refusals before anything is loaded, on rows that have no file.
TEST_F(EventosNFeTest, TheLetterIsRefusedForAnUnauthorisedOrOldInvoice) {
  const std::string chave = std::string("2405") + "11222333000181" + "55001000000777" + "1000007771";
  Executar({"INSERT INTO NFE (NUMERO, STATUS, PESSOA_F_J, CNPJ, UF_DESTINO, TOTAL_NFE, E_S, DATA_EMISSAO, EMITENTE, "
            "CHAVE) VALUES (777, 'AUTORIZADA', 'J', '45678901000175', 'RN', 10, 'S', '2024-04-10', '" +
            std::string(vst_test::kRazaoRN) + "', '" + chave + "')"});
  w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 1, 1));
  Listar();
  auto servidor = [&](int dia, int mes) {
    rtl::TClientDataSet seg00;
    seg00.FieldDefs().Add("CURRENT_DATE", rtl::ftDate);
    seg00.CreateDataSet();
    seg00.AppendRecord({rtl::Variant::FromDateTime(rtl::EncodeDate(2024, mes, dia))});
    seg00.SaveToFile(host_.Path() + "TempData/seg00.data");
  };
  const std::string nao = "Não é possível criar um evento para essa NF-e: ";
  struct Caso {
    const char* status;
    int dia, mes;  // server date; 0: no cache file
    TTipoPrompt tipo;
    std::string texto;
  } casos[] = {
      {"AUTORIZADA", 0, 0, TTipoPrompt::Aviso, "Arquivo não encontrado"},
      {"AUTORIZADA", 10, 5, TTipoPrompt::Aviso, "Arquivo não encontrado"},  // 30 days
      {"AUTORIZADA", 11, 5, TTipoPrompt::Erro, nao + "Ultrapassou 30 dias desde a emissão"},
      {"CANCELADA", 0, 0, TTipoPrompt::Erro, nao + "Não autorizada"},
  };
  std::filesystem::create_directories(host_.Path() + "TempData");
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.dia));
    Executar({"UPDATE NFE SET STATUS = '" + std::string(c.status) + "' WHERE NUMERO = 777"});
    std::filesystem::remove(host_.Path() + "TempData/seg00.data");
    if (c.dia) servidor(c.dia, c.mes);
    Listar();
    vst_test::PrompterNoEscopo p;
    p->Espera(c.tipo, c.texto);
    w.PaginaNFe->CartadeCorreo1->trigger();
  }
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao,
              "Deseja abrir por arquivo XML?\rEm caso afirmativo: Selecione a NF-e na primeira opção e o Evento na "
              "segunda",
              TResposta{false, {}});
    p->Espera(TTipoPrompt::Aviso, "Arquivo da NF-e não encontrado");
    w.PaginaNFe->Imprimir2->trigger();
  }
  EXPECT_TRUE(autoridade_.Pedidos("NFeConsultaProtocolo4").empty());
}

TEST_F(EventosNFeTest, AVoidedRangeIsAnsweredWith102AndPrints) {
  const char* titulo = "WebServices Inutilização ";
  auto faixa = [&](vst_test::TPrompterRoteirizado& p, std::vector<std::string> respostas) {
    const char* perguntas[] = {"Ano", "Modelo", "Serie", "Número Inicial", "Número Final", "Justificativa"};
    for (size_t i = 0; i < respostas.size(); ++i) p.Espera(TTipoPrompt::Entrada, perguntas[i], {true, respostas[i]});
  };
  // Cancelling the fourth prompt sends nothing; an answer that is no number stops before sending.
  {
    vst_test::PrompterNoEscopo p;
    faixa(*p, {"24", "55", "1"});
    p->Espera(TTipoPrompt::Entrada, "Número Inicial", {false, {}});
    w.PaginaNFe->InutilizarFaixa1->trigger();
    EXPECT_EQ(p->vistos.back().titulo, titulo);
  }
  // An answer that is no number is refused at once and asked again with the typed text.
  {
    vst_test::PrompterNoEscopo p;
    faixa(*p, {"24", "55", "1", "1O"});
    p->Espera(TTipoPrompt::Erro, "Número Inicial: '1O' não é um número inteiro válido");
    p->Espera(TTipoPrompt::Entrada, "Número Inicial", {false, {}});
    w.PaginaNFe->InutilizarFaixa1->trigger();
    EXPECT_EQ(p->vistos.back().valor, "1O");
  }
  EXPECT_TRUE(autoridade_.Pedidos("NFeInutilizacao4").empty());

  // A two-digit year, then a range of one number.
  for (const char* ultimo : {"12", "20"}) {
    vst_test::PrompterNoEscopo p;
    const std::string primeiro = std::string(ultimo) == "12" ? "10" : "20";
    faixa(*p, {"24", "55", "1", primeiro, ultimo, "NUMERACAO PULADA POR FALHA DO SISTEMA"});
    p->EsperaComeco(TTipoPrompt::Aviso, "");
    w.PaginaNFe->InutilizarFaixa1->trigger();
    const nfe::TNFeInutilizacao& inu = w.NfeConsulta->WebServices().Inutilizacao;
    EXPECT_EQ(inu.cStat, 102);
    EXPECT_EQ(p->vistos.back().texto, inu.xMotivo);
    auto nove = [](const std::string& n) { return std::string(9 - n.size(), '0') + n; };
    EXPECT_EQ(inu.ID, "ID" "24" "24" "11222333000181" "55" "001" + nove(primeiro) + nove(ultimo));
  }
  EXPECT_EQ(Cstats("NFeInutilizacao4"), (std::vector<int>{102, 102}));

  // The processed voiding read back into the component, as its print shows it.
  const nfe::TNFeInutilizacao& inu = w.NfeConsulta->WebServices().Inutilizacao;
  ASSERT_TRUE(rtl::FileExists(inu.ArquivoProcInut)) << inu.ArquivoProcInut;
  nfe::TRetInutNFe& ret = w.NfeConsulta->InutNFe().RetInutNFe;
  ret.Leitor().Arquivo = rtl::ReadFileBytes(inu.ArquivoProcInut);
  ASSERT_TRUE(ret.LerXml());
  nfe::TVstNFeDANFEFR& danfe = plugin::ImpressoraDANFE();
  danfe.FastFileInutilizacao = host_.Path() + "Report/INUTILIZACAO.fr3";
  danfe.SetPathPDF(host_.Path() + "pdf");
  danfe.ImprimirINUTILIZACAOPDF();
  report_test::Keep(danfe.ArquivoPDF());
  const std::string texto = report_test::PdfText(danfe.ArquivoPDF());
  for (const std::string& s : {std::string("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-e"), std::string("11.222.333/0001-81"),
                               std::string("NUMERACAO PULADA POR FALHA DO SISTEMA"), inu.nProt})
    EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;

  // A range the authority refuses: its reason, then the six prompts again with what was typed.
  {
    vst_test::PrompterNoEscopo p;
    faixa(*p, {"24", "55", "1", "11", "25", "NUMERACAO PULADA POR FALHA DO SISTEMA"});  // overlaps 10 to 12
    p->EsperaComeco(TTipoPrompt::Erro, "");
    p->Espera(TTipoPrompt::Entrada, "Ano", {false, {}});
    w.PaginaNFe->InutilizarFaixa1->trigger();
    EXPECT_EQ(w.NfeConsulta->WebServices().Inutilizacao.cStat, 256);
    EXPECT_NE(p->vistos[6].texto.find(w.NfeConsulta->WebServices().Inutilizacao.xMotivo), std::string::npos)
        << p->vistos[6].texto;
    EXPECT_EQ(p->vistos.back().valor, "24");
  }
}

}  // namespace
#endif
