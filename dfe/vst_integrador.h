#pragma once
// TVstIntegrador: the client side of the fiscal integration program, which
// exchanges XML files with its clients through two folders. A command (a
// component name, a method name and name=value parameters) is written as a
// file into the input folder; the answer, marked with the same session
// number, is looked for in the output folder only. Both files are removed
// afterwards and the answer is handed back split at "|".
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "dfe/vst_componente.h"
#include "foundation/leitor.h"
#include "rtl/exception.h"
#include "rtl/strings.h"

namespace foundation {
class TGerador;
}

namespace dfe {

RTL_DECLARE_EXCEPTION(EIntegradorException, rtl::Exception);
RTL_DECLARE_EXCEPTION(EComandoIntegradorException, rtl::Exception);

class TVstIntegrador;
class TMetodo;
class TParametro;

// The standard header of an answer: Integrador/Identificador/valor and
// Integrador/IntegradorResposta/Codigo and Valor.
class TIntegradorResposta {
public:
  int Identificador = 0;
  std::string Codigo;
  std::string Valor;

  void LerXML(const std::string& AXML);
  void Limpar();

private:
  foundation::TLeitor FLeitor;
};

// The file exchange with the integration program.
class TComandoIntegrador {
public:
  explicit TComandoIntegrador(TVstIntegrador* AOwner);

  std::string PastaInput;
  std::string PastaOutput;
  int Timeout = 30;        // seconds; a wait never lasts less than 25
  std::string Erro;        // the "Erro" group of the last answer
  bool ErroTimeout = false;
  std::string Resposta;    // the whole last answer
  TIntegradorResposta IntegradorResposta;

  // Pauses between scans and read retries. Tests replace it (together with
  // the clock) so that a wait of seconds passes at once.
  std::function<void(int Milissegundos)> Aguardar;

  void Limpar();
  // Writes the command file and waits for the answer of NumeroSessao;
  // Timeout 0 uses the Timeout field.
  std::string EnviarComando(int NumeroSessao, const std::string& Comando, const std::string& Dados,
                            int ATimeout = 0);
  // One scan of the output folder; the answer text (trimmed) or empty.
  std::string AguardaArqResposta(int NumeroSessao);
  std::string ExtrairRetorno(const std::string& AResposta);

private:
  std::string CriarArquivo(const std::string& Nome, const std::string& Dados);
  [[noreturn]] void Falhar(const std::string& Mensagem);
  void GravarLog(const std::string& Linha);

  TVstIntegrador* FOwner;
  foundation::TLeitor FLeitor;
  std::string FArqComando;  // the command file being waited on
};

using TVstIntegradorGetNumeroSessao = std::function<void(int& NumeroSessao)>;

class TVstIntegrador : public TVstComponente {
public:
  TVstIntegrador();
  ~TVstIntegrador() override;

  std::string About() const { return "VstIntegrador Ver: 0.1.0"; }
  std::string ArqLOG;  // empty: no log file
  TVstGravarLog OnGravarLog;
  const std::string& PastaInput() const;
  void SetPastaInput(const std::string& Value);
  const std::string& PastaOutput() const;
  void SetPastaOutput(const std::string& Value);
  int Timeout() const;
  void SetTimeout(int Value);
  TVstIntegradorGetNumeroSessao OnGetNumeroSessao;
  bool ErroTimeout() const;
  TComandoIntegrador& ComandoIntegrador() { return *FComandoIntegrador; }

  std::string NomeComponente;  // the component addressed ("NFE")
  std::string NomeMetodo;      // set through DefinirNomeMetodo
  int NumeroSessao = 0;
  rtl::TStringList Parametros;  // "name=value" lines, in order
  rtl::TStringList Respostas;   // the fields of the last answer

  // Resets the command; virtual so that a document component can be tested
  // with an integrator double.
  virtual void Limpar();
  void DefinirNomeMetodo(const std::string& Nome, bool Homologacao);
  // Sends the command and returns the answer text; its fields are then in Respostas.
  virtual std::string Enviar(bool AdicionarNumeroSessao);
  // The command XML of the current state.
  std::string GerarXML();
  void GravarLog(const std::string& Linha);

private:
  [[noreturn]] void Falhar(const std::string& Mensagem);

  std::unique_ptr<foundation::TGerador> FGerador;
  std::unique_ptr<TComandoIntegrador> FComandoIntegrador;
  std::unique_ptr<TMetodo> FMetodo;
  std::unique_ptr<TParametro> FParametro;
  std::mt19937 FSorteio;
};

}  // namespace dfe
