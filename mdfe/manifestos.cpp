#include "mdfe/manifestos.h"

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "dfe/envio_pendente.h"
#include "dfe/erro_schema.h"
#include "foundation/dfe_util.h"
#include "foundation/leitor.h"
#include "foundation/time_zone.h"
#include "mdfe/configuracoes_mdfe.h"
#include "mdfe/damdfe/damdfe_class.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe/vst_mdfe_exception.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

// The trimmed text between the first <Tag> and its </Tag>; empty when absent.
std::string Entre(const std::string& Texto, const std::string& Abre, const std::string& Fecha) {
  const size_t a = Texto.find(Abre);
  if (a == std::string::npos) return {};
  const size_t b = Texto.find(Fecha, a + Abre.size());
  if (b == std::string::npos) return {};
  return rtl::Trim(Texto.substr(a + Abre.size(), b - a - Abre.size()));
}

}  // namespace

// ---------------------------------------------------------------------------

Manifesto::Manifesto(TManifestos& Colecao)
    : FColecao(Colecao),
      FMDFe(std::make_unique<TMDFe>()),
      FMDFeW(std::make_unique<TMDFeW>(*FMDFe)),
      FMDFeR(std::make_unique<TMDFeR>(*FMDFe)) {
  TConfiguracoesMDFe& c = Configuracoes();
  FMDFe->Ide.modelo = "58";
  FMDFe->infMDFe.versao = VersaoMDFeToDbl(c.Geral().VersaoDF);
  FMDFe->Ide.verProc = "VstMDFe";
  FMDFe->Ide.tpAmb = c.WebServices().Ambiente;
  FMDFe->Ide.tpEmis = c.Geral().FormaEmissao;
}

Manifesto::~Manifesto() {
  FMDFeW.reset();
  FMDFeR.reset();
  FMDFe.reset();
}

TVstMDFe& Manifesto::Componente() const { return FColecao.VstMDFe(); }
TConfiguracoesMDFe& Manifesto::Configuracoes() const { return FColecao.Configuracoes(); }

std::string Manifesto::NumID() const { return rtl::Trim(rtl::KeepDigits(FMDFe->infMDFe.Id)); }
int Manifesto::cStat() const { return FMDFe->procMDFe.cStat; }
std::string Manifesto::Msg() const { return FMDFe->procMDFe.xMotivo; }
bool Manifesto::Confirmado() const { return TVstMDFe::StatusConfirmado(cStat()); }
bool Manifesto::Processado() const { return TVstMDFe::StatusProcessado(cStat()); }

std::string Manifesto::GerarXML() {
  const std::string anterior = FMDFeW->Gerador().ArquivoFormatoXML;
  TConfiguracoesMDFe& c = Configuracoes();
  foundation::TGeradorOpcoes& og = FMDFeW->Gerador().Opcoes;
  og.FormatoAlerta = c.Geral().FormatoAlerta();
  og.RetirarAcentos = c.Geral().RetirarAcentos;
  og.RetirarEspacos = c.Geral().RetirarEspacos;
  og.IdentarXML = c.Geral().IdentarXML;
  FMDFeW->Opcoes().NormatizarMunicipios = c.Arquivos().NormatizarMunicipios;
  FMDFeW->Opcoes().PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios;
  FMDFeW->Opcoes().AssinarQRCode = [&ssl = Componente().SSL()](const std::string& chave) {
    return ssl.CalcHash(chave, dfe::dgstSHA1, dfe::fhBase64, true);
  };
  foundation::TimeZoneConfGlobal().Assign(c.WebServices().TimeZoneConf());
  FMDFeW->GerarXML();
  SetXMLOriginal(FMDFeW->Gerador().ArquivoFormatoXML);
  if (!NomeArquivo.empty() && FMDFeW->Gerador().ArquivoFormatoXML != anterior)
    NomeArquivo = CalcularNomeArquivoCompleto("", rtl::ExtractFilePath(NomeArquivo));
  Alertas = FMDFeW->Gerador().ListaDeAlertas.Text();
  return FXMLOriginal;
}

bool Manifesto::LerXML(const std::string& AXML) {
  SetXMLOriginal(AXML);
  // The reader decodes the character references of each value itself.
  FMDFeR->Leitor().Arquivo = FXMLOriginal;
  FMDFeR->LerXML();
  return true;
}

void Manifesto::Assinar() {
  TVstMDFe& comp = Componente();
  dfe::TDFeSSL& ssl = comp.SSL();
  if (!ssl.AntesDeAssinar) ssl.ConferirCNPJCertificado(FMDFe->emit.CNPJCPF);
  GerarXML();
  SetXMLOriginal(ssl.Assinar(FXMLOriginal, "MDFe", "infMDFe"));
  FXMLAssinado = FXMLOriginal;
  foundation::TLeitor leitor;
  leitor.Arquivo = FXMLAssinado;
  FMDFe->signature.LerXML(leitor);
  const TArquivosConfMDFe& a = Configuracoes().Arquivos();
  // The signed text never takes the place of a processed envelope of the same name.
  const std::string nome = !NomeArquivo.empty() ? NomeArquivo : CalcularNomeArquivoCompleto();
  if (a.Salvar && !a.SalvarApenasMDFeProcessados && !dfe::ArquivoProcessado(nome)) comp.SalvarArquivo(nome, FXMLAssinado);
}

void Manifesto::Validar() {
  const std::string& xml = !FXMLAssinado.empty() ? FXMLAssinado : FXMLOriginal;
  TVstMDFe& comp = Componente();
  const TSchemaMDFe schemaModal = TVstMDFe::SchemaModalDoXML(xml);
  std::string modal;
  const auto grupo = [&](const char* tag) {
    const std::string t(tag);
    return "<" + t + " xmlns=\"" + NAME_SPACE_MDFE + "\">" + Entre(xml, "<" + t + ">", "</" + t + ">") +
           "</" + t + ">";
  };
  switch (schemaModal) {
    case schmdfeModalRodoviario: modal = grupo("rodo"); break;
    case schmdfeModalAereo: modal = grupo("aereo"); break;
    case schmdfeModalAquaviario: modal = grupo("aquav"); break;
    case schmdfeModalFerroviario: modal = grupo("ferrov"); break;
    default: modal = Entre(xml, "<infModal", "</infModal>"); break;
  }
  modal = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + modal;

  const std::string documento = dfe::DocumentoSemEnvelope(xml, "MDFe");
  const double versao = FMDFe->infMDFe.versao;
  const bool exibir = Configuracoes().Geral().ExibirErroSchema;
  const auto falhar = [&](const std::string& inicioMsg, const std::string& erro) {
    ErroValidacao = inicioMsg + rtl::IntToStr(FMDFe->Ide.nMDF) + "\r\n" + Alertas;
    ErroValidacaoCompleto = ErroValidacao + "\r\n" + dfe::TextoErroSchema(erro);
    throw EVstMDFeException(exibir ? ErroValidacaoCompleto : ErroValidacao);
  };
  std::string erro;
  if (!comp.SSL().Validar(modal, comp.ArquivoSchemaModal(documento, versao), erro))
    falhar("Falha na validação do Modal do Manifesto: ", erro);
  erro.clear();
  if (!comp.SSL().Validar(documento, comp.ArquivoSchemaDoLayout(lmRecepcao, versao), erro))
    falhar("Falha na validação dos dados do Manifesto: ", erro);
}

bool Manifesto::GravarXML(const std::string& ANomeArquivo, const std::string& APathArquivo) {
  if (FXMLOriginal.empty()) GerarXML();
  NomeArquivo = CalcularNomeArquivoCompleto(ANomeArquivo, APathArquivo);
  return Componente().SalvarArquivo(NomeArquivo, FXMLOriginal);
}

void Manifesto::Imprimir() {
  TVstMDFeDAMDFeClass* d = Componente().DAMDFE();
  if (!d) throw EVstMDFeException("Componente DAMDFE não associado.");
  d->Imprimir(FMDFe.get());
}

std::string Manifesto::CalcularNomeArquivo() const {
  const std::string id = NumID();
  if (id.empty()) throw EVstMDFeException("ID Inválido. Impossível Salvar XML");
  return id + "-mdfe.xml";
}

std::string Manifesto::CalcularPathArquivo() {
  TArquivosConfMDFe& a = Configuracoes().Arquivos();
  const rtl::TDateTime data = a.EmissaoPathMDFe ? FMDFe->Ide.dhEmi : rtl::Now();
  return rtl::IncludeTrailingPathDelimiter(a.GetPathMDFe(data, FMDFe->emit.CNPJCPF));
}

std::string Manifesto::CalcularNomeArquivoCompleto(std::string ANomeArquivo,
                                                   std::string APathArquivo) {
  if (ANomeArquivo.empty()) ANomeArquivo = CalcularNomeArquivo();
  if (!rtl::ExtractFilePath(ANomeArquivo).empty()) return ANomeArquivo;
  if (APathArquivo.empty()) APathArquivo = CalcularPathArquivo();
  else APathArquivo = rtl::IncludeTrailingPathDelimiter(APathArquivo);
  return APathArquivo + ANomeArquivo;
}

// ---------------------------------------------------------------------------

TManifestos::TManifestos(TVstMDFe* AOwner) : FVstMDFe(AOwner) {
  if (!AOwner) throw EVstMDFeException("AOwner deve ser do tipo TVstMDFe");
}

TManifestos::~TManifestos() = default;

TConfiguracoesMDFe& TManifestos::Configuracoes() const { return FVstMDFe->Configuracoes(); }

void TManifestos::VerificarDAMDFE() {
  if (!FVstMDFe->DAMDFE()) throw EVstMDFeException("Componente DAMDFE não associado.");
}

void TManifestos::Imprimir() {
  VerificarDAMDFE();
  FVstMDFe->DAMDFE()->Imprimir(nullptr);
}

bool TManifestos::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarMDFe) {
  return CarregarArquivo(CaminhoArquivo,
                         [&](std::string Texto) { return LoadFromString(std::move(Texto), AGerarMDFe); });
}

bool TManifestos::LoadFromString(std::string AXMLString, bool AGerarMDFe) {
  return CarregarTexto(std::move(AXMLString), AGerarMDFe, "MDFe", "mdfeProc", "procMDFe");
}

}  // namespace mdfe
