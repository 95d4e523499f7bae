/*
 * Talks to an integration program through two folders: a command is written as an XML file in one
 * and its answer is fetched from the other. TVstIntegrador picks a session number, builds the XML
 * from its parameters and splits the answer into Respostas; TComandoIntegrador does the exchange
 * and recognises the answer by that number. Enviar blocks until an answer or the time limit comes.
 * FArqComando, FLeitor and the generator are shared by the steps of a command, so an object
 * handles one command at a time.
 */
#include "dfe/vst_integrador.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

#include "dfe/fis_vfpe.h"
#include "foundation/gerador.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

namespace {

constexpr const char* kPastaInputPadrao = "/Integrador/Input/";
constexpr const char* kPastaOutputPadrao = "/Integrador/Output/";
constexpr int kTimeoutMinimo = 25;          // seconds
constexpr int kIntervaloRecriacao = 5;      // seconds
constexpr int kPausaEntreVarreduras = 100;  // milliseconds
constexpr int kPausaNaVarredura = 50;
constexpr int kPausaReleitura = 500;
constexpr int kReleituras = 5;

// A folder setting: trimmed, with the separator at the end; blank stays empty.
std::string ComSeparador(const std::string& Valor) {
  const std::string p = rtl::Trim(Valor);
  if (p.empty()) return p;
  return rtl::IncludeTrailingPathDelimiter(p);
}

// The default for Aguardar. The pauses of an exchange go through that member, so replacing it
// changes the pace but not the time limit.
void Dormir(int Milissegundos) {
  std::this_thread::sleep_for(std::chrono::milliseconds(Milissegundos));
}

// The answer files come from a Windows program: a UTF-8 mark is dropped and
// a text that is not UTF-8 is taken as code page 1252.
std::string ComoUtf8(std::string texto) {
  if (texto.starts_with("\xEF\xBB\xBF")) texto.erase(0, 3);
  if (!rtl::IsValidUtf8(texto)) texto = rtl::Win1252ToUtf8(texto);
  return texto;
}

}  // namespace

// ---------------------------------------------------------------------------

void TIntegradorResposta::LerXML(const std::string& AXML) {
  // Groups that are missing leave their fields as they were, so Limpar has to run first, as
  // EnviarComando makes sure.
  FLeitor.Arquivo = AXML;
  if (FLeitor.ExtrairGrupo(1, "Integrador").empty()) return;
  if (!FLeitor.ExtrairGrupo(2, "Identificador").empty()) {
    int64_t n = 0;
    if (!FLeitor.LerCampo(foundation::fcInteiro, "valor").TryAsInt64(n) || n > INT32_MAX) n = 0;
    Identificador = static_cast<int>(n);
  }
  if (!FLeitor.ExtrairGrupo(2, "IntegradorResposta").empty()) {
    Codigo = FLeitor.LerCampo(foundation::fcTexto, "Codigo").AsString();
    Valor = FLeitor.LerCampo(foundation::fcTexto, "Valor").AsString();
  }
}

void TIntegradorResposta::Limpar() {
  Identificador = 0;
  Codigo.clear();
  Valor.clear();
}

// ---------------------------------------------------------------------------

TComandoIntegrador::TComandoIntegrador(TVstIntegrador* AOwner)
    : PastaInput(kPastaInputPadrao), PastaOutput(kPastaOutputPadrao), Aguardar(Dormir),
      FOwner(AOwner) {}

// Run at the start of a command: ExtrairRetorno tests whether Erro is empty, so a text left from
// the last command would change its result. Folders and Timeout are settings and stay.
void TComandoIntegrador::Limpar() {
  Erro.clear();
  Resposta.clear();
  ErroTimeout = false;
  IntegradorResposta.Limpar();
}

void TComandoIntegrador::GravarLog(const std::string& Linha) {
  if (FOwner) FOwner->GravarLog(Linha);
}

void TComandoIntegrador::Falhar(const std::string& Mensagem) {
  GravarLog("EComandoIntegradorException: " + Mensagem);
  throw EComandoIntegradorException(Mensagem);
}

// Written as .tmp and renamed when complete, so that a program looking for .xml files does not
// pick up half a command. Returns the final name, which the caller needs to delete the file later.
std::string TComandoIntegrador::CriarArquivo(const std::string& Nome, const std::string& Dados) {
  const std::string tmp = rtl::ChangeFileExt(Nome, ".tmp");
  GravarLog("Criando arquivo: " + tmp);
  rtl::WriteFileBytes(tmp, Dados);  // a missing folder fails here, with the system's reason
  if (!rtl::FileExists(tmp)) Falhar("Erro ao criar o arquivo: " + tmp);
  const std::string xml = rtl::ChangeFileExt(tmp, ".xml");
  GravarLog("Renomeando arquivo: " + tmp + " para: " + xml);
  if (!rtl::RenameFile(tmp, xml)) {
    rtl::DeleteFile(tmp);
    Falhar("Erro ao renomear o arquivo: " + tmp + " para: " + xml);
  }
  return xml;
}

std::string TComandoIntegrador::EnviarComando(int NumeroSessao, const std::string& Comando,
                                              const std::string& Dados, int ATimeout) {
  Limpar();
  const std::string base =
      PastaInput + rtl::LowerCase(Comando) + "-" + rtl::IntToStr(NumeroSessao);
  std::string arqComando = CriarArquivo(base, Dados);
  FArqComando = arqComando;

  // The bound is kept on the clock (UTC, so that a change of daylight saving
  // does not stretch it) and, against a clock set back, on a steady clock too.
  const int segundos = std::max(ATimeout > 0 ? ATimeout : Timeout, kTimeoutMinimo);
  rtl::TDateTime t = rtl::GetClock().NowUtc();
  rtl::TDateTime proximaRecriacao = rtl::IncSecond(t, kIntervaloRecriacao);
  const rtl::TDateTime limite = rtl::IncSecond(t, segundos);
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);

  std::string resposta;
  try {
    resposta = AguardaArqResposta(NumeroSessao);
    while (resposta.empty() && t < limite && std::chrono::steady_clock::now() < prazo) {
      Aguardar(kPausaEntreVarreduras);
      resposta = AguardaArqResposta(NumeroSessao);
      t = rtl::GetClock().NowUtc();
      // A command still lying there after more than 5 seconds is deleted and written again; the
      // timer restarts from t, so this repeats until the file is taken or the limit passes.
      if (resposta.empty() && t > proximaRecriacao) {
        proximaRecriacao = rtl::IncSecond(t, kIntervaloRecriacao);
        if (rtl::FileExists(arqComando)) {
          // Not taken by the integration program: put it back under a new name.
          try {
            GravarLog("Apagando arquivo não processado: " + arqComando);
          } catch (...) {
          }
          rtl::DeleteFile(arqComando);
          arqComando =
              CriarArquivo(base + "-" + rtl::FormatDateTime("hhnnss", rtl::Now()), Dados);
          FArqComando = arqComando;
        }
      }
    }
  } catch (...) {
    // A command whose answer nobody will read is not left for the program.
    FArqComando.clear();
    rtl::DeleteFile(arqComando);
    throw;
  }

  // Reached with an answer and on a timeout alike. A command file still present is removed, so
  // that it is not carried out after the caller has given up.
  FArqComando.clear();
  if (rtl::FileExists(arqComando)) {
    GravarLog("Apagando arquivo: " + arqComando);
    rtl::DeleteFile(arqComando);
  }

  if (resposta.empty()) {
    ErroTimeout = true;
    Falhar("Sem Resposta do Integrador");
  }

  GravarLog("RespostaIntegrador: " + resposta);
  Resposta = resposta;
  IntegradorResposta.LerXML(resposta);
  if (IntegradorResposta.Codigo == "EE") return resposta;
  return ExtrairRetorno(resposta);
}

std::string TComandoIntegrador::AguardaArqResposta(int NumeroSessao) {
  // One pass over the folder, despite the name: an empty result means no answer yet, and
  // EnviarComando calls again.
  GravarLog(rtl::DateTimeToStr(rtl::Now()) +
            " - AguardaArqResposta, sessao: " + rtl::IntToStr(NumeroSessao));
  // Only the configured output folder is looked at; nothing in an answer
  // names a file.
  const std::string pasta = ComSeparador(PastaOutput);
  const std::vector<std::string> arquivos = rtl::ListFiles(pasta.empty() ? "." : pasta, "*.xml");
  Aguardar(kPausaNaVarredura);

  for (const std::string& nome : arquivos) {
    const std::string arquivo = pasta + nome;
    // With both folders set alike, the pending command (which carries the
    // same session) must not be taken for its own answer.
    std::error_code ec;
    if (!FArqComando.empty() && std::filesystem::equivalent(arquivo, FArqComando, ec)) continue;
    std::string texto;
    // Up to six reads with five pauses of 500 ms, 2.5 seconds in all, for a file the other program
    // may still hold. A file read as empty is not retried here; the next pass meets it again.
    for (int tentativa = 0;; ++tentativa) {
      try {
        texto = rtl::ReadFileBytes(arquivo);
        break;
      } catch (const std::exception&) {
        texto.clear();
      }
      // Gone meanwhile (taken by another client): nothing to wait for.
      if (tentativa == kReleituras || !rtl::FileExists(arquivo)) break;
      Aguardar(kPausaReleitura);
    }
    if (texto.empty()) continue;
    texto = ComoUtf8(std::move(texto));

    FLeitor.Arquivo = texto;
    // Files without this group or with another session stay where they are, since they may answer
    // another client.
    if (FLeitor.ExtrairGrupo(1, "Identificador").empty()) continue;
    // The session must be the whole field, not digits picked out of it.
    const std::string valor = FLeitor.LerCampo(foundation::fcTexto, "Valor").AsString();
    int64_t sessao = 0;
    if (!rtl::IsAllDigits(valor) || !rtl::TryStrToInt64(valor, sessao) || sessao != NumeroSessao)
      continue;
    // Deleted before returning, so that a later command with the same number does not get this
    // answer.
    rtl::DeleteFile(arquivo);
    return rtl::Trim(texto);
  }
  return {};
}

std::string TComandoIntegrador::ExtrairRetorno(const std::string& AResposta) {
  FLeitor.Arquivo = AResposta;
  std::string resultado;
  if (!FLeitor.ExtrairGrupo(1, "retorno").empty()) {
    resultado = FLeitor.LerCampo(foundation::fcTexto, "retorno").AsString();
  } else if (!FLeitor.ExtrairGrupo(1, "Resposta").empty()) {
    resultado = FLeitor.LerCampo(foundation::fcTexto, "Resposta").AsString();
  }
  // An answer with only an Erro group gives an empty result, which Enviar turns into an exception
  // with that text. The whole answer comes back only when there is neither a result nor an error.
  const std::string erro = FLeitor.ExtrairGrupo(1, "Erro");
  if (!erro.empty()) Erro = erro;
  if (resultado.empty() && Erro.empty()) resultado = AResposta;
  return resultado;
}

// ---------------------------------------------------------------------------

TVstIntegrador::TVstIntegrador()
    : FGerador(std::make_unique<foundation::TGerador>()),
      FComandoIntegrador(std::make_unique<TComandoIntegrador>(this)),
      FMetodo(std::make_unique<TMetodo>(*FGerador)),
      FParametro(std::make_unique<TParametro>(*FGerador)),
      FSorteio(std::random_device{}()) {
  TVstIntegrador::Limpar();
}

TVstIntegrador::~TVstIntegrador() = default;

const std::string& TVstIntegrador::PastaInput() const { return FComandoIntegrador->PastaInput; }

// A value such as "/dados/in" is stored as "/dados/in/", because EnviarComando joins folder and
// file name directly. A blank one is stored empty and means the current directory.
void TVstIntegrador::SetPastaInput(const std::string& Value) {
  if (Value != FComandoIntegrador->PastaInput) FComandoIntegrador->PastaInput = ComSeparador(Value);
}

const std::string& TVstIntegrador::PastaOutput() const { return FComandoIntegrador->PastaOutput; }

void TVstIntegrador::SetPastaOutput(const std::string& Value) {
  if (Value != FComandoIntegrador->PastaOutput)
    FComandoIntegrador->PastaOutput = ComSeparador(Value);
}

int TVstIntegrador::Timeout() const { return FComandoIntegrador->Timeout; }
void TVstIntegrador::SetTimeout(int Value) { FComandoIntegrador->Timeout = Value; }
bool TVstIntegrador::ErroTimeout() const { return FComandoIntegrador->ErroTimeout; }

void TVstIntegrador::Limpar() {
  NumeroSessao = 0;
  NomeMetodo.clear();
  NomeComponente.clear();
  Parametros.Clear();
}

void TVstIntegrador::DefinirNomeMetodo(const std::string& Nome, bool Homologacao) {
  NomeMetodo = Homologacao ? "H" + Nome : Nome;
}

// Throws whatever the log handler answers: unlike in TVstDFe::LancarErro, a handled line does not
// stop the exception.
void TVstIntegrador::Falhar(const std::string& Mensagem) {
  GravarLog("EIntegradorException: " + Mensagem);
  throw EIntegradorException(Mensagem);
}

std::string TVstIntegrador::GerarXML() {
  // FMetodo and FParametro were built on this generator and write into it, so the text of the last
  // command is cleared first and the calls run in document order: opening, parameters, closing.
  // NumeroSessao has to be set by then.
  foundation::TGerador& g = *FGerador;
  g.ArquivoFormatoXML.clear();
  g.ArquivoFormatoTXT.clear();
  g.LayoutArquivoTXT.Clear();
  // Nobody reads them: without this they would grow with every command.
  g.ListaDeAlertas.Clear();
  g.Opcoes.NivelIdentacao = 0;

  FMetodo->IniciarXML(NumeroSessao, NomeComponente, NomeMetodo);
  for (int i = 0; i < Parametros.Count(); ++i) {
    const std::string valor = Parametros.ValueFromIndex(i);
    FParametro->GerarXML(Parametros.Names(i), valor, foundation::fcTexto,
                         valor.find("<![CDATA[") == std::string::npos);
  }
  FMetodo->FinalizarXML();
  return g.ArquivoFormatoXML;
}

std::string TVstIntegrador::Enviar(bool AdicionarNumeroSessao) {
  Respostas.Clear();
  FComandoIntegrador->Limpar();

  // Drawn from 0 to 999998. The handler is offered this number and may replace it with a positive
  // one; if it sets 0 or less, the drawn number is kept.
  int sessao = std::uniform_int_distribution<int>(0, 999998)(FSorteio);
  if (OnGetNumeroSessao) {
    int escolhido = sessao;
    OnGetNumeroSessao(escolhido);
    if (escolhido > 0) sessao = escolhido;
  }
  NumeroSessao = sessao;
  const std::string textoSessao = rtl::IntToStr(NumeroSessao);

  if (AdicionarNumeroSessao) Parametros.Insert(0, "numeroSessao=" + textoSessao);
  const std::string dados = GerarXML();
  if (NomeMetodo.empty()) Falhar("NomeMetodo não definido");

  const std::string comando = NomeMetodo + "-" + rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now());
  GravarLog("Sessão: " + textoSessao + ", Dados: " + dados);
  std::string resultado = FComandoIntegrador->EnviarComando(NumeroSessao, comando, dados, 0);
  GravarLog("Sessão: " + textoSessao + ", Resposta: " + resultado);

  if (resultado.empty())
    Falhar(FComandoIntegrador->Erro.empty() ? std::string("Sem resposta do Integrador")
                                            : FComandoIntegrador->Erro);
  if (resultado.starts_with("\\\"")) resultado.erase(0, 2);

  // Empty fields in the middle are kept, an empty one at the end is not: "a||b" gives "a", "" and
  // "b", while "a|" gives only "a".
  size_t inicio = 0;
  while (inicio < resultado.size()) {
    const size_t barra = resultado.find('|', inicio);
    if (barra == std::string::npos) {
      Respostas.Add(resultado.substr(inicio));
      break;
    }
    Respostas.Add(resultado.substr(inicio, barra - inicio));
    inicio = barra + 1;
  }
  return resultado;
}

void TVstIntegrador::GravarLog(const std::string& Linha) {
  bool tratado = false;
  // The handler comes first and can keep the line out of ArqLOG by setting tratado. Trouble with
  // the file is swallowed, so that a full disk does not stop a command; what the handler throws is
  // passed on.
  if (OnGravarLog) OnGravarLog(Linha, tratado);
  if (tratado || ArqLOG.empty()) return;
  try {
    std::ofstream log(ArqLOG, std::ios::binary | std::ios::app);
    log << rtl::FormatDateTime("dd/mm/yy hh:nn:ss:zzz", rtl::Now()) << " - " << Linha << "\r\n";
  } catch (...) {
  }
}

}  // namespace dfe
