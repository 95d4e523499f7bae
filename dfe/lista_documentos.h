#pragma once
// What the NF-e and MDF-e document lists share: each item keeps its XML as
// generated, signed or read (always UTF-8 in memory), the writer's alerts and
// the last validation error, and signs, saves and prints itself by the same
// steps; the list adds, finds, signs, validates and prints its items and
// loads them from a text or a file of one or more documents.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dfe/configuracoes.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "dfe/erro_schema.h"
#include "dfe/vst_dfe.h"
#include "foundation/dfe_util.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "foundation/time_zone.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

// Texts are UTF-8 in memory: a text that does not declare UTF-8 gets that
// declaration in place of its own.
std::string ComDeclaracaoUTF8(const std::string& Texto);

// The signed document Tag of Xml alone, a processed envelope around it cut
// away, after Xml's declaration.
std::string DocumentoSemEnvelope(const std::string& Xml, std::string_view Tag);

// The documents of a text of one or more, in order: each ends at the first
// end tag of Envelope, else of EnvelopeAntigo, else of Documento still ahead.
std::vector<std::string> SepararDocumentos(std::string_view Texto, std::string_view Documento,
                                           std::string_view Envelope, std::string_view EnvelopeAntigo);

// Copies into a document writer (TNFeW, TMDFeW) the options its list takes
// from the configuration: the field writer's alert format, accents, blanks
// and indentation, the municipality look-up, and the process-wide time zone.
template <class Escritor, class Configuracoes>
void CopiarOpcoesEscritor(Escritor& W, Configuracoes& C) {
  foundation::TGeradorOpcoes& og = W.Gerador().Opcoes;
  og.FormatoAlerta = C.Geral().FormatoAlerta();
  og.RetirarAcentos = C.Geral().RetirarAcentos;
  og.RetirarEspacos = C.Geral().RetirarEspacos;
  og.IdentarXML = C.Geral().IdentarXML;
  W.Opcoes().NormatizarMunicipios = C.Arquivos().NormatizarMunicipios;
  W.Opcoes().PathArquivoMunicipios = C.Arquivos().PathArquivoMunicipios;
  foundation::TimeZoneConfGlobal().Assign(C.WebServices().TimeZoneConf());
}

// Saves the signed text Xml under Nome when saving is on and SalvarApenasProcessados
// is off; never over a processed envelope of the same name.
void SalvarAssinado(TVstDFe& Componente, bool SalvarApenasProcessados, const std::string& Nome,
                    const std::string& Xml);

// An item of a list. TItem (the derived class) gives its component
// (Componente(), a TVstDFe) and signs, generates and names itself by
// Assinar(), GerarXML(), CalcularNomeArquivo() and CalcularPathArquivo().
// With PastaEmBrancoVazia, a blank folder given to CalcularNomeArquivoCompleto
// stands for none.
template <class TItem, bool PastaEmBrancoVazia = false>
class TDocumentoDaLista {
public:
  // Signs first when it is empty.
  const std::string& XMLAssinado() {
    if (FXMLAssinado.empty()) static_cast<TItem&>(*this).Assinar();
    return FXMLAssinado;
  }
  // Always with the UTF-8 declaration.
  const std::string& XMLOriginal() const { return FXMLOriginal; }
  // Stores the text as the last generated or read one; a signed text is also
  // the signed one.
  void SetXMLOriginal(const std::string& Texto) {
    FXMLOriginal = ComDeclaracaoUTF8(Texto);
    if (foundation::PossuiAssinaturaXML(FXMLOriginal)) FXMLAssinado = FXMLOriginal;
    else FXMLAssinado.clear();
  }

  // Saves XMLOriginal (generated first when empty) under the full name of
  // the name and folder given, which becomes NomeArquivo; the result of the
  // component's save.
  bool GravarXML(const std::string& ANomeArquivo = "", const std::string& APathArquivo = "") {
    TItem& item = Item();
    if (FXMLOriginal.empty()) item.GerarXML();
    NomeArquivo = CalcularNomeArquivoCompleto(ANomeArquivo, APathArquivo);
    return item.Componente().SalvarArquivo(NomeArquivo, FXMLOriginal);
  }

  // An empty name is the document's own; a name with a folder of its own
  // ignores the folder given; an empty folder is the document's own, a given
  // one gets its trailing separator.
  std::string CalcularNomeArquivoCompleto(std::string ANomeArquivo = "", std::string APathArquivo = "") {
    if (ANomeArquivo.empty()) ANomeArquivo = Item().CalcularNomeArquivo();
    if (!rtl::ExtractFilePath(ANomeArquivo).empty()) return ANomeArquivo;
    if (APathArquivo.empty()) APathArquivo = Item().CalcularPathArquivo();
    else if (PastaEmBrancoVazia && rtl::Trim(APathArquivo).empty()) APathArquivo.clear();
    else APathArquivo = rtl::IncludeTrailingPathDelimiter(APathArquivo);
    return APathArquivo + ANomeArquivo;
  }

  std::string Alertas;
  std::string ErroValidacao;
  std::string ErroValidacaoCompleto;
  std::string NomeArquivo;

protected:
  // The signing steps of both families: the certificate checked against the
  // issuer's CNPJ (unless a handler runs before signing), the document
  // generated and signed (root Documento, signed element Elemento), both
  // texts the signed one, and its signature read back into Bloco.
  template <class Assinatura>
  void AssinarDocumento(std::string_view CNPJ, const std::string& Documento, const std::string& Elemento,
                        Assinatura& Bloco) {
    TItem& item = Item();
    TDFeSSL& ssl = item.Componente().SSL();
    if (!ssl.AntesDeAssinar) ssl.ConferirCNPJCertificado(CNPJ);
    item.GerarXML();
    SetXMLOriginal(ssl.Assinar(FXMLOriginal, Documento, Elemento));
    FXMLAssinado = FXMLOriginal;
    foundation::TLeitor leitor;
    leitor.Arquivo = FXMLAssinado;
    Bloco.LerXML(leitor);
  }

  // The output of the writer G becomes XMLOriginal and its alerts Alertas;
  // when NovoNome (the document's key may have changed), a NomeArquivo that
  // is set becomes the document's own name in the same folder.
  const std::string& GuardarGerado(const foundation::TGerador& G, bool NovoNome) {
    SetXMLOriginal(G.ArquivoFormatoXML);
    if (NovoNome && !NomeArquivo.empty())
      NomeArquivo = CalcularNomeArquivoCompleto("", rtl::ExtractFilePath(NomeArquivo));
    Alertas = G.ListaDeAlertas.Text();
    return FXMLOriginal;
  }

  // The signed text saved as the configuration asks, under NomeArquivo or
  // else the document's own full name (NomeArquivo unchanged).
  void SalvarAssinado(bool SalvarApenasProcessados) {
    TItem& item = Item();
    const std::string nome = !NomeArquivo.empty() ? NomeArquivo : CalcularNomeArquivoCompleto();
    dfe::SalvarAssinado(item.Componente(), SalvarApenasProcessados, nome, FXMLAssinado);
  }

  // A failed validation: ErroValidacao is Inicio, the document's number, CR LF
  // and the alerts; ErroValidacaoCompleto adds the validator's message Erro.
  // Raises Excecao with the complete text when Exibir, else the short one.
  template <class Excecao>
  [[noreturn]] void FalharValidacao(std::string_view Inicio, int64_t Numero, const std::string& Erro,
                                    bool Exibir);

  // Prints Doc with the printer Imp; without one raises Excecao(Mensagem).
  template <class Excecao, class Impressora, class Documento>
  static void ImprimirCom(Impressora* Imp, Documento* Doc, const char* Mensagem) {
    if (!Imp) throw Excecao(Mensagem);
    Imp->Imprimir(Doc);
  }

  std::string FXMLAssinado;
  std::string FXMLOriginal;

private:
  TItem& Item() { return static_cast<TItem&>(*this); }
};

template <class TItem, bool PastaEmBrancoVazia>
template <class Excecao>
void TDocumentoDaLista<TItem, PastaEmBrancoVazia>::FalharValidacao(std::string_view Inicio, int64_t Numero,
                                                                   const std::string& Erro, bool Exibir) {
  ErroValidacao = std::string(Inicio) + rtl::IntToStr(Numero) + "\r\n" + Alertas;
  ErroValidacaoCompleto = ErroValidacao + "\r\n" + TextoErroSchema(Erro);
  throw Excecao(Exibir ? ErroValidacaoCompleto : ErroValidacao);
}

// TLista (the derived class) builds its items as TItem(TLista&), loads a
// text by LoadFromString(text, regenerate) and reads a document into an item
// by TItem::LerXML and, when asked, TItem::GerarXML.
template <class TLista, class TItem>
class TListaDocumentos {
public:
  TItem& Add() {
    FItens.push_back(std::make_unique<TItem>(static_cast<TLista&>(*this)));
    return *FItens.back();
  }
  TItem& Items(int Index) {
    if (Index < 0 || Index >= Count())
      throw rtl::EListError("Índice de lista fora dos limites (" + rtl::IntToStr(Index) + ")");
    return *FItens[static_cast<size_t>(Index)];
  }
  TItem& operator[](int Index) { return Items(Index); }
  int Count() const { return static_cast<int>(FItens.size()); }
  bool Empty() const { return FItens.empty(); }
  void Clear() { FItens.clear(); }

  void Assinar() {
    for (auto& i : FItens) i->Assinar();
  }
  void Validar() {
    for (auto& i : FItens) i->Validar();
  }

  // The documents of the file (UTF-8, or read as Windows-1252 when it is
  // not) by TLista::LoadFromString; the items read keep the file as NomeArquivo.
  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerar = false) {
    std::string texto = rtl::ReadFileBytes(CaminhoArquivo);
    if (!rtl::IsValidUtf8(texto)) texto = rtl::Win1252ToUtf8(texto);
    const int antes = Count();
    const bool r = static_cast<TLista&>(*this).LoadFromString(std::move(texto), AGerar);
    for (int i = antes; i < Count(); ++i) FItens[static_cast<size_t>(i)]->NomeArquivo = CaminhoArquivo;
    return r;
  }

protected:
  // Each document of the text (see SepararDocumentos) read into a new item
  // (and generated again when AGerar); true when the list holds any item.
  bool CarregarTexto(std::string AXMLString, bool AGerar, std::string_view Documento,
                     std::string_view Envelope, std::string_view EnvelopeAntigo) {
    if (XmlEhUTF8(AXMLString)) AXMLString = RemoverDeclaracaoXML(AXMLString);
    for (const std::string& documento : SepararDocumentos(AXMLString, Documento, Envelope, EnvelopeAntigo)) {
      TItem& item = Add();
      item.LerXML(documento);
      if (AGerar) item.GerarXML();
    }
    return !FItens.empty();
  }

  std::vector<std::unique_ptr<TItem>> FItens;
};

}  // namespace dfe
