/*
 * Keeps the settings of one TVstDFe in four groups (general, web services, certificate, files),
 * copies them between objects, and saves them to and loads them from an INI file. TConfiguracoes
 * creates the groups at first use and passes Assign, SalvarIni and CarregarIni on to each in a
 * fixed order. Setters that concern the connection or the certificate also hand the value to the
 * owner's TDFeSSL when there is one. Common settings go to section "DFe", the others to SecaoIni,
 * which is skipped when empty. A secret that cannot be decoded is noted and reported only after
 * everything else is loaded.
 */
#include "dfe/configuracoes.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "dfe/resources.h"
#include "dfe/secret_store.h"
#include "dfe/vst_dfe.h"
#include "foundation/codes/fis_conversao.h"
#include "foundation/gerador.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

namespace {

// Section shared by every configuration in the same file, unlike SecaoIni, which is chosen per
// object. Changing the text would orphan the keys of files already saved.
constexpr const char* kSecaoDFe = "DFe";

// Reads the secret of key `chave` of the "DFe" section through decodificar;
// when it cannot be decoded, decodificar's output is left as it was (empty)
// and the key is noted, so the rest of the file is still read.
void LerSegredo(TConfiguracoes& conf, const rtl::TMemIniFile& ini, const char* chave,
                const std::function<void(const std::string&)>& decodificar) {
  // A missing key reads as empty text and still goes through decodificar, so each caller decides
  // what an absent value means; two of them test ValueExists first.
  std::string valor = ini.ReadString(kSecaoDFe, chave, "");
  try {
    decodificar(valor);
  } catch (const rtl::Exception&) {
    // The name is noted as section and key, "DFe/Senha" for instance, which is how
    // TConfiguracoes::CarregarIni quotes it in its final message.
    conf.RegistrarSegredoIlegivel(std::string(kSecaoDFe) + "/" + chave);
  }
  LimparSegredo(valor);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string TOrdenacaoPathItem::GetDisplayName() const {
  switch (Item) {
    case opCNPJ: return "CNPJ";
    case opModelo: return "Modelo";
    case opData: return "Data";
    case opLiteral: return "Literal";
    default: return "(nenhum)";
  }
}

// A group may stand without a configuration, or with one that has no owner: both give null here,
// and callers must test for it.
TVstDFe* TConfGrupo::Owner() const { return fpConfiguracoes ? fpConfiguracoes->Owner() : nullptr; }

// Null means there is nothing to pass a value to: the setters then only store it in their own
// field.
TDFeSSL* TConfGrupo::DFeSSL() const {
  TVstDFe* o = Owner();
  return o ? o->DFeSSLSeCriado() : nullptr;
}

// ---------------------------------------------------------------------------
// General group

TGeralConf::TGeralConf(TConfiguracoes* AConfiguracoes)
    : TConfGrupo(AConfiguracoes), FFormatoAlerta(foundation::kFormatoAlertaPadrao) {}

// Applies a preset by running the three single setters, then records the preset itself. With
// recalculation off, the half-applied combinations in between are not taken for libCustom.
void TGeralConf::SetSSLLib(TSSLLib Value) {
  FRecalcularSSLLib = false;
  try {
    switch (Value) {
      case libNone:
        SetSSLCryptLib(cryNone);
        SetSSLHttpLib(httpNone);
        SetSSLXmlSignLib(xsNone);
        break;
      case libOpenSSL:
        SetSSLCryptLib(cryOpenSSL);
        SetSSLHttpLib(httpOpenSSL);
        SetSSLXmlSignLib(xsLibXml2);
        break;
      case libCapicom:
        SetSSLCryptLib(cryCapicom);
        SetSSLHttpLib(httpWinINet);
        SetSSLXmlSignLib(xsMsXmlCapicom);
        break;
      case libCapicomSoap:
        SetSSLCryptLib(cryCapicom);
        SetSSLHttpLib(httpIndy);
        SetSSLXmlSignLib(xsMsXmlCapicom);
        break;
      case libWinCrypt:
        SetSSLCryptLib(cryWinCrypt);
        SetSSLHttpLib(httpWinHttp);
        SetSSLXmlSignLib(xsLibXml2);
        break;
      // libCustom names no combination of its own, so the three libraries stay as they are.
      case libCustom:
        break;
    }
  } catch (...) {
    // Without this, an exception from one of the setters would leave recalculation off, and later
    // changes of a single library would no longer update FSSLLib.
    FRecalcularSSLLib = true;
    throw;
  }
  FRecalcularSSLLib = true;
  FSSLLib = Value;
}

// TDFeSSL is told first: if it throws, the field keeps its old value and AjustarSSLLib does not
// run. The two setters below follow the same order.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib Value) {
  if (TDFeSSL* ssl = DFeSSL()) ssl->SetSSLCryptLib(Value);
  FSSLCryptLib = Value;
  AjustarSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib Value) {
  if (TDFeSSL* ssl = DFeSSL()) ssl->SetSSLHttpLib(Value);
  FSSLHttpLib = Value;
  AjustarSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib Value) {
  if (TDFeSSL* ssl = DFeSSL()) ssl->SetSSLXmlSignLib(Value);
  FSSLXmlSignLib = Value;
  AjustarSSLLib();
}

// Derives FSSLLib from the three single choices, so that it names a preset exactly when all three
// match it. From cryWinCrypt, httpWinHttp and xsLibXml2 it gives libWinCrypt; change only the
// second to httpOpenSSL and it becomes libCustom.
void TGeralConf::AjustarSSLLib() {
  if (!FRecalcularSSLLib) return;
  struct Preset {
    TSSLLib lib;
    TSSLCryptLib cry;
    TSSLHttpLib http;
    TSSLXmlSignLib xs;
  };
  // Must agree with the combinations set in SetSSLLib: a preset changed in one place only would be
  // read back as libCustom. No two rows are alike, so their order does not matter.
  static constexpr Preset kPresets[] = {
      {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
      {libNone, cryNone, httpNone, xsNone},
      {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
      {libCapicomSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
      {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
  };
  FSSLLib = libCustom;
  for (const Preset& p : kPresets) {
    if (p.cry == FSSLCryptLib && p.http == FSSLHttpLib && p.xs == FSSLXmlSignLib) {
      FSSLLib = p.lib;
      break;
    }
  }
}

// Goes through the text form of the enum rather than its ordinal, and gives 0 when that text is
// not a number.
int TGeralConf::FormaEmissaoCodigo() const {
  return rtl::StrToIntDef(foundation::TipoEmissaoToStr(FormaEmissao), 0);
}

// Gives the stored format only when it holds at least one marker, since without any the alert
// would carry none of its data. "Erro: %MSG%" is kept, while "Erro" or an empty text gives the
// default. The search is case-sensitive, so "%msg%" does not count.
std::string TGeralConf::FormatoAlerta() const {
  static constexpr const char* kMarcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
  const bool temMarca = std::any_of(std::begin(kMarcas), std::end(kMarcas), [this](const char* m) {
    return FFormatoAlerta.find(m) != std::string::npos;
  });
  return temMarca ? FFormatoAlerta : std::string(foundation::kFormatoAlertaPadrao);
}

// SetSSLLib alone is not enough: for libCustom it changes none of the three libraries. The single
// setters after it copy them, and the last one leaves FSSLLib derived from the full set.
void TGeralConf::Assign(const TGeralConf& Source) {
  SetSSLLib(Source.SSLLib());
  SetSSLCryptLib(Source.SSLCryptLib());
  SetSSLHttpLib(Source.SSLHttpLib());
  SetSSLXmlSignLib(Source.SSLXmlSignLib());
  FormaEmissao = Source.FormaEmissao;
  Salvar = Source.Salvar;
  ExibirErroSchema = Source.ExibirErroSchema;
  FFormatoAlerta = Source.FormatoAlerta();
  RetirarAcentos = Source.RetirarAcentos;
  RetirarEspacos = Source.RetirarEspacos;
  IdentarXML = Source.IdentarXML;
  ValidarDigest = Source.ValidarDigest;
}

// The libraries are stored as enum ordinals, so reordering those enums would change the meaning of
// saved files. FSSLLib is not written, because loading derives it again.
void TGeralConf::SalvarIni(rtl::TMemIniFile& AIni) const {
  AIni.WriteInteger(kSecaoDFe, "SSLCryptLib", FSSLCryptLib);
  AIni.WriteInteger(kSecaoDFe, "SSLHttpLib", FSSLHttpLib);
  AIni.WriteInteger(kSecaoDFe, "SSLXmlSignLib", FSSLXmlSignLib);
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  AIni.WriteInteger(s, "FormaEmissao", FormaEmissao);
  AIni.WriteBool(s, "SalvarGer", Salvar);
  AIni.WriteBool(s, "ExibirErroSchema", ExibirErroSchema);
  AIni.WriteString(s, "FormatoAlerta", FormatoAlerta());
  AIni.WriteBool(s, "RetirarAcentos", RetirarAcentos);
  AIni.WriteBool(s, "RetirarEspacos", RetirarEspacos);
  AIni.WriteBool(s, "IdentarXML", IdentarXML);
  AIni.WriteBool(s, "ValidarDigest", ValidarDigest);
}

void TGeralConf::CarregarIni(const rtl::TMemIniFile& AIni) {
  // Each of these three setters recalculates FSSLLib, which may pass through libCustom on the way
  // and settles only after the third.
  SetSSLCryptLib(LerOrdinal(AIni, kSecaoDFe, "SSLCryptLib", FSSLCryptLib, cryWinCrypt));
  SetSSLHttpLib(LerOrdinal(AIni, kSecaoDFe, "SSLHttpLib", FSSLHttpLib, httpIndy));
  SetSSLXmlSignLib(LerOrdinal(AIni, kSecaoDFe, "SSLXmlSignLib", FSSLXmlSignLib, xsLibXml2));
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  FormaEmissao = LerOrdinal(AIni, s, "FormaEmissao", FormaEmissao, foundation::teOffLine);
  Salvar = AIni.ReadBool(s, "SalvarGer", Salvar);
  ExibirErroSchema = AIni.ReadBool(s, "ExibirErroSchema", ExibirErroSchema);
  // The text is stored as read, even without a marker; FormatoAlerta() then falls back to the
  // default when asked.
  FFormatoAlerta = AIni.ReadString(s, "FormatoAlerta", FormatoAlerta());
  RetirarAcentos = AIni.ReadBool(s, "RetirarAcentos", RetirarAcentos);
  RetirarEspacos = AIni.ReadBool(s, "RetirarEspacos", RetirarEspacos);
  IdentarXML = AIni.ReadBool(s, "IdentarXML", IdentarXML);
  ValidarDigest = AIni.ReadBool(s, "ValidarDigest", ValidarDigest);
}

// ---------------------------------------------------------------------------
// Web-service group

TWebServicesConf::TWebServicesConf(TConfiguracoes* AConfiguracoes) : TConfGrupo(AConfiguracoes) {}

// A negative code means an unknown UF: the call is ignored without an error, and both fields keep
// their previous values. They change only together, so FUFCodigo always belongs to FUF.
void TWebServicesConf::SetUF(std::string_view Value) {
  const int codigo = foundation::UFParaCodigoIBGE(Value);
  if (codigo < 0) return;
  FUF = std::string(Value);
  FUFCodigo = codigo;
}

// The pattern of the setters in this group: an unchanged value returns early and does not touch
// TDFeSSL, a new one is stored and then passed on.
void TWebServicesConf::SetProxyHost(const std::string& Value) {
  if (Value == FProxyHost) return;
  FProxyHost = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->ProxyHost = Value;
}

void TWebServicesConf::SetProxyPort(const std::string& Value) {
  if (Value == FProxyPort) return;
  FProxyPort = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->ProxyPort = Value;
}

void TWebServicesConf::SetProxyUser(const std::string& Value) {
  if (Value == FProxyUser) return;
  FProxyUser = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->ProxyUser = Value;
}

void TWebServicesConf::SetProxyPass(const std::string& Value) {
  if (Value == FProxyPass) return;
  // The old password is handed over before the assignment, which might leave its bytes behind in a
  // freed or partly overwritten buffer. The comparison above also protects a Value that refers to
  // FProxyPass itself: it returns before anything is cleared.
  LimparSegredo(FProxyPass);
  FProxyPass = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->ProxyPass = Value;
}

// Zero and negative counts mean the default of 5, so at least one attempt always remains.
void TWebServicesConf::SetTentativas(int Value) { FTentativas = Value <= 0 ? 5 : Value; }

// 1000 is the floor: 250 becomes 1000, while 3000 stays as it is.
void TWebServicesConf::SetIntervaloTentativas(uint32_t Value) {
  FIntervaloTentativas = std::max<uint32_t>(1000, Value);
}

void TWebServicesConf::SetTimeOut(int32_t Value) {
  if (Value == FTimeOut) return;
  FTimeOut = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->TimeOut = Value;
}

void TWebServicesConf::SetTamanhoMaximoResposta(int64_t Value) {
  // Replaced before the comparison, so asking for 0 while the default is already in force changes
  // nothing and does not reach TDFeSSL.
  if (Value <= 0) Value = kTamanhoMaximoRespostaPadrao;
  if (Value == FTamanhoMaximoResposta) return;
  FTamanhoMaximoResposta = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->TamanhoMaximoResposta = Value;
}

void TWebServicesConf::SetArquivoCAs(const std::string& Value) {
  if (Value == FArquivoCAs) return;
  FArquivoCAs = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->ArquivoCAs = Value;
}

void TWebServicesConf::SetTimeOutPorThread(bool Value) {
  if (Value == FTimeOutPorThread) return;
  FTimeOutPorThread = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->TimeOutPorThread = Value;
}

void TWebServicesConf::SetSSLType(TSSLType Value) {
  if (Value == FSSLType) return;
  FSSLType = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->SSLType = Value;
}

// A services file on disk takes precedence over the built-in resource. LerArquivoServicos gives
// empty text for a missing file and for an empty one alike, so both lead to the resource.
void TWebServicesConf::CarregarServicos() {
  std::string texto = LerArquivoServicos();
  if (texto.empty()) texto = LerRecursoServicos();
  FParams.SetText(texto);
}

std::string TWebServicesConf::LerArquivoServicos() {
  const std::string arquivo = fpConfiguracoes->Arquivos().IniServicos();
  if (arquivo.empty() || !rtl::FileExists(arquivo)) return "";
  std::string bytes = rtl::ReadFileBytes(arquivo);
  // Files saved in the Windows code page are recognised by not being valid UTF-8. In "São" the ã
  // is the single byte E3, which in UTF-8 would need two continuation bytes; the "o" after it is
  // none, so the file is converted.
  if (!rtl::IsValidUtf8(bytes)) bytes = rtl::Win1252ToUtf8(bytes);
  rtl::TStringList linhas;
  linhas.SetText(bytes);
  // Splitting and joining again gives every line the same CR LF ending, whatever the file used.
  return rtl::Join(linhas.Items(), "\r\n");
}

std::string TWebServicesConf::LerRecursoServicos() { return std::string(LoadResourceText(NomeRecurso)); }

void TWebServicesConf::Assign(const TWebServicesConf& Source) {
  NomeRecurso = Source.NomeRecurso;
  Visualizar = Source.Visualizar;
  SetUF(Source.UF());
  Ambiente = Source.Ambiente;
  SetProxyHost(Source.ProxyHost());
  SetProxyPort(Source.ProxyPort());
  SetProxyUser(Source.ProxyUser());
  SetProxyPass(Source.ProxyPass());
  AguardarConsultaRet = Source.AguardarConsultaRet;
  SetTentativas(Source.Tentativas());
  SetIntervaloTentativas(Source.IntervaloTentativas());
  AjustaAguardaConsultaRet = Source.AjustaAguardaConsultaRet;
  Salvar = Source.Salvar;
  QuebradeLinha = Source.QuebradeLinha;
  SetSSLType(Source.SSLType());
  SetTimeOut(Source.TimeOut());
  SetTimeOutPorThread(Source.TimeOutPorThread());
  SetTamanhoMaximoResposta(Source.TamanhoMaximoResposta());
  SetArquivoCAs(Source.ArquivoCAs());
  FParams = Source.FParams;
  FTimeZoneConf.Assign(Source.FTimeZoneConf);
}

void TWebServicesConf::SalvarIni(rtl::TMemIniFile& AIni) const {
  AIni.WriteString(kSecaoDFe, "UF", FUF);
  foundation::TTimeZoneModoDeteccao modo;
  std::string tz;
  FTimeZoneConf.Ler(modo, tz);
  AIni.WriteInteger(kSecaoDFe, "TimeZone.Modo", modo);
  AIni.WriteString(kSecaoDFe, "TimeZone.Str", tz);
  AIni.WriteString(kSecaoDFe, "Proxy.Host", FProxyHost);
  AIni.WriteString(kSecaoDFe, "Proxy.Port", FProxyPort);
  AIni.WriteString(kSecaoDFe, "Proxy.User", FProxyUser);
  // The label given here must be the one CarregarIni gives to DecifrarSegredo for the same key;
  // the certificate group pairs its labels the same way.
  AIni.WriteString(kSecaoDFe, "Proxy.Pass", CifrarSegredo(FProxyPass, "DFe/Proxy.Pass"));
  AIni.WriteString(kSecaoDFe, "ArquivoCAs", FArquivoCAs);
  // A 64-bit value, written as text and read back with StrToInt64Def, so that it does not pass
  // through the integer calls of the INI class.
  AIni.WriteString(kSecaoDFe, "TamanhoMaximoResposta", std::to_string(FTamanhoMaximoResposta));
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  AIni.WriteInteger(s, "Ambiente", Ambiente);
  AIni.WriteBool(s, "SalvarWS", Salvar);
  AIni.WriteInteger(s, "Timeout", FTimeOut);
  AIni.WriteBool(s, "TimeoutPorThread", FTimeOutPorThread);
  AIni.WriteBool(s, "Visualizar", Visualizar);
  AIni.WriteBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
  AIni.WriteInteger(s, "AguardarConsultaRet", static_cast<int>(AguardarConsultaRet));
  AIni.WriteInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas));
  AIni.WriteInteger(s, "Tentativas", FTentativas);
  AIni.WriteInteger(s, "SSLType", FSSLType);
  AIni.WriteString(s, "QuebradeLinha", QuebradeLinha);
}

void TWebServicesConf::CarregarIni(const rtl::TMemIniFile& AIni) {
  SetUF(AIni.ReadString(kSecaoDFe, "UF", FUF));
  FTimeZoneConf.SetModoDeteccao(LerOrdinal(AIni, kSecaoDFe, "TimeZone.Modo",
                                           FTimeZoneConf.ModoDeteccao(), foundation::tzManual));
  FTimeZoneConf.SetTimeZoneStr(AIni.ReadString(kSecaoDFe, "TimeZone.Str", FTimeZoneConf.TimeZoneStr()));
  // Must come before the password: the older form is unscrambled with FProxyHost as its key, and
  // the host of an earlier configuration would give a wrong password.
  SetProxyHost(AIni.ReadString(kSecaoDFe, "Proxy.Host", FProxyHost));
  SetProxyPort(AIni.ReadString(kSecaoDFe, "Proxy.Port", FProxyPort));
  SetProxyUser(AIni.ReadString(kSecaoDFe, "Proxy.User", FProxyUser));
  // Older files hold the password scrambled with the proxy host, in base64.
  std::string claro;
  LerSegredo(*fpConfiguracoes, AIni, "Proxy.Pass", [&](const std::string& v) {
    if (EhSegredoCifrado(v)) {
      claro = DecifrarSegredo(v, "DFe/Proxy.Pass");
    } else {
      std::string embaralhado = rtl::DecodeBase64(v);
      claro = XorScramble(embaralhado, FProxyHost);
      LimparSegredo(embaralhado);
    }
  });
  // After a failed decoding claro is still empty, so the previous password is dropped rather than
  // kept beside the newly loaded host and user.
  SetProxyPass(claro);
  LimparSegredo(claro);
  SetArquivoCAs(AIni.ReadString(kSecaoDFe, "ArquivoCAs", FArquivoCAs));
  // Missing or non-numeric text keeps the current limit; a number of zero or less gets the default
  // from the setter.
  SetTamanhoMaximoResposta(rtl::StrToInt64Def(
      AIni.ReadString(kSecaoDFe, "TamanhoMaximoResposta", ""), FTamanhoMaximoResposta));
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  Ambiente = LerOrdinal(AIni, s, "Ambiente", Ambiente, foundation::taHomologacao);
  Salvar = AIni.ReadBool(s, "SalvarWS", Salvar);
  SetTimeOut(AIni.ReadInteger(s, "Timeout", FTimeOut));
  SetTimeOutPorThread(AIni.ReadBool(s, "TimeoutPorThread", FTimeOutPorThread));
  Visualizar = AIni.ReadBool(s, "Visualizar", Visualizar);
  AjustaAguardaConsultaRet = AIni.ReadBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
  // Clamped before the cast: -1 turned straight into uint32_t would be 4294967295.
  AguardarConsultaRet = static_cast<uint32_t>(
      std::max(0, AIni.ReadInteger(s, "AguardarConsultaRet", static_cast<int>(AguardarConsultaRet))));
  // Clamped for the same reason, after which the setter applies its floor: -1 becomes 0 here and
  // 1000 there.
  SetIntervaloTentativas(static_cast<uint32_t>(std::max(
      0, AIni.ReadInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas)))));
  SetTentativas(AIni.ReadInteger(s, "Tentativas", FTentativas));
  SetSSLType(LerOrdinal(AIni, s, "SSLType", FSSLType, LT_SSHv2));
  QuebradeLinha = AIni.ReadString(s, "QuebradeLinha", QuebradeLinha);
}

// ---------------------------------------------------------------------------
// Certificate group

TCertificadosConf::~TCertificadosConf() {
  // std::string frees its memory without overwriting it, so the password, its scramble key and the
  // certificate data are cleared first.
  LimparSegredo(FSenha);
  LimparSegredo(FK);
  LimparSegredo(FDadosPFX);
}

void TCertificadosConf::SetArquivoPFX(const std::string& Value) {
  if (Value == FArquivoPFX) return;
  FArquivoPFX = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->SetArquivoPFX(Value);
}

void TCertificadosConf::SetDadosPFX(const std::string& Value) {
  if (Value == FDadosPFX) return;
  LimparSegredo(FDadosPFX);
  FDadosPFX = Value;
  if (TDFeSSL* ssl = DFeSSL()) ssl->SetDadosPFX(Value);
}

void TCertificadosConf::SetNumeroSerie(const std::string& Value) {
  if (Value == FNumeroSerie) return;
  // Brought to one form before it is stored and passed on: "12 ab" becomes "12AB". Trimming also
  // removes other white space at the ends, such as a pasted line break.
  FNumeroSerie = rtl::Trim(rtl::UpperCase(rtl::StringReplace(Value, " ", "")));
  if (TDFeSSL* ssl = DFeSSL()) ssl->SetNumeroSerie(FNumeroSerie);
}

// XorScramble undoes itself when applied again with the same key, so the call that hides the
// password also recovers it. The result is a clear copy, which callers here pass to LimparSegredo
// after use.
std::string TCertificadosConf::Senha() const { return XorScramble(FSenha, FK); }

// The password is compared in its scrambled form: under one key, equal texts give equal results,
// so the stored one need not be recovered. With FK empty nothing has been set yet, and any Value,
// even an empty one, is stored.
void TCertificadosConf::SetSenha(const std::string& Value) {
  if (!FK.empty()) {
    std::string v = XorScramble(Value, FK);
    const bool igual = v == FSenha;
    LimparSegredo(v);
    if (igual) return;
  }
  LimparSegredo(FK);
  // Each change of password takes a new key. FK and FSenha must always be replaced together, as
  // one is unreadable without the other.
  FK = ChaveHoraDoDia();
  LimparSegredo(FSenha);
  FSenha = XorScramble(Value, FK);
  if (TDFeSSL* ssl = DFeSSL()) ssl->SetSenha(Value);
}

void TCertificadosConf::Assign(const TCertificadosConf& Source) {
  SetDadosPFX(Source.DadosPFX());
  // Copied by way of the clear text because each object scrambles with its own FK: the source's
  // FSenha would not open with the key held here.
  std::string senha = Source.Senha();
  SetSenha(senha);
  LimparSegredo(senha);
  SetNumeroSerie(Source.NumeroSerie());
  SetArquivoPFX(Source.ArquivoPFX());
}

void TCertificadosConf::SalvarIni(rtl::TMemIniFile& AIni) const {
  AIni.WriteString(kSecaoDFe, "ArquivoPFX", FArquivoPFX);
  AIni.WriteString(kSecaoDFe, "DadosPFX", CifrarSegredo(FDadosPFX, "DFe/DadosPFX"));
  AIni.WriteString(kSecaoDFe, "NumeroSerie", FNumeroSerie);
  // The scrambled form and its key serve only in memory; the file gets the password ciphered by
  // CifrarSegredo instead.
  std::string senha = Senha();
  AIni.WriteString(kSecaoDFe, "Senha", CifrarSegredo(senha, "DFe/Senha"));
  LimparSegredo(senha);
  // The scramble key of older files has nothing left to open.
  AIni.DeleteKey(kSecaoDFe, "FK");
  AIni.WriteBool(kSecaoDFe, "VerificarValidade", VerificarValidade);
}

void TCertificadosConf::CarregarIni(const rtl::TMemIniFile& AIni) {
  SetArquivoPFX(AIni.ReadString(kSecaoDFe, "ArquivoPFX", FArquivoPFX));
  // A file without this key leaves the current certificate data alone, while a key that is present
  // but unreadable empties it. The password below follows the same rule.
  if (AIni.ValueExists(kSecaoDFe, "DadosPFX")) {
    std::string pfx;
    LerSegredo(*fpConfiguracoes, AIni, "DadosPFX", [&](const std::string& v) {
      pfx = EhSegredoCifrado(v) ? DecifrarSegredo(v, "DFe/DadosPFX") : rtl::DecodeBase64(v);
    });
    SetDadosPFX(pfx);
    LimparSegredo(pfx);
  }
  SetNumeroSerie(AIni.ReadString(kSecaoDFe, "NumeroSerie", FNumeroSerie));
  if (AIni.ValueExists(kSecaoDFe, "Senha")) {
    std::string claro;
    bool antiga = false;
    std::string embaralhada, chave;
    LerSegredo(*fpConfiguracoes, AIni, "Senha", [&](const std::string& v) {
      if (EhSegredoCifrado(v)) {
        claro = DecifrarSegredo(v, "DFe/Senha");
      } else {
        embaralhada = rtl::DecodeBase64(v);
        chave = rtl::DecodeBase64(AIni.ReadString(kSecaoDFe, "FK", ""));
        // Set last: if either decoding above throws, antiga stays false, and the password ends up
        // empty instead of being paired with a wrong key.
        antiga = true;
      }
    });
    if (antiga) {
      // Older files: the kept scrambled password and its key, as stored.
      LimparSegredo(FSenha);
      LimparSegredo(FK);
      // FSenha and FK are both in place before Senha() is called, since it needs the two. The pair
      // is taken over without SetSenha, which would scramble the password anew under another key.
      FSenha = std::move(embaralhada);
      FK = std::move(chave);
      claro = Senha();
      // SetSenha was bypassed, so TDFeSSL has to be told here.
      if (TDFeSSL* ssl = DFeSSL()) ssl->SetSenha(claro);
    } else {
      SetSenha(claro);
    }
    LimparSegredo(claro);
    // Still needed after the move: a short string is usually copied rather than handed over, and a
    // failed decoding of the key leaves the scrambled text here.
    LimparSegredo(embaralhada);
    LimparSegredo(chave);
  }
  VerificarValidade = AIni.ReadBool(kSecaoDFe, "VerificarValidade", VerificarValidade);
}

// ---------------------------------------------------------------------------
// File group

std::string TArquivosConf::PastaPadrao(std::string& Campo, const char* Sub) const {
  // Campo is the member itself, so the default and the normalised form are kept for later calls,
  // even though the getters are const. Without an owner an empty path stays empty. With host
  // folder "/app/" and Sub "Docs" the result is "/app/Docs/"; HostFolder must end in a delimiter
  // for this to work.
  if (Campo.empty() && Owner()) Campo = rtl::HostFolder() + Sub;
  Campo = rtl::Trim(Campo);
  if (!Campo.empty()) Campo = rtl::IncludeTrailingPathDelimiter(Campo);
  return Campo;
}

std::string TArquivosConf::PathSalvar() const { return PastaPadrao(FPathSalvar, "Docs"); }

std::string TArquivosConf::PathSchemas() const { return PastaPadrao(FPathSchemas, "Schemas"); }

std::string TArquivosConf::IniServicos() const {
  // The name is fixed at the first call that finds an owner: changing NomeRecurso afterwards does
  // not change the path already stored.
  if (FIniServicos.empty() && Owner())
    FIniServicos = rtl::HostFolder() + fpConfiguracoes->WebServices().NomeRecurso + ".ini";
  return FIniServicos;
}

// This setter and the next keep one rule: separation by day implies separation by month. Turning
// the month off turns the day off too.
void TArquivosConf::SetSepararPorMes(bool Value) {
  FSepararPorMes = Value;
  if (!Value) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool Value) {
  FSepararPorDia = Value;
  // Turning the day on brings the month with it; turning it off leaves the month as it was.
  if (Value) FSepararPorMes = true;
}

std::string TArquivosConf::PastaDownload(std::string& PathDownload, bool SepararPorNome,
                                         const std::string& Nome, const std::string& CNPJ,
                                         rtl::TDateTime Data, const std::string& ModeloDescr) {
  // PathDownload belongs to the caller and is filled in when empty, so the caller keeps the folder
  // that was chosen.
  if (PathDownload.empty()) PathDownload = PathSalvar();
  std::string base = PathDownload;
  if (SepararPorNome && !Nome.empty()) {
    std::string limpo;
    // Only ASCII letters and digits remain, so the name forms a single folder level: "Pão & Mel"
    // becomes "PoMel", as both bytes of the ã are dropped.
    for (unsigned char c : Nome)
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) limpo += c;
    base = rtl::IncludeTrailingPathDelimiter(base) + limpo;
  }
  return MontarPasta(base, "Down", CNPJ, Data, ModeloDescr);
}

std::string TArquivosConf::MontarPasta(const std::string& Path, const std::string& Literal,
                                       const std::string& CNPJ, rtl::TDateTime Data,
                                       const std::string& ModeloDescr) {
  // Starts from the base folder, appends one part per level in order, then makes sure the folder
  // exists. The result has no trailing delimiter after an appended part; with no level at all it
  // is the base as given.
  std::string pasta = Path.empty() ? PathSalvar() : Path;
  // Without an order of its own the levels follow the flags as they are now:
  // the default order is never stored, so later changes to the flags count.
  std::vector<TTagOrdenacaoPath> niveis;
  if (FOrdenacaoPath.Empty()) {
    if (SepararPorCNPJ) niveis.push_back(opCNPJ);
    if (SepararPorModelo) niveis.push_back(opModelo);
    if (SepararPorAno || FSepararPorMes || FSepararPorDia) niveis.push_back(opData);
    if (AdicionarLiteral) niveis.push_back(opLiteral);
  } else {
    // An explicit order decides which levels appear and in what sequence, but opData still follows
    // the year, month and day flags: with all of them off it adds nothing.
    for (const TOrdenacaoPathItem& item : FOrdenacaoPath) niveis.push_back(item.Item);
  }
  auto anexar = [&pasta](const std::string& parte) {
    pasta = rtl::IncludeTrailingPathDelimiter(pasta) + parte;
  };
  for (const TTagOrdenacaoPath nivel : niveis) {
    switch (nivel) {
      case opCNPJ: {
        // Digits only, because the slash of a formatted CNPJ would otherwise split this level in
        // two.
        std::string digitos = rtl::KeepDigits(CNPJ);
        // Without digits in the argument the certificate's CNPJ is used; if that gives none
        // either, the level is left out without an error.
        if (digitos.empty() && Owner()) digitos = rtl::KeepDigits(Owner()->SSL().CNPJCertificado());
        if (!digitos.empty()) anexar(digitos);
        break;
      }
      case opModelo:
        anexar(!ModeloDescr.empty() ? ModeloDescr : (Owner() ? Owner()->NomeModelo() : ""));
        break;
      case opData: {
        // Zero stands for no date. The current time is read once, so year, month and day all come
        // from the same instant.
        const rtl::TDateTime d = Data == 0 ? rtl::Now() : Data;
        const std::string ano = rtl::FormatDateTime("yyyy", d);
        const std::string mes = rtl::FormatDateTime("mm", d);
        if (SepararPorAno) anexar(ano);
        if (FSepararPorMes) {
          // Without a year level the month carries the year, so that the same month of different
          // years does not share a folder: month 03 of 2024 gives "202403", or "2024" and then
          // "03" with SepararPorAno.
          anexar(SepararPorAno ? mes : ano + mes);
          if (FSepararPorDia) anexar(rtl::FormatDateTime("dd", d));
        }
        break;
      }
      case opLiteral:
        // Avoids a doubled last level: "/docs/Down/" with Literal "Down" stays as it is. The
        // trailing delimiter is removed first, or the comparison would never match.
        if (!Literal.empty() && !rtl::EndsStr(Literal, rtl::ExcludeTrailingPathDelimiter(pasta)))
          anexar(Literal);
        break;
      case opNenhum:
        break;
    }
  }
  // ForceDirectories also creates the missing parent folders. A failure is thrown here, so callers
  // never receive a folder that could not be created.
  if (!rtl::DirectoryExists(pasta) && !rtl::ForceDirectories(pasta))
    throw rtl::EInOutError("Não foi possível criar a pasta: " + pasta);
  return pasta;
}

void TArquivosConf::Assign(const TArquivosConf& Source) {
  // The getters give the effective paths, so defaults that Source worked out become explicit
  // values in this object.
  FPathSalvar = Source.PathSalvar();
  FPathSchemas = Source.PathSchemas();
  FIniServicos = Source.IniServicos();
  Salvar = Source.Salvar;
  AdicionarLiteral = Source.AdicionarLiteral;
  SepararPorCNPJ = Source.SepararPorCNPJ;
  SepararPorModelo = Source.SepararPorModelo;
  SepararPorAno = Source.SepararPorAno;
  SetSepararPorMes(Source.SepararPorMes());
  SetSepararPorDia(Source.SepararPorDia());
  FOrdenacaoPath.Clear();
  for (const TOrdenacaoPathItem& i : Source.FOrdenacaoPath) FOrdenacaoPath.Add(i.Item);
}

void TArquivosConf::SalvarIni(rtl::TMemIniFile& AIni) const {
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  // The effective paths are written: a default folder becomes a fixed one in the file and no
  // longer follows the host folder when loaded again.
  AIni.WriteString(s, "PathSalvar", PathSalvar());
  AIni.WriteString(s, "PathSchemas", PathSchemas());
  AIni.WriteString(s, "IniServicos", IniServicos());
  AIni.WriteBool(s, "SalvarArq", Salvar);
  AIni.WriteBool(s, "AdicionarLiteral", AdicionarLiteral);
  AIni.WriteBool(s, "SepararPorCNPJ", SepararPorCNPJ);
  AIni.WriteBool(s, "SepararPorModelo", SepararPorModelo);
  AIni.WriteBool(s, "SepararPorAno", SepararPorAno);
  AIni.WriteBool(s, "SepararPorMes", FSepararPorMes);
  AIni.WriteBool(s, "SepararPorDia", FSepararPorDia);
}

void TArquivosConf::CarregarIni(const rtl::TMemIniFile& AIni) {
  const std::string& s = fpConfiguracoes->SecaoIni;
  if (s.empty()) return;
  FPathSalvar = AIni.ReadString(s, "PathSalvar", PathSalvar());
  FPathSchemas = AIni.ReadString(s, "PathSchemas", PathSchemas());
  FIniServicos = AIni.ReadString(s, "IniServicos", IniServicos());
  Salvar = AIni.ReadBool(s, "SalvarArq", Salvar);
  AdicionarLiteral = AIni.ReadBool(s, "AdicionarLiteral", AdicionarLiteral);
  SepararPorCNPJ = AIni.ReadBool(s, "SepararPorCNPJ", SepararPorCNPJ);
  SepararPorModelo = AIni.ReadBool(s, "SepararPorModelo", SepararPorModelo);
  SepararPorAno = AIni.ReadBool(s, "SepararPorAno", SepararPorAno);
  // The order decides for a file with month off and day on: the day setter runs last and turns
  // both on, whereas the reverse order would leave both off. If the day key is missing, its
  // default already reflects the month just set.
  SetSepararPorMes(AIni.ReadBool(s, "SepararPorMes", FSepararPorMes));
  SetSepararPorDia(AIni.ReadBool(s, "SepararPorDia", FSepararPorDia));
}

// ---------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TVstDFe* AOwner) : FOwner(AOwner) {}

TConfiguracoes::~TConfiguracoes() = default;

// FGeral alone tells whether the groups exist, and it is assigned first. While the groups are
// being created, code called from here must not ask for one that comes later, since the test would
// pass and the pointer still be null.
void TConfiguracoes::GarantirGrupos() const {
  if (FGeral) return;
  auto* self = const_cast<TConfiguracoes*>(this);
  FGeral = self->CriarGeral();
  FWebServices = self->CriarWebServices();
  FCertificados = self->CriarCertificados();
  FArquivos = self->CriarArquivos();
}

TGeralConf& TConfiguracoes::Geral() const {
  GarantirGrupos();
  return *FGeral;
}
TWebServicesConf& TConfiguracoes::WebServices() const {
  GarantirGrupos();
  return *FWebServices;
}
TCertificadosConf& TConfiguracoes::Certificados() const {
  GarantirGrupos();
  return *FCertificados;
}
TArquivosConf& TConfiguracoes::Arquivos() const {
  GarantirGrupos();
  return *FArquivos;
}

std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeral() { return std::make_unique<TGeralConf>(this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServices() {
  return std::make_unique<TWebServicesConf>(this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificados() {
  return std::make_unique<TCertificadosConf>(this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivos() {
  return std::make_unique<TArquivosConf>(this);
}

void TConfiguracoes::Assign(const TConfiguracoes& Source) {
  Geral().Assign(Source.Geral());
  WebServices().Assign(Source.WebServices());
  Certificados().Assign(Source.Certificados());
  Arquivos().Assign(Source.Arquivos());
}

void TConfiguracoes::SalvarIni(rtl::TMemIniFile& AIni) const {
  Geral().SalvarIni(AIni);
  WebServices().SalvarIni(AIni);
  Certificados().SalvarIni(AIni);
  Arquivos().SalvarIni(AIni);
}

void TConfiguracoes::CarregarIni(const rtl::TMemIniFile& AIni) {
  // Forgets the failures of an earlier load, which would otherwise be reported again.
  FSegredosIlegiveis.clear();
  Geral().CarregarIni(AIni);
  WebServices().CarregarIni(AIni);
  Certificados().CarregarIni(AIni);
  Arquivos().CarregarIni(AIni);
  // Thrown only after all four groups are loaded, so a caller that catches the exception is left
  // with a usable configuration in which just the named secrets are empty.
  if (FSegredosIlegiveis.empty()) return;
  std::vector<std::string> nomes;
  for (const std::string& c : FSegredosIlegiveis) nomes.push_back("\"" + c + "\"");
  throw foundation::EVstDFeException(
      FSegredosIlegiveis.size() == 1
          ? "Não foi possível decifrar o valor de " + nomes[0] +
                "; ele ficou vazio e as demais configurações foram carregadas"
          : "Não foi possível decifrar os valores de " + rtl::Join(nomes, ", ") +
                "; eles ficaram vazios e as demais configurações foram carregadas");
}

}  // namespace dfe
