/*
 * Carries one manifest from model to XML, signature, validation and print, and keeps the list of
 * them that belongs to a component. The writer and the reader of a Manifesto share its single
 * TMDFe: reading fills it and generating writes from it. Signing, schema lookup and printing go
 * through the owning component, reached by way of the collection.
 */
#include "mdfe/manifestos.h"

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/dfe_util.h"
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
  // In "<a> x </a>" the opening tag is at 0 and the closing one at 6, so 3 characters are taken
  // from position 3 and trimmed to "x". The second search starts after the opening tag, so an
  // earlier closing tag cannot match. The opening text must match exactly, attributes included.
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
  // The settings are copied once, when the manifest is created; changing the configuration later
  // does not alter these fields of an existing manifest.
  TConfiguracoesMDFe& c = Configuracoes();
  FMDFe->Ide.modelo = "58";
  FMDFe->infMDFe.versao = VersaoMDFeToDbl(c.Geral().VersaoDF);
  FMDFe->Ide.verProc = "VstMDFe";
  FMDFe->Ide.tpAmb = c.WebServices().Ambiente;
  FMDFe->Ide.tpEmis = c.Geral().FormaEmissao;
}

// The writer and the reader hold references to the model, so they are released before it.
Manifesto::~Manifesto() {
  FMDFeW.reset();
  FMDFeR.reset();
  FMDFe.reset();
}

TVstMDFe& Manifesto::Componente() const { return FColecao.VstMDFe(); }
TConfiguracoesMDFe& Manifesto::Configuracoes() const { return FColecao.Configuracoes(); }

// For an Id of "MDFe" and 44 digits this gives the 44 digits; an Id without digits gives an empty
// text, which CalcularNomeArquivo refuses.
std::string Manifesto::NumID() const { return rtl::Trim(rtl::KeepDigits(FMDFe->infMDFe.Id)); }
int Manifesto::cStat() const { return FMDFe->procMDFe.cStat; }
std::string Manifesto::Msg() const { return FMDFe->procMDFe.xMotivo; }
bool Manifesto::Confirmado() const { return TVstMDFe::StatusConfirmado(cStat()); }
bool Manifesto::Processado() const { return TVstMDFe::StatusProcessado(cStat()); }

std::string Manifesto::GerarXML() {
  // Has to be a copy, because the writer overwrites this text; the comparison below tells
  // GuardarGerado whether anything changed.
  const std::string anterior = FMDFeW->Gerador().ArquivoFormatoXML;
  dfe::CopiarOpcoesEscritor(*FMDFeW, Configuracoes());
  // The writer calls this back to sign the key for the QR code with SHA-1, in Base64. It holds a
  // reference to the component's SSL object, so the component must outlive any writing.
  FMDFeW->Opcoes().AssinarQRCode = [&ssl = Componente().SSL()](const std::string& chave) {
    return ssl.CalcHash(chave, dfe::dgstSHA1, dfe::fhBase64, true);
  };
  FMDFeW->GerarXML();
  return GuardarGerado(FMDFeW->Gerador(), FMDFeW->Gerador().ArquivoFormatoXML != anterior);
}

// The text is stored first and the reader works on the stored form. The model is not emptied
// beforehand: a second read into the same manifest appends repeated groups and keeps the values of
// absent ones.
bool Manifesto::LerXML(const std::string& AXML) {
  SetXMLOriginal(AXML);
  // The reader decodes the character references of each value itself.
  FMDFeR->Leitor().Arquivo = FXMLOriginal;
  FMDFeR->LerXML();
  return true;
}

void Manifesto::Assinar() {
  AssinarDocumento(FMDFe->emit.CNPJCPF, "MDFe", "infMDFe", FMDFe->signature);
  SalvarAssinado(Configuracoes().Arquivos().SalvarApenasMDFeProcessados);
}

// Checks the signed text when there is one, else the original. The transport mode group is
// validated on its own against its schema, then the whole manifest against the reception schema.
void Manifesto::Validar() {
  const std::string& xml = !FXMLAssinado.empty() ? FXMLAssinado : FXMLOriginal;
  TVstMDFe& comp = Componente();
  const TSchemaMDFe schemaModal = TVstMDFe::SchemaModalDoXML(xml);
  std::string modal;
  // Inside the manifest the group inherits the namespace from an outer element. Cut out, it would
  // lose it and fail its schema, so the opening tag is rebuilt with the namespace.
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

  // Takes the MDFe element out of any surrounding envelope, since the reception schema describes
  // the bare manifest.
  const std::string documento = dfe::DocumentoSemEnvelope(xml, "MDFe");
  const double versao = FMDFe->infMDFe.versao;
  const bool exibir = Configuracoes().Geral().ExibirErroSchema;
  const auto falhar = [&](const char* inicio, const std::string& erro) {
    FalharValidacao<EVstMDFeException>(inicio, FMDFe->Ide.nMDF, erro, exibir);
  };
  std::string erro;
  if (!comp.SSL().Validar(modal, comp.ArquivoSchemaModal(documento, versao), erro))
    falhar("Falha na validação do Modal do Manifesto: ", erro);
  // Emptied so that a failure of the second check reports only its own text.
  erro.clear();
  if (!comp.SSL().Validar(documento, comp.ArquivoSchemaDoLayout(lmRecepcao, versao), erro))
    falhar("Falha na validação dos dados do Manifesto: ", erro);
}

void Manifesto::Imprimir() {
  ImprimirCom<EVstMDFeException>(Componente().DAMDFE(), FMDFe.get(), "Componente DAMDFE não associado.");
}

std::string Manifesto::CalcularNomeArquivo() const {
  const std::string id = NumID();
  if (id.empty()) throw EVstMDFeException("ID Inválido. Impossível Salvar XML");
  return id + "-mdfe.xml";
}

std::string Manifesto::CalcularPathArquivo() {
  TArquivosConfMDFe& a = Configuracoes().Arquivos();
  // PrepararManifesto in the printer makes the same choice to find this file again, so the two
  // must change together.
  const rtl::TDateTime data = a.EmissaoPathMDFe ? FMDFe->Ide.dhEmi : rtl::Now();
  return rtl::IncludeTrailingPathDelimiter(a.GetPathMDFe(data, FMDFe->emit.CNPJCPF));
}

// ---------------------------------------------------------------------------

TManifestos::TManifestos(TVstMDFe* AOwner) : FVstMDFe(AOwner) {
  // Refused here because the other methods use the owner without checking it.
  if (!AOwner) throw EVstMDFeException("AOwner deve ser do tipo TVstMDFe");
}

TManifestos::~TManifestos() = default;

TConfiguracoesMDFe& TManifestos::Configuracoes() const { return FVstMDFe->Configuracoes(); }

void TManifestos::VerificarDAMDFE() {
  if (!FVstMDFe->DAMDFE()) throw EVstMDFeException("Componente DAMDFE não associado.");
}

void TManifestos::Imprimir() {
  VerificarDAMDFE();
  // Null makes the printer go through its linked component's whole list instead of one manifest.
  FVstMDFe->DAMDFE()->Imprimir(nullptr);
}

bool TManifestos::LoadFromString(std::string AXMLString, bool AGerarMDFe) {
  // Hands the shared loader the names of the manifest element and of the processed envelope around
  // it, so both bare and processed manifests can be recognised.
  return CarregarTexto(std::move(AXMLString), AGerarMDFe, "MDFe", "mdfeProc", "procMDFe");
}

}  // namespace mdfe
