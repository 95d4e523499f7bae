/*
 * Builds the configuration and the TDFeSSL façade together on the first call of Configuracoes or
 * SSL, then answers look-ups from two caches in the object, the service table and the list of
 * schema files. BuscarServico ties them together: it goes from section to section until it has an
 * address, then lets a schema file, if the service names one, settle the version. Versions travel
 * as in/out numbers, with 0 for none found. SalvarArquivo sends its failures to LancarErro, where
 * the log handler can stop the exception; the look-ups throw directly.
 */
#include "dfe/vst_dfe.h"

#include <algorithm>
#include <set>

#include "dfe/dfe_ssl_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

using foundation::EVstDFeException;

namespace {

std::string Aspas(const std::string& s) { return "\"" + s + "\""; }

// A version text with "." or ",": its number, 0 when it is none.
double NumeroDaVersao(std::string_view texto) {
  std::string t = rtl::StringReplace(rtl::Trim(texto), ",", ".");
  double v = 0;
  return rtl::TryStrToFloat(t, v) ? v : 0;
}

// The text without its markup tags (the plain body of an e-mail).
std::string SemMarcacao(std::string_view s) {
  // A ">" outside a tag is kept, while a "<" that is never closed drops the rest of the text:
  // "<b>Total</b> 2>1" gives "Total 2>1".
  std::string r;
  bool dentro = false;
  for (char c : s) {
    if (c == '<') dentro = true;
    else if (c == '>' && dentro) dentro = false;
    else if (!dentro) r += c;
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------

TVstDFe::TVstDFe() = default;

TVstDFe::~TVstDFe() {
  SetMAIL(nullptr);
  SetIntegrador(nullptr);
  FSSL.reset();
  FConfiguracoes.reset();
}

// Runs on first use and not from the constructor, where a virtual call would reach this class's
// CriarConfiguracoes and GetNameSpaceURI, not those of the family component.
void TVstDFe::Inicializar() {
  if (FInicializando)
    throw EVstDFeException("Configurações de " + About() + " usadas durante a sua criação");
  // If code run by CriarConfiguracoes asks for Configuracoes(), FConfiguracoes is still null and
  // the call lands here again; the flag turns that endless recursion into an exception.
  FInicializando = true;
  try {
    FSSL = std::make_unique<TDFeSSL>();
    FConfiguracoes = CriarConfiguracoes();
    TConfiguracoes& c = *FConfiguracoes;
    TDFeSSL& s = *FSSL;
    s.SetArquivoPFX(c.Certificados().ArquivoPFX());
    s.SetDadosPFX(c.Certificados().DadosPFX());
    s.NameSpaceURI = GetNameSpaceURI();
    s.SetNumeroSerie(c.Certificados().NumeroSerie());
    std::string senha = c.Certificados().Senha();
    s.SetSenha(senha);
    LimparSegredo(senha);
    s.ProxyHost = c.WebServices().ProxyHost();
    s.ProxyPass = c.WebServices().ProxyPass();
    s.ProxyPort = c.WebServices().ProxyPort();
    s.ProxyUser = c.WebServices().ProxyUser();
    s.TimeOut = c.WebServices().TimeOut();
    s.TimeOutPorThread = c.WebServices().TimeOutPorThread();
    s.TamanhoMaximoResposta = c.WebServices().TamanhoMaximoResposta();
    s.ArquivoCAs = c.WebServices().ArquivoCAs();
    s.SSLType = c.WebServices().SSLType();
    s.SetSSLCryptLib(c.Geral().SSLCryptLib());
    s.SetSSLHttpLib(c.Geral().SSLHttpLib());
    s.SetSSLXmlSignLib(c.Geral().SSLXmlSignLib());
  } catch (...) {
    // Both objects go, so that the next access starts over; a façade left in place would be handed
    // out by SSL() with only part of its settings.
    FConfiguracoes.reset();
    FSSL.reset();
    FInicializando = false;
    throw;
  }
  FInicializando = false;
}

TConfiguracoes& TVstDFe::Configuracoes() {
  if (!FConfiguracoes) Inicializar();
  return *FConfiguracoes;
}

TDFeSSL& TVstDFe::SSL() {
  if (!FSSL) Inicializar();
  return *FSSL;
}

std::unique_ptr<TConfiguracoes> TVstDFe::CriarConfiguracoes() {
  return std::make_unique<TConfiguracoes>(this);
}

// FMAIL is a link, not ownership: the old component is unsubscribed but not deleted. That has to
// happen before FMAILComponente is overwritten, as it is the pointer to unsubscribe.
void TVstDFe::SetMAIL(TVstMail* Value) {
  if (Value == FMAIL) return;
  if (FMAIL) RemoveFreeNotification(FMAILComponente);
  FMAIL = Value;
  FMAILComponente = Value;
  if (Value) FreeNotification(Value);
}

void TVstDFe::SetIntegrador(TVstIntegrador* Value) {
  if (Value == FIntegrador) return;
  if (FIntegrador) RemoveFreeNotification(FIntegradorComponente);
  FIntegrador = Value;
  FIntegradorComponente = Value;
  if (Value) FreeNotification(Value);
}

void TVstDFe::Notification(TVstComponente* AComponent, TOperation Operation) {
  TVstComponente::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Compared as components: the removed object is no longer of its own type.
  if (FMAIL && AComponent == FMAILComponente) {
    FMAIL = nullptr;
    FMAILComponente = nullptr;
  } else if (FIntegrador && AComponent == FIntegradorComponente) {
    FIntegrador = nullptr;
    FIntegradorComponente = nullptr;
  }
}

// ---------------------------------------------------------------------------

bool TVstDFe::SalvarArquivo(const std::string& NomeArquivo, const std::string& ConteudoXML,
                            const std::string& aPath, bool ConteudoEhUTF8) {
  (void)ConteudoEhUTF8;  // texts are UTF-8 in memory: both forms are written the same way
  try {
    const std::string nome = rtl::ExtractFileName(NomeArquivo);
    // Thrown inside the try, so that an empty name ends like a failed write: in LancarErro, with
    // the log handler asked first.
    if (nome.empty()) throw EVstDFeException("Nome de arquivo não informado");
    std::string pasta = rtl::ExtractFilePath(NomeArquivo);
    if (pasta.empty()) pasta = aPath;
    if (pasta.empty()) pasta = Configuracoes().Arquivos().PathSalvar();
    if (!rtl::Trim(pasta).empty()) pasta = rtl::IncludeTrailingPathDelimiter(pasta);

    std::string texto = rtl::StringReplace(ConteudoXML, "<-><->", "");
    if (!XmlEhUTF8(texto)) texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto;

    if (!pasta.empty() && !rtl::DirectoryExists(pasta) && !rtl::ForceDirectories(pasta))
      throw rtl::EInOutError("Não foi possível criar a pasta: " + pasta);
    rtl::WriteFileBytes(pasta + nome, texto);
    return true;
  } catch (const std::exception& E) {
    LancarErro("Erro ao salvar.", &E);
    return false;
  }
}

void TVstDFe::GravarLog(const std::string& ALogLine, bool& Tratado) {
  // Reset here so that without a handler, or with an empty line, the result is "not handled" and
  // LancarErro throws.
  Tratado = false;
  if (!ALogLine.empty() && OnGerarLog) OnGerarLog(ALogLine, Tratado);
}

// Returns normally when the handler sets Tratado, so a caller needs its own way out after it, as
// SalvarArquivo has with false. The "ERRO: " prefix goes to the log alone; the exception carries
// the bare text.
void TVstDFe::LancarErro(const std::string& Msg, const std::exception* E) {
  std::string texto = Msg;
  if (E) texto += "\r\n" + std::string(E->what());
  bool tratado = false;
  GravarLog("ERRO: " + texto, tratado);
  if (!tratado) throw EVstDFeException(texto);
}

void TVstDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                          const rtl::TStringList* sMensagem, const rtl::TStringList* sCC,
                          const rtl::TStringList* Anexos, std::istream* StreamNFe,
                          const std::string& NomeArq, const rtl::TStringList* sReplyTo) {
  if (!FMAIL) throw EVstDFeException("Componente VstMail não associado");
  TVstMail& m = *FMAIL;
  // The component is reused between messages, so what the last one left is cleared before anything
  // is added. A null list or stream is skipped; with a null sMensagem neither body is set.
  m.LimparMensagem();
  m.AdicionarDestinatario(sPara);
  m.SetAssunto(sAssunto);
  if (sMensagem) {
    const std::string corpo = sMensagem->Text();
    m.SetCorpo(corpo);
    m.SetCorpoAlternativo(SemMarcacao(corpo));
  }
  m.LimparAnexos();
  if (StreamNFe) m.AnexarStream(*StreamNFe, NomeArq);
  if (Anexos)
    for (const std::string& a : *Anexos) m.AnexarArquivo(a);
  if (sCC)
    for (const std::string& c : *sCC) m.AdicionarCC(c);
  if (sReplyTo)
    for (const std::string& r : *sReplyTo) m.AdicionarResponderPara(r);
  m.Enviar();
}

// ---------------------------------------------------------------------------
// Service table

void TVstDFe::CarregarTabelaServicos(bool SomenteSeNaoCarregada) {
  // FTabelaServicos is a copy of Params: later changes to Params reach the look-ups only after a
  // call with false, since LerServicoDaSecao passes true.
  if (SomenteSeNaoCarregada && FTabelaServicosCarregada) return;
  TWebServicesConf& ws = Configuracoes().WebServices();
  if (ws.Params().Count() == 0) ws.CarregarServicos();
  FTabelaServicos.SetStrings(ws.Params().Items());
  FTabelaServicosCarregada = true;
}

void TVstDFe::LerServicoDaSecao(const std::string& Secao, const std::string& NomeServico,
                                std::string& Valor, double& Versao) {
  Valor.clear();
  const double desejada = Versao;
  CarregarTabelaServicos(true);
  if (!FTabelaServicos.SectionExists(Secao)) return;

  // The underscore is part of the prefix, so that "CONSULTA_" does not match a longer name such as
  // "CONSULTACADASTRO_4.00".
  const std::string prefixo = rtl::UpperCase(NomeServico) + "_";
  std::string chave = prefixo + rtl::FormatFloat("0.00", desejada);
  double achada = desejada;
  if (FTabelaServicos.ReadString(Secao, chave, "").empty()) {
    // No key for the exact version: the highest one not above it is taken. With 4.00 wanted and
    // keys for 2.00, 3.10 and 5.00, achada goes from 0 to 2 to 3.1 and stays there, as 5 is above
    // 4.
    achada = 0;
    chave.clear();
    for (const std::string& k : FTabelaServicos.ReadSection(Secao)) {
      const std::string K = rtl::UpperCase(k);
      if (!K.starts_with(prefixo)) continue;
      const double v = NumeroDaVersao(std::string_view(K).substr(prefixo.size()));
      if (v > achada && v <= desejada) {
        achada = v;
        chave = k;
      }
    }
  }
  Versao = achada;
  // achada still at 0 means that no versioned key fits, so the key without a version, NomeServico
  // alone, is read.
  Valor = FTabelaServicos.ReadString(Secao, achada > 0 ? chave : NomeServico, "");
}

void TVstDFe::BuscarServico(const std::string& ModeloDFe, const std::string& UF,
                            foundation::TfisTipoAmbiente Ambiente, const std::string& NomeServico,
                            double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction) {
  if (ModeloDFe.empty()) throw EVstDFeException("ModeloDFe não pode ser vazio");
  if (UF.empty()) throw EVstDFeException("UF não pode ser vazia");
  const std::string recurso = Configuracoes().WebServices().NomeRecurso;

  std::string secao =
      ModeloDFe + "_" + UF + "_" + (Ambiente == foundation::taProducao ? "P" : "H");
  double v = Versao;
  auto lerTres = [&]() {
    // This call comes first because it loads FTabelaServicos, which is read directly below. WSDL
    // and SoapAction name further sections; v runs on from one read to the next, so an address
    // found at 3.10 has its namespace looked up at 3.10 or lower.
    LerServicoDaSecao(secao, NomeServico, URL, v);
    Servico.clear();
    SoapAction.clear();
    const std::string wsdl = FTabelaServicos.ReadString(secao, "WSDL", "");
    if (!wsdl.empty()) LerServicoDaSecao(wsdl, NomeServico, Servico, v);
    const std::string acao = FTabelaServicos.ReadString(secao, "SoapAction", "");
    if (!acao.empty()) LerServicoDaSecao(acao, NomeServico, SoapAction, v);
  };
  lerTres();

  // Sections met on the way through the "Usar" redirections.
  std::set<std::string> visitadas;
  while (URL.empty()) {
    // A section met twice would loop for ever. If A has Usar=B and B has Usar=A, the third pass
    // finds A already in the set and throws; upper case makes "a" and "A" the same section.
    if (!visitadas.insert(rtl::UpperCase(secao)).second)
      throw EVstDFeException("Redirecionamento circular detectado: Sessão " + Aspas(secao) +
                             " no arquivo " + Aspas(recurso));
    if (!FTabelaServicos.SectionExists(secao))
      throw EVstDFeException("Sessão " + Aspas(secao) + ", não encontrada no arquivo " +
                             Aspas(recurso));
    const std::string usar = FTabelaServicos.ReadString(secao, "Usar", "");
    if (usar.empty())
      throw EVstDFeException("URL para o serviço " + Aspas(NomeServico) +
                             " não encontrada na sessão " + Aspas(secao) + " no arquivo " +
                             Aspas(recurso));
    secao = usar;
    // The new section is searched for the wanted version again, not for the one the previous
    // section left in v.
    v = Versao;
    lerTres();
  }

  const std::string schema = NomeSchemaDoServico(NomeServico);
  if (!schema.empty()) {
    // The schema search also starts from the wanted version, and its result replaces the table's:
    // with 4.00 wanted, an address key at 3.10 and a schema file for 4.00, Versao ends as 4.00.
    double s = Versao;
    LocalizarArquivoSchema(schema, s);
    if (s > 0) v = s;
  }
  // With 0 from both searches Versao keeps the wanted value. It is written only here, so an
  // exception above leaves it unchanged.
  if (v > 0) Versao = v;
}

void TVstDFe::BuscarURLServico(const std::string& ModeloDFe, const std::string& UF,
                               foundation::TfisTipoAmbiente Ambiente,
                               const std::string& NomeServico, double& Versao, std::string& URL) {
  std::string servico, acao;
  BuscarServico(ModeloDFe, UF, Ambiente, NomeServico, Versao, URL, servico, acao);
}

double TVstDFe::VersaoDoServico(const std::string& ModeloDFe, const std::string& UF,
                                foundation::TfisTipoAmbiente Ambiente,
                                const std::string& NomeServico, double Versao) {
  std::string url;
  BuscarURLServico(ModeloDFe, UF, Ambiente, NomeServico, Versao, url);
  return Versao;
}

std::string TVstDFe::URLDoServico(const std::string& ModeloDFe, const std::string& UF,
                                  foundation::TfisTipoAmbiente Ambiente,
                                  const std::string& NomeServico, double Versao) {
  std::string url;
  BuscarURLServico(ModeloDFe, UF, Ambiente, NomeServico, Versao, url);
  return url;
}

// ---------------------------------------------------------------------------
// Schema files

std::string TVstDFe::NomeSchemaDoServico(const std::string&) { return ""; }

std::string TVstDFe::LocalizarArquivoSchema(const std::string& NomeSchema, double& Versao) {
  if (NomeSchema.empty()) return "";
  const std::string pasta = Configuracoes().Arquivos().PathSchemas();
  // Once files were found, the folder is listed again only when the path changes, so a schema file
  // added later to the same folder is not seen.
  if (pasta != FPathDosSchemas) {
    FListaDeArquivosSchema.clear();
    FPathDosSchemas = pasta;
  }
  if (FListaDeArquivosSchema.empty()) {
    FListaDeArquivosSchema = rtl::ListFiles(pasta, "*.xsd");
    if (FListaDeArquivosSchema.empty())
      throw EVstDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
  }

  const std::string exato = Versao != 0
                                ? NomeSchema + FSeparadorVersaoSchema + FormatarVersao(Versao) + ".xsd"
                                : NomeSchema + ".xsd";
  std::string resultado;
  for (const std::string& n : FListaDeArquivosSchema)
    if (rtl::SameText(n, exato)) {
      resultado = n;
      break;
    }
  if (resultado.empty()) {
    // Same rule as for the service keys: the highest version not above the wanted one. When none
    // fits, Versao becomes 0 and the result is empty.
    double achada = 0;
    if (Versao > 0) {
      const std::string inicio = NomeSchema + FSeparadorVersaoSchema;
      for (const std::string& n : FListaDeArquivosSchema) {
        if (!n.starts_with(inicio)) continue;
        const double v = LerVersao(VersaoDoArquivoSchema(n));
        if (v > 0 && v > achada && v <= Versao) {
          achada = v;
          resultado = n;
        }
      }
    }
    Versao = achada;
  }
  return resultado.empty() ? resultado : pasta + resultado;
}

std::string TVstDFe::VersaoDoArquivoSchema(const std::string& NomeArquivo) {
  // In "nfe_v4.00.xsd" the separator is at 3, the version starts at 5 and ".xsd" is at 9, which
  // leaves "4.00". The extension is matched in lower case; without it the rest of the name is
  // returned.
  const size_t p = NomeArquivo.find(FSeparadorVersaoSchema);
  if (p == std::string::npos) return "";
  const size_t inicio = p + FSeparadorVersaoSchema.size();
  const size_t fim = rtl::LowerCase(NomeArquivo).find(".xsd", inicio);
  return NomeArquivo.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

std::string TVstDFe::FormatarVersao(double Versao) {
  return Versao > 0 ? rtl::FormatFloat("0.00", Versao) : "";
}

double TVstDFe::LerVersao(const std::string& Texto) { return NumeroDaVersao(Texto); }

}  // namespace dfe
