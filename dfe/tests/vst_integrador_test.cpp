// The fiscal integrator client: the command XML, the file exchange through
// the input and output folders (with a test integrator thread), the wait and
// its time-out, the matching of the answer by session, the answer fields,
// and the web-service template sending through it.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dfe/vst_dfe.h"
#include "dfe/vst_integrador.h"
#include "family_doubles.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"
#include "ssl_test_util.h"

namespace {

namespace fs = std::filesystem;
using dfe::EComandoIntegradorException;
using dfe::EIntegradorException;
using dfe::TVstIntegrador;

// Start of the fixed clock. It shows up in the command file names as 20240517103000 and is the
// zero point for SegundosPassados.
const rtl::TDateTime kInicio = rtl::EncodeDateTime(2024, 5, 17, 10, 30, 0);

// The text of every node that an XPath expression selects, in document order;
// the command must also parse as well-formed XML.
std::vector<std::string> Selecionar(const std::string& xml, const char* caminho) {
  std::vector<std::string> r;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "comando.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // ADD_FAILURE marks the test as failed and carries on; FAIL cannot be used here because it
  // returns without a value.
  if (!doc) {
    ADD_FAILURE() << "XML mal formado: " << xml;
    return r;
  }
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  xmlXPathObjectPtr res = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(caminho), ctx);
  // An expression that yields a number or a string, such as count(), has no node set and leaves
  // the list empty.
  if (res && res->nodesetval) {
    for (int i = 0; i < res->nodesetval->nodeNr; ++i) {
      // The content comes back as a new string that must be released with xmlFree. Entities and
      // CDATA are already resolved in it, so callers compare plain values.
      xmlChar* t = xmlNodeGetContent(res->nodesetval->nodeTab[i]);
      r.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
      xmlFree(t);
    }
  }
  // The document goes last, since the result and the context still point into it.
  xmlXPathFreeObject(res);
  xmlXPathFreeContext(ctx);
  xmlFreeDoc(doc);
  return r;
}

// Builds an answer in which the session number comes first and the groups under test follow as raw
// XML.
std::string Resposta(int sessao, const std::string& resto) {
  return "<Integrador><Identificador><Valor>" + rtl::IntToStr(sessao) +
         "</Valor></Identificador>" + resto + "</Integrador>";
}

// Gives file names without their folder. Directories are left out, which is why "5.xml" does not
// appear in the session test further down.
std::vector<std::string> Arquivos(const std::string& pasta) { return rtl::ListFiles(pasta, "*"); }

class IntegradorTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(entrada_);
    fs::create_directories(saida_);
    integ_.SetPastaInput(entrada_);
    integ_.SetPastaOutput(saida_);
    integ_.OnGravarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
    // Time passes only through the pauses of the wait: seconds in no time.
    integ_.ComandoIntegrador().Aguardar = [this](int ms) {
      relogio_->Set(rtl::IncMilliSecond(relogio_->NowLocal(), ms));
    };
  }

  // Picks the log lines with a given start and returns what follows it. The colon in a prefix
  // matters: "Apagando arquivo: " does not match "Apagando arquivo não processado: ", so the two
  // kinds of deletion are counted apart.
  std::vector<std::string> LogCom(const std::string& inicio) const {
    std::vector<std::string> r;
    for (const std::string& l : log_)
      if (l.starts_with(inicio)) r.push_back(l.substr(inicio.size()));
    return r;
  }
  // A TDateTime counts days, hence the factor that turns the difference into seconds.
  double SegundosPassados() const { return (relogio_->NowLocal() - kInicio) * rtl::kSecsPerDay; }

  // Keep this order: entrada_ and saida_ are built from dir_, and clock_ from relogio_, and
  // members are initialised in the order of declaration.
  vst_test::TempDir dir_;
  std::string entrada_ = dir_ / "in/";
  std::string saida_ = dir_ / "out/";
  std::shared_ptr<rtl::FixedClock> relogio_ = std::make_shared<rtl::FixedClock>(kInicio, -180);
  rtl::ScopedClock clock_{relogio_};
  TVstIntegrador integ_;
  std::vector<std::string> log_;
};

TEST_F(IntegradorTest, DefaultsAndSettings) {
  // A component of its own, because SetUp has already changed the folders of integ_.
  TVstIntegrador i;
  EXPECT_EQ(i.About(), "VstIntegrador Ver: 0.1.0");
  EXPECT_EQ(i.PastaInput(), "/Integrador/Input/");
  EXPECT_EQ(i.PastaOutput(), "/Integrador/Output/");
  EXPECT_EQ(i.Timeout(), 30);
  EXPECT_FALSE(i.ErroTimeout());
  // Blanks around the folder are trimmed and the final separator is added. One that is already
  // there is not doubled.
  i.SetPastaInput("  /dados/entrada ");
  EXPECT_EQ(i.PastaInput(), "/dados/entrada/");
  i.SetPastaOutput("/dados/saida/");
  EXPECT_EQ(i.PastaOutput(), "/dados/saida/");
  // A blank folder stays empty; adding the separator here would turn it into the root folder.
  i.SetPastaOutput("   ");
  EXPECT_EQ(i.PastaOutput(), "");
  // With true the method name gets an "H" in front, with false it is kept as given.
  i.DefinirNomeMetodo("NfeStatusServico2Soap12", true);
  EXPECT_EQ(i.NomeMetodo, "HNfeStatusServico2Soap12");
  i.DefinirNomeMetodo("NfeStatusServico2Soap12", false);
  EXPECT_EQ(i.NomeMetodo, "NfeStatusServico2Soap12");
  i.NumeroSessao = 5;
  i.NomeComponente = "NFE";
  i.Parametros.Add("a=1");
  i.Limpar();
  EXPECT_EQ(i.NumeroSessao, 0);
  EXPECT_EQ(i.NomeMetodo, "");
  EXPECT_EQ(i.NomeComponente, "");
  EXPECT_EQ(i.Parametros.Count(), 0);
}

TEST_F(IntegradorTest, CommandXmlKeepsTheParametersInOrderAndEscapesThem) {
  integ_.NumeroSessao = 123;
  integ_.NomeComponente = "NFE";
  integ_.DefinirNomeMetodo("NfeStatusServico2Soap12", true);
  integ_.Parametros.Add("versaoDados=4.00");
  integ_.Parametros.Add("cUF=35");
  // Covers several rules in one value: accents are removed, the two blanks become one, the CRLF
  // becomes ";", and "&", "<" and ">" are escaped.
  integ_.Parametros.Add("obs=Ação & <b>  dois\r\nlinhas");
  // A value that is already a CDATA section passes through untouched; escaping it would destroy
  // the XML inside.
  integ_.Parametros.Add("xml=<![CDATA[<a>&</a>]]>");
  // Only the first "=" separates name from value, so the padding of the Base64 text survives: the
  // name is "dados" and the value "QUJD==".
  integ_.Parametros.Add("dados=QUJD==");
  const std::string xml = integ_.GerarXML();
  EXPECT_EQ(xml,
            "<Integrador><Identificador><Valor>123</Valor></Identificador>"
            "<Componente Nome=\"NFE\"><Metodo Nome=\"HNfeStatusServico2Soap12\"><Parametros>"
            "<Parametro><Nome>versaoDados</Nome><Valor>4.00</Valor></Parametro>"
            "<Parametro><Nome>cUF</Nome><Valor>35</Valor></Parametro>"
            "<Parametro><Nome>obs</Nome><Valor>Acao &amp; &lt;b&gt; dois;linhas</Valor></Parametro>"
            "<Parametro><Nome>xml</Nome><Valor><![CDATA[<a>&</a>]]></Valor></Parametro>"
            "<Parametro><Nome>dados</Nome><Valor>QUJD==</Valor></Parametro>"
            "</Parametros></Metodo></Componente></Integrador>");
  // Reading the command back with a real parser shows that the escaping is undone to the intended
  // values, which the text comparison above cannot prove.
  EXPECT_EQ(Selecionar(xml, "//Parametro/Nome"),
            (std::vector<std::string>{"versaoDados", "cUF", "obs", "xml", "dados"}));
  EXPECT_EQ(Selecionar(xml, "//Parametro/Valor"),
            (std::vector<std::string>{"4.00", "35", "Acao & <b> dois;linhas", "<a>&</a>", "QUJD=="}));

  // A quote in a name does not break the command; the next command starts afresh.
  integ_.NomeComponente = "N\"F&E";
  integ_.Parametros.Clear();
  EXPECT_EQ(Selecionar(integ_.GerarXML(), "/Integrador/Componente/@Nome"),
            (std::vector<std::string>{"N\"F&E"}));
  EXPECT_EQ(Selecionar(integ_.GerarXML(), "count(//Parametro)").size(), 0u);
  EXPECT_EQ(integ_.GerarXML().find("versaoDados"), std::string::npos);
}

// Plays the integration program: takes the command from the input folder,
// first drops an answer of another session, then the answer of the command.
class IntegradorDeTeste {
public:
  // The thread starts inside the initialiser list and uses the other members at once. That works
  // because thread_ is declared last and is therefore constructed after all of them.
  IntegradorDeTeste(std::string entrada, std::string saida, std::string corpo)
      : entrada_(std::move(entrada)), saida_(std::move(saida)), corpo_(std::move(corpo)),
        thread_([this] { Rodar(); }) {}
  // The flag ends the search early when a test leaves without having sent a command. The join is
  // required, as destroying a thread that is still joinable terminates the program.
  ~IntegradorDeTeste() {
    parar_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the thread before reading, because comando_ and nome_ are plain strings that the
  // thread writes without a lock.
  std::string Comando() {
    if (thread_.joinable()) thread_.join();
    return comando_;
  }
  // Does not wait itself, so call Comando first.
  std::string NomeDoComando() const { return nome_; }

private:
  void Rodar() {
    // Real time, since the clock of the rtl is fixed in these tests. The limit keeps a test
    // without a command from waiting for ever in the join.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!parar_ && std::chrono::steady_clock::now() < limite) {
      // Looks for ".xml" only. The command is written as ".tmp" and renamed when complete, so this
      // never picks up a half-written file.
      for (const std::string& n : rtl::ListFiles(entrada_, "*.xml")) {
        nome_ = n;
        comando_ = rtl::ReadFileBytes(entrada_ + n);
        fs::remove(entrada_ + n);
        // The first "<Valor>" of a command is the session number, because the identifier comes
        // before the parameters.
        const int sessao = rtl::StrToInt(rtl::TextBetween(comando_, "<Valor>", "</Valor>"));
        // The wrong answer carries the next session number and a name that sorts first, so a
        // client that takes whatever it finds would return "outra".
        rtl::WriteFileBytes(saida_ + "a-outra.xml", Resposta(sessao + 1, "<retorno>outra</retorno>"));
        // Longer than the 5 ms pauses of the waiting side, which gives it time to meet the other
        // session's answer while its own is still missing.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rtl::WriteFileBytes(saida_ + "b-resposta.xml", Resposta(sessao, corpo_));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::string entrada_, saida_, corpo_, comando_, nome_;
  // Set by the test's thread and read by the worker, hence atomic.
  std::atomic<bool> parar_{false};
  std::thread thread_;
};

TEST_F(IntegradorTest, ExchangeFindsTheAnswerBySessionAndCleansUp) {
  // Real (short) pauses here: the answer comes from another thread.
  integ_.ComandoIntegrador().Aguardar = [](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  // The handler replaces the drawn session number, which makes the file name and the answer
  // predictable.
  integ_.OnGetNumeroSessao = [](int& n) { n = 4242; };
  integ_.NomeComponente = "NFE";
  integ_.DefinirNomeMetodo("NfeStatusServico2Soap12", true);
  integ_.Parametros.Add("cUF=35");
  IntegradorDeTeste programa(entrada_, saida_,
                             "<IntegradorResposta><Codigo>AP</Codigo><Valor>Processado</Valor>"
                             "</IntegradorResposta><Resposta>\\\"|107|Servico &amp; ok||x|</Resposta>");

  // The answer text starts with a backslash and a quote, and both are dropped; "&amp;" is decoded
  // to "&".
  EXPECT_EQ(integ_.Enviar(true), "|107|Servico & ok||x|");
  EXPECT_EQ(integ_.NumeroSessao, 4242);
  // The result is split at each "|". The empty pieces at the start and in the middle are kept,
  // while the final "|" adds no further item.
  EXPECT_EQ(integ_.Respostas.Items(), (std::vector<std::string>{"", "107", "Servico & ok", "", "x"}));
  const dfe::TComandoIntegrador& c = integ_.ComandoIntegrador();
  EXPECT_EQ(c.IntegradorResposta.Identificador, 4242);
  EXPECT_EQ(c.IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(c.IntegradorResposta.Valor, "Processado");
  // Resposta keeps the whole answer as received, not just the extracted result.
  EXPECT_TRUE(c.Resposta.starts_with("<Integrador><Identificador><Valor>4242<"));
  EXPECT_FALSE(integ_.ErroTimeout());

  const std::string comando = programa.Comando();
  EXPECT_EQ(programa.NomeDoComando(), "hnfestatusservico2soap12-20240517103000-4242.xml");
  // The test added only cUF; Enviar puts numeroSessao ahead of it.
  EXPECT_EQ(Selecionar(comando, "//Parametro/Nome"), (std::vector<std::string>{"numeroSessao", "cUF"}));
  EXPECT_EQ(Selecionar(comando, "//Parametro/Valor"), (std::vector<std::string>{"4242", "35"}));
  // The command was taken, the answer consumed; the other session's answer stays.
  EXPECT_TRUE(Arquivos(entrada_).empty());
  EXPECT_EQ(Arquivos(saida_), (std::vector<std::string>{"a-outra.xml"}));
  EXPECT_EQ(LogCom("Renomeando arquivo: "),
            (std::vector<std::string>{entrada_ + "hnfestatusservico2soap12-20240517103000-4242.tmp para: " +
                                      entrada_ + "hnfestatusservico2soap12-20240517103000-4242.xml"}));
}

TEST_F(IntegradorTest, OnlyTheAnswerWhoseWholeSessionMatchesIsTaken) {
  // Files that must not match session 42: another number, "4x2", which would give 42 if its letter
  // were merely skipped, an answer without an identifier, and a good answer with the wrong
  // extension. The folder named like an answer must be passed over too.
  rtl::WriteFileBytes(saida_ + "1.xml", Resposta(43, "<retorno>43</retorno>"));
  rtl::WriteFileBytes(saida_ + "2.xml", "<Integrador><Identificador><Valor>4x2</Valor></Identificador>"
                                        "<retorno>lixo</retorno></Integrador>");
  rtl::WriteFileBytes(saida_ + "3.xml", "<retorno>sem identificador</retorno>");
  rtl::WriteFileBytes(saida_ + "4.txt", Resposta(42, "<retorno>txt</retorno>"));
  fs::create_directories(saida_ + "5.xml");
  // Written by a Windows program: code page 1252 after a stray byte-order mark.
  rtl::WriteFileBytes(saida_ + "6.xml", "\xEF\xBB\xBF  " + Resposta(42, "<retorno>Sess\xE3o</retorno>") + "\r\n");
  dfe::TComandoIntegrador& c = integ_.ComandoIntegrador();
  EXPECT_EQ(c.AguardaArqResposta(42), Resposta(42, "<retorno>Sessão</retorno>"));
  // The first call consumed the file, so the second finds nothing. It returns empty after one look
  // and one log line; the repeated waiting belongs to EnviarComando.
  EXPECT_EQ(c.AguardaArqResposta(42), "");
  EXPECT_EQ(Arquivos(saida_), (std::vector<std::string>{"1.xml", "2.xml", "3.xml", "4.txt"}));
  EXPECT_TRUE(fs::is_directory(saida_ + "5.xml"));
  EXPECT_EQ(LogCom("17/05/2024 10:30:00 - AguardaArqResposta, sessao: "), (std::vector<std::string>{"42", "42"}));

  // One folder for both ways: the pending command is not its own answer.
  integ_.SetPastaOutput(entrada_);
  // The command sent next holds the same session number 7 and lies in the same folder as this
  // answer, so the number alone cannot tell them apart. Both files are gone afterwards.
  rtl::WriteFileBytes(entrada_ + "r.xml", Resposta(7, "<retorno>ok</retorno>"));
  EXPECT_EQ(c.EnviarComando(7, "m", "<Integrador><Identificador><Valor>7</Valor></Identificador></Integrador>"),
            "ok");
  EXPECT_TRUE(Arquivos(entrada_).empty());
}

// What the answer gives back, by its groups (the answer is waiting already).
TEST_F(IntegradorTest, AnswerGroupsDecideTheResult) {
  struct Caso {
    const char* Corpo;
    // A null pointer stands for the complete answer text, which the loop fills in because it
    // differs for each case.
    const char* Retorno;  // of EnviarComando
    const char* Erro;
  };
  // With the code "EE" the "retorno" group is not used, although it is present, and the caller
  // receives the complete answer.
  const std::string ee = "<IntegradorResposta><Codigo>EE</Codigo><Valor>Erro</Valor></IntegradorResposta>"
                         "<retorno>ignorado</retorno>";
  const std::string nenhum = "<Outro>x</Outro>";
  // The first case has both groups and shows that "retorno" wins over "Resposta". The last two
  // show that an "Erro" group is kept as raw XML, and that it leaves the result empty only when
  // there is no other group to take it from.
  const Caso casos[] = {
      {"<retorno>1|2&amp;3</retorno><Resposta>nao</Resposta>", "1|2&3", ""},
      {"<Resposta>a|b</Resposta>", "a|b", ""},
      {ee.c_str(), nullptr, ""},      // the whole answer
      {nenhum.c_str(), nullptr, ""},  // the whole answer
      {"<Erro><Codigo>9</Codigo></Erro>", "", "<Erro><Codigo>9</Codigo></Erro>"},
      {"<retorno>r</retorno><Erro>e</Erro>", "r", "<Erro>e</Erro>"},
  };
  dfe::TComandoIntegrador& c = integ_.ComandoIntegrador();
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Corpo);
    const std::string resposta = Resposta(7, k.Corpo);
    rtl::WriteFileBytes(saida_ + "r.xml", resposta);
    EXPECT_EQ(c.EnviarComando(7, "Metodo-20240517103000", "<x/>"), k.Retorno ? k.Retorno : resposta);
    EXPECT_EQ(c.Erro, k.Erro);
    EXPECT_EQ(c.Resposta, resposta);
    // No program took this command, so its removal is the work of EnviarComando once the answer is
    // in.
    EXPECT_TRUE(Arquivos(entrada_).empty());
    EXPECT_TRUE(Arquivos(saida_).empty());
  }
  EXPECT_EQ(c.IntegradorResposta.Codigo, "");  // cleared by the next command

  // An answer with only an "Erro" group: Enviar fails with its text.
  integ_.OnGetNumeroSessao = [](int& n) { n = 8; };
  integ_.DefinirNomeMetodo("Metodo", false);
  rtl::WriteFileBytes(saida_ + "r.xml", Resposta(8, "<Erro>Falha &amp; cia</Erro>"));
  try {
    integ_.Enviar(false);
    FAIL() << "sem erro";
  } catch (const EIntegradorException& e) {
    // The error text keeps its tags and its "&amp;", unlike a normal result, which is decoded.
    EXPECT_EQ(e.Message(), "<Erro>Falha &amp; cia</Erro>");
  }
  EXPECT_EQ(LogCom("EIntegradorException: "), (std::vector<std::string>{"<Erro>Falha &amp; cia</Erro>"}));
}

TEST_F(IntegradorTest, NoAnswerGivesUpAfterTheTimeoutReplacingTheCommandEveryFiveSeconds) {
  // A value that cannot be drawn, so the range check below also proves that the handler was
  // called.
  int sorteado = -1;
  integ_.OnGetNumeroSessao = [&](int& n) {
    sorteado = n;
    n = 0;  // keeps the drawn number
  };
  integ_.DefinirNomeMetodo("NfeStatusServico2Soap12", true);
  try {
    integ_.Enviar(true);
    FAIL() << "sem erro";
  } catch (const EComandoIntegradorException& e) {
    EXPECT_EQ(e.Message(), "Sem Resposta do Integrador");
  }
  ASSERT_GE(sorteado, 0);
  ASSERT_LE(sorteado, 999998);
  EXPECT_EQ(integ_.NumeroSessao, sorteado);
  EXPECT_TRUE(integ_.ErroTimeout());
  // The clock moves only by the pauses, so up to half a second of overshoot is allowed for the
  // last one.
  EXPECT_GE(SegundosPassados(), 30.0);
  EXPECT_LT(SegundosPassados(), 30.5);

  const std::string base = entrada_ + "hnfestatusservico2soap12-20240517103000-" + rtl::IntToStr(sorteado);
  const std::vector<std::string> criados = LogCom("Criando arquivo: ");
  // One command at the start and one after 5, 10, 15, 20 and 25 seconds, but none at 30, when the
  // wait ends. Each replacement adds its time of day to the name, such as 103005.
  ASSERT_EQ(criados.size(), 6u);
  EXPECT_EQ(criados[0], base + ".tmp");
  EXPECT_EQ(criados[1], base + "-103005.tmp");
  EXPECT_EQ(criados[2], base + "-103010.tmp");
  // Five commands make way for a successor. The sixth is removed at the time-out under the other
  // message, and by its ".xml" name, since it had been renamed by then.
  EXPECT_EQ(LogCom("Apagando arquivo não processado: ").size(), 5u);
  EXPECT_EQ(LogCom("Apagando arquivo: "), (std::vector<std::string>{rtl::ChangeFileExt(criados[5], ".xml")}));
  EXPECT_EQ(LogCom("EComandoIntegradorException: "), (std::vector<std::string>{"Sem Resposta do Integrador"}));
  EXPECT_TRUE(Arquivos(entrada_).empty());

  // A shorter setting still waits 25 seconds.
  integ_.SetTimeout(10);
  // Back to the start, because SegundosPassados always measures from kInicio.
  relogio_->Set(kInicio);
  EXPECT_THROW(integ_.ComandoIntegrador().EnviarComando(5, "M", "<x/>"), EComandoIntegradorException);
  EXPECT_GE(SegundosPassados(), 25.0);
  EXPECT_LT(SegundosPassados(), 25.5);
  EXPECT_TRUE(Arquivos(entrada_).empty());
}

TEST_F(IntegradorTest, FailuresLeaveNoCommandBehind) {
  integ_.Parametros.Add("a=1");
  try {
    // The missing method name is noticed before any file is written.
    integ_.Enviar(true);
    FAIL() << "sem erro";
  } catch (const EIntegradorException& e) {
    EXPECT_EQ(e.Message(), "NomeMetodo não definido");
  }
  EXPECT_EQ(LogCom("EIntegradorException: "), (std::vector<std::string>{"NomeMetodo não definido"}));
  EXPECT_TRUE(Arquivos(entrada_).empty());

  // An input folder that cannot exist: the file system's own error, no wait.
  rtl::WriteFileBytes(dir_ / "arquivo", "x");
  integ_.SetPastaInput(dir_ / "arquivo/in");
  integ_.DefinirNomeMetodo("M", false);
  EXPECT_THROW(integ_.Enviar(true), rtl::EInOutError);
  // Exactly zero, as the clock only moves when the wait pauses.
  EXPECT_EQ(SegundosPassados(), 0.0);

  // A failure while waiting takes the command back.
  integ_.SetPastaInput(entrada_);
  int varreduras = 0;
  // Replaces the handler from SetUp and throws at the third look for an answer, when the command
  // is already in the input folder. The exception must reach the caller, but not before the
  // command is deleted; otherwise the program could still carry it out.
  integ_.OnGravarLog = [&](const std::string& linha, bool&) {
    if (linha.find("AguardaArqResposta") != std::string::npos && ++varreduras == 3)
      throw rtl::Exception("log cheio");
  };
  EXPECT_THROW(integ_.Enviar(true), rtl::Exception);
  EXPECT_EQ(varreduras, 3);
  EXPECT_TRUE(Arquivos(entrada_).empty());
}

TEST_F(IntegradorTest, LogFileGetsTheLinesThatTheHandlerLeaves) {
  integ_.ArqLOG = dir_ / "integrador.log";
  // A line that the handler marks as handled is not written to the file, so only the other two
  // appear there.
  integ_.OnGravarLog = [](const std::string& linha, bool& tratado) { tratado = linha == "tratada"; };
  // One second and 25 milliseconds, written as "01:025": the milliseconds always take three
  // digits.
  relogio_->Set(rtl::EncodeDateTime(2024, 5, 17, 10, 30, 1, 25));
  integ_.GravarLog("primeira");
  integ_.GravarLog("tratada");
  integ_.GravarLog("Sessão: 1");
  EXPECT_EQ(rtl::ReadFileBytes(integ_.ArqLOG),
            "17/05/24 10:30:01:025 - primeira\r\n17/05/24 10:30:01:025 - Sessão: 1\r\n");
  // A log file that cannot be written is no error.
  integ_.ArqLOG = dir_ / "integrador.log/x";
  EXPECT_NO_THROW(integ_.GravarLog("perdida"));
}

// ---------------------------------------------------------------------------
// The web-service template sending through a linked integrator.

class StatusPeloIntegrador : public vst_test::TNFeStatusServicoTeste {
public:
  using TNFeStatusServicoTeste::TNFeStatusServicoTeste;

protected:
  // Adds the component and method names to what the base class prepares. The method name is
  // essential, as Enviar refuses to send without one.
  void PrepararIntegrador() override {
    TNFeStatusServicoTeste::PrepararIntegrador();
    TVstIntegrador* i = FNFe->Integrador();
    i->NomeComponente = rtl::UpperCase(FNFe->NomeModelo());
    i->DefinirNomeMetodo("NfeStatusServico4", true);
  }
};

TEST_F(IntegradorTest, WebServiceCallGoesThroughTheIntegrator) {
  // Real pauses again, for the answer comes from a thread. The fixed clock now stands still, so
  // the time in the command name stays at 103000.
  integ_.ComandoIntegrador().Aguardar = [](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  vst_test::ScopedHostFolder host(dir_.Path());
  vst_test::TVstNFeTeste nfe;
  nfe.Configuracoes().Arquivos().SetPathSalvar(dir_ / "docs");
  nfe.Configuracoes().Arquivos().SetPathSchemas(std::string(VST_SCHEMAS_DIR) + "/ve400/");
  rtl::TStringList tabela;
  tabela.SetText("[NFe_SP_H]\r\nNfeStatusServico_4.00=https://sp/sta4\r\n");
  nfe.Configuracoes().WebServices().SetParams(tabela);
  nfe.CarregarTabelaServicos(false);
  nfe.SetIntegrador(&integ_);

  const std::string retorno =
      "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
      "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>";
  const std::string soap = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                           "<nfeResultMsg>" + retorno + "</nfeResultMsg></soap:Body></soap:Envelope>";
  // The service's reply travels as Base64 in the seventh "|" field, after six short ones. Encoding
  // it keeps its tags from mixing with those of the answer.
  IntegradorDeTeste programa(entrada_, saida_,
                             "<retorno>1|AP|Processado|4|5|6|" + rtl::EncodeBase64(soap) + "</retorno>");
  StatusPeloIntegrador sta(&nfe);
  ASSERT_TRUE(sta.Executar());
  EXPECT_EQ(sta.cStat, "107");
  // Only the content of "nfeResultMsg" is left: the Base64, the envelope and the body have been
  // taken off.
  EXPECT_EQ(sta.RetornoServico, retorno);

  const std::string comando = programa.Comando();
  // No handler sets the session here, so the number at the end of the name is drawn and only the
  // part before it can be compared.
  EXPECT_TRUE(programa.NomeDoComando().starts_with("hnfestatusservico4-20240517103000-"));
  EXPECT_EQ(Selecionar(comando, "/Integrador/Componente/@Nome"), (std::vector<std::string>{"NFE"}));
  EXPECT_EQ(Selecionar(comando, "//Parametro/Nome"),
            (std::vector<std::string>{"numeroSessao", "versaoDados", "cUF", "dados"}));
  const std::vector<std::string> valores = Selecionar(comando, "//Parametro/Valor");
  ASSERT_EQ(valores.size(), 4u);
  // Ties the command to the drawn number that integ_ kept.
  EXPECT_EQ(valores[0], rtl::IntToStr(integ_.NumeroSessao));
  EXPECT_EQ(valores[1], "4.00");
  EXPECT_EQ(valores[2], "35");
  // The request goes out as the complete envelope, encoded in the same way as the reply.
  EXPECT_EQ(rtl::DecodeBase64(valores[3]), sta.Envelope);
  EXPECT_TRUE(Arquivos(entrada_).empty());
  EXPECT_EQ(Arquivos(saida_), (std::vector<std::string>{"a-outra.xml"}));
  nfe.SetIntegrador(nullptr);
}

}  // namespace
