#pragma once
// TConfiguracoes: the settings of a document component, in four groups
// (general, web services, certificates, files). Certificate, proxy, time-out
// and back-end settings are passed on at once to the component's TDFeSSL.
// The whole configuration can be written to and read from an INI text; the
// secrets in it (certificate password, PFX data, proxy password) are written
// encrypted (dfe/secret_store.h), and older plain values are still read.
//
// The groups are made on first use through the factory operations, so that
// the family configurations (NF-e, MDF-e) get their own group types.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/dfe_ssl_types.h"
#include "foundation/codes/document_codes.h"
#include "foundation/time_zone.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/ini.h"
#include "rtl/strings.h"

namespace dfe {

class TDFeSSL;
class TVstDFe;
class TConfiguracoes;

// An ordinal setting read from the INI: the current value when the stored
// one is out of 0..ultimo.
template <typename E>
E LerOrdinal(const rtl::TMemIniFile& ini, std::string_view secao, std::string_view chave, E atual,
             int ultimo) {
  const int v = ini.ReadInteger(secao, chave, static_cast<int>(atual));
  return v >= 0 && v <= ultimo ? static_cast<E>(v) : atual;
}

// ---------------------------------------------------------------------------
enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral };

class TOrdenacaoPathItem {
public:
  TTagOrdenacaoPath Item = opNenhum;
  // "(nenhum)", "CNPJ", "Modelo", "Data", "Literal".
  std::string GetDisplayName() const;
  void Assign(const TOrdenacaoPathItem& Source) { Item = Source.Item; }
};

// The folder levels that MontarPasta appends, in order.
class TOrdenacaoPath : public rtl::TCollectionOf<TOrdenacaoPathItem> {
public:
  using rtl::TCollectionOf<TOrdenacaoPathItem>::Add;
  TOrdenacaoPathItem& Add(TTagOrdenacaoPath Tag) {
    TOrdenacaoPathItem& i = New();
    i.Item = Tag;
    return i;
  }
};

// ---------------------------------------------------------------------------
// Base of the four groups: the configuration it belongs to and the façade of
// the owner component (null when the configuration has no owner).
class TConfGrupo {
public:
  explicit TConfGrupo(TConfiguracoes* AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}
  virtual ~TConfGrupo() = default;
  TConfGrupo(const TConfGrupo&) = delete;
  TConfGrupo& operator=(const TConfGrupo&) = delete;

  TConfiguracoes* Configuracoes() const { return fpConfiguracoes; }

protected:
  TVstDFe* Owner() const;
  TDFeSSL* DFeSSL() const;

  TConfiguracoes* fpConfiguracoes;
};

// ---------------------------------------------------------------------------
class TGeralConf : public TConfGrupo {
public:
  explicit TGeralConf(TConfiguracoes* AConfiguracoes);

  virtual void Assign(const TGeralConf& Source);
  virtual void SalvarIni(rtl::TMemIniFile& AIni) const;
  virtual void CarregarIni(const rtl::TMemIniFile& AIni);

  TSSLLib SSLLib() const { return FSSLLib; }
  void SetSSLLib(TSSLLib Value);
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib Value);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib Value);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib Value);

  foundation::TfisTipoEmissao FormaEmissao = foundation::teNormal;
  int FormaEmissaoCodigo() const;  // the tpEmis code, 1 to 9
  bool Salvar = true;
  bool ExibirErroSchema = true;
  // The stored template, or the default one when it is empty or holds none
  // of the markers %TAGNIVEL%, %TAG%, %ID%, %MSG%, %DESCRICAO%.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(std::string Value) { FFormatoAlerta = std::move(Value); }
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  bool IdentarXML = false;
  bool ValidarDigest = true;

protected:
  void AjustarSSLLib();

private:
  TSSLLib FSSLLib = libNone;
  TSSLCryptLib FSSLCryptLib = cryNone;
  TSSLHttpLib FSSLHttpLib = httpNone;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
  std::string FFormatoAlerta;
  bool FRecalcularSSLLib = true;  // off while a preset is applied
};

// ---------------------------------------------------------------------------
class TWebServicesConf : public TConfGrupo {
public:
  explicit TWebServicesConf(TConfiguracoes* AConfiguracoes);

  virtual void Assign(const TWebServicesConf& Source);
  virtual void SalvarIni(rtl::TMemIniFile& AIni) const;
  virtual void CarregarIni(const rtl::TMemIniFile& AIni);
  // Params := the override file's text, or the compiled-in table's.
  virtual void CarregarServicos();
  // The text of Arquivos.IniServicos when it names an existing file; "" otherwise.
  virtual std::string LerArquivoServicos();
  // The compiled-in table named NomeRecurso; raises EResNotFound without one.
  virtual std::string LerRecursoServicos();

  bool Visualizar = false;
  const std::string& UF() const { return FUF; }
  // One of the 27 abbreviations, exactly; anything else is ignored.
  void SetUF(std::string_view Value);
  int UFCodigo() const { return FUFCodigo; }
  foundation::TfisTipoAmbiente Ambiente = foundation::taHomologacao;
  int AmbienteCodigo() const { return Ambiente == foundation::taProducao ? 1 : 2; }

  const std::string& ProxyHost() const { return FProxyHost; }
  void SetProxyHost(const std::string& Value);
  const std::string& ProxyPort() const { return FProxyPort; }
  void SetProxyPort(const std::string& Value);
  const std::string& ProxyUser() const { return FProxyUser; }
  void SetProxyUser(const std::string& Value);
  const std::string& ProxyPass() const { return FProxyPass; }
  void SetProxyPass(const std::string& Value);

  uint32_t AguardarConsultaRet = 0;  // milliseconds
  int Tentativas() const { return FTentativas; }
  void SetTentativas(int Value);  // 0 or less becomes 5
  uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
  void SetIntervaloTentativas(uint32_t Value);  // never below 1000
  bool AjustaAguardaConsultaRet = false;
  bool Salvar = false;  // also save the SOAP envelopes

  rtl::TStringList& Params() { return FParams; }
  const rtl::TStringList& Params() const { return FParams; }
  void SetParams(const rtl::TStringList& Value) { FParams = Value; }

  // Bounds the whole send (connection, TLS, request, answer).
  int32_t TimeOut() const { return FTimeOut; }
  void SetTimeOut(int32_t Value);
  // Largest answer body taken, in bytes; 0 or less restores the default.
  int64_t TamanhoMaximoResposta() const { return FTamanhoMaximoResposta; }
  void SetTamanhoMaximoResposta(int64_t Value);
  // PEM bundle of the roots the authorities' servers chain to (the ICP-Brasil
  // roots), trusted by every transport of the component besides the system's.
  const std::string& ArquivoCAs() const { return FArquivoCAs; }
  void SetArquivoCAs(const std::string& Value);
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void SetTimeOutPorThread(bool Value);
  std::string QuebradeLinha = "|";
  foundation::TTimeZoneConf& TimeZoneConf() { return FTimeZoneConf; }
  const foundation::TTimeZoneConf& TimeZoneConf() const { return FTimeZoneConf; }
  TSSLType SSLType() const { return FSSLType; }
  void SetSSLType(TSSLType Value);

  // Name of the compiled-in service table.
  std::string NomeRecurso = "VstServicos";

private:
  std::string FUF = "SP";
  int FUFCodigo = 35;
  std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
  int FTentativas = 5;
  uint32_t FIntervaloTentativas = 1000;
  rtl::TStringList FParams;
  int32_t FTimeOut = 5000;
  int64_t FTamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;
  std::string FArquivoCAs;
  bool FTimeOutPorThread = false;
  foundation::TTimeZoneConf FTimeZoneConf;
  TSSLType FSSLType = LT_all;
};

// ---------------------------------------------------------------------------
class TCertificadosConf : public TConfGrupo {
public:
  explicit TCertificadosConf(TConfiguracoes* AConfiguracoes) : TConfGrupo(AConfiguracoes) {}
  ~TCertificadosConf() override;

  virtual void Assign(const TCertificadosConf& Source);
  virtual void SalvarIni(rtl::TMemIniFile& AIni) const;
  virtual void CarregarIni(const rtl::TMemIniFile& AIni);

  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& Value);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const std::string& Value);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  // Stored without blanks, upper-cased and trimmed.
  void SetNumeroSerie(const std::string& Value);
  // The password is held scrambled with a key made from the time of day when
  // it is set; Senha() returns a clear copy.
  std::string Senha() const;
  void SetSenha(const std::string& Value);
  bool VerificarValidade = true;

private:
  std::string FArquivoPFX, FDadosPFX, FNumeroSerie;
  std::string FSenha;  // scrambled with FK
  std::string FK;
};

// ---------------------------------------------------------------------------
class TArquivosConf : public TConfGrupo {
public:
  explicit TArquivosConf(TConfiguracoes* AConfiguracoes) : TConfGrupo(AConfiguracoes) {}

  virtual void Assign(const TArquivosConf& Source);
  virtual void SalvarIni(rtl::TMemIniFile& AIni) const;
  virtual void CarregarIni(const rtl::TMemIniFile& AIni);
  // The folder for a document: Path (or PathSalvar) and the levels of
  // OrdenacaoPath, or when it is empty the levels of the flags as they are
  // at the call; created when missing.
  virtual std::string MontarPasta(const std::string& Path, const std::string& Literal,
                                  const std::string& CNPJ, rtl::TDateTime Data,
                                  const std::string& ModeloDescr);

  // Default: the host folder + "Docs"; trimmed, with a trailing "/".
  std::string PathSalvar() const;
  void SetPathSalvar(std::string Value) { FPathSalvar = std::move(Value); }
  // Default: the host folder + "Schemas"; trimmed, with a trailing "/".
  std::string PathSchemas() const;
  void SetPathSchemas(std::string Value) { FPathSchemas = std::move(Value); }
  // Default: the host folder + WebServices.NomeRecurso + ".ini".
  std::string IniServicos() const;
  void SetIniServicos(std::string Value) { FIniServicos = std::move(Value); }

  bool Salvar = true;
  bool AdicionarLiteral = false;
  bool SepararPorCNPJ = false;
  bool SepararPorModelo = false;
  bool SepararPorAno = false;
  bool SepararPorMes() const { return FSepararPorMes; }
  void SetSepararPorMes(bool Value);  // false also clears SepararPorDia
  bool SepararPorDia() const { return FSepararPorDia; }
  void SetSepararPorDia(bool Value);  // true also sets SepararPorMes
  TOrdenacaoPath& OrdenacaoPath() { return FOrdenacaoPath; }
  const TOrdenacaoPath& OrdenacaoPath() const { return FOrdenacaoPath; }

protected:
  // The download folder of the families: PathDownload (set to PathSalvar()
  // when empty), with a sub-folder of the name's ASCII letters and digits
  // when SepararPorNome, then the levels of MontarPasta with "Down".
  std::string PastaDownload(std::string& PathDownload, bool SepararPorNome,
                            const std::string& Nome, const std::string& CNPJ, rtl::TDateTime Data,
                            const std::string& ModeloDescr);

private:
  std::string PastaPadrao(std::string& Campo, const char* Sub) const;

  mutable std::string FPathSalvar, FPathSchemas, FIniServicos;
  bool FSepararPorMes = false;
  bool FSepararPorDia = false;
  TOrdenacaoPath FOrdenacaoPath;
};

// ---------------------------------------------------------------------------
class TConfiguracoes {
public:
  explicit TConfiguracoes(TVstDFe* AOwner);
  virtual ~TConfiguracoes();
  TConfiguracoes(const TConfiguracoes&) = delete;
  TConfiguracoes& operator=(const TConfiguracoes&) = delete;

  TVstDFe* Owner() const { return FOwner; }

  TGeralConf& Geral() const;
  TWebServicesConf& WebServices() const;
  TCertificadosConf& Certificados() const;
  TArquivosConf& Arquivos() const;

  // The document's own INI section; empty in the base.
  std::string SecaoIni;

  // Each one group by group: Geral, WebServices, Certificados, Arquivos.
  virtual void Assign(const TConfiguracoes& Source);
  virtual void SalvarIni(rtl::TMemIniFile& AIni) const;
  // Reads the whole file. A secret that cannot be decoded (altered, or
  // encrypted under another user's key) is left empty; once everything else
  // is applied, EVstDFeException names the keys of those secrets.
  virtual void CarregarIni(const rtl::TMemIniFile& AIni);

  // The keys ("DFe/Senha") of the secrets the last reading could not decode.
  const std::vector<std::string>& SegredosIlegiveis() const { return FSegredosIlegiveis; }
  // Called by the groups while reading.
  void RegistrarSegredoIlegivel(std::string Chave) { FSegredosIlegiveis.push_back(std::move(Chave)); }

protected:
  virtual std::unique_ptr<TGeralConf> CriarGeral();
  virtual std::unique_ptr<TWebServicesConf> CriarWebServices();
  virtual std::unique_ptr<TCertificadosConf> CriarCertificados();
  virtual std::unique_ptr<TArquivosConf> CriarArquivos();

private:
  void GarantirGrupos() const;

  TVstDFe* FOwner;
  std::vector<std::string> FSegredosIlegiveis;
  mutable std::unique_ptr<TGeralConf> FGeral;
  mutable std::unique_ptr<TWebServicesConf> FWebServices;
  mutable std::unique_ptr<TCertificadosConf> FCertificados;
  mutable std::unique_ptr<TArquivosConf> FArquivos;
};

}  // namespace dfe
