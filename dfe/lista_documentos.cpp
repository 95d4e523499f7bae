/*
 * Normalises the declaration of a document text, saves signed text, cuts a document out of its
 * envelope and splits a text of several documents. The cutting and splitting search for literal
 * tags without an XML parser, so case and spacing must match exactly.
 */
#include "dfe/lista_documentos.h"

#include "dfe/envio_pendente.h"

namespace dfe {

namespace {

constexpr const char* kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string FimDe(std::string_view Tag) { return "</" + std::string(Tag) + ">"; }

}  // namespace

std::string ComDeclaracaoUTF8(const std::string& Texto) {
  if (XmlEhUTF8(Texto)) return Texto;
  // The old declaration is removed first, since XML allows only one, at the very start.
  return kDeclaracaoUTF8 + RemoverDeclaracaoXML(Texto);
}

void SalvarAssinado(TVstDFe& Componente, bool SalvarApenasProcessados, const std::string& Nome,
                    const std::string& Xml) {
  if (Componente.Configuracoes().Arquivos().Salvar && !SalvarApenasProcessados && !ArquivoProcessado(Nome))
    Componente.SalvarArquivo(Nome, Xml);
}

std::string DocumentoSemEnvelope(const std::string& Xml, std::string_view Tag) {
  // The xmlns suffix keeps longer names out: with Tag NFe, an element named NFeX does not match.
  const std::string abertura = "<" + std::string(Tag) + " xmlns";
  const std::string fecho = FimDe(Tag);
  std::string conteudo;
  const size_t inicio = Xml.find(abertura);
  if (inicio != std::string::npos) {
    const size_t de = inicio + abertura.size();
    const size_t fim = Xml.find(fecho, de);
    // Without an end tag the rest of the text is kept, and the return below closes it.
    conteudo = Xml.substr(de, fim == std::string::npos ? std::string::npos : fim - de);
  }
  return ObtemDeclaracaoXML(Xml) + abertura + conteudo + fecho;
}

std::vector<std::string> SepararDocumentos(std::string_view Texto, std::string_view Documento,
                                           std::string_view Envelope, std::string_view EnvelopeAntigo) {
  const std::string fimDocumento = FimDe(Documento);
  const std::string fimEnvelope = FimDe(Envelope);
  const std::string fimAntigo = FimDe(EnvelopeAntigo);
  std::vector<std::string> documentos;
  std::string_view resto = Texto;
  while (resto.find(fimDocumento) != std::string_view::npos) {
    // Envelope ends are tried first because a document's own end tag lies inside its envelope;
    // cutting there would push the envelope's remainder into the next piece.
    size_t fim = resto.find(fimEnvelope);
    size_t tamanho = fimEnvelope.size();
    if (fim == std::string_view::npos) {
      fim = resto.find(fimAntigo);
      tamanho = fimAntigo.size();
    }
    if (fim == std::string_view::npos) {
      fim = resto.find(fimDocumento);
      tamanho = fimDocumento.size();
    }
    documentos.emplace_back(resto.substr(0, fim + tamanho));
    resto = rtl::TrimView(resto.substr(fim + tamanho));
  }
  return documentos;
}

}  // namespace dfe
