/*
 * Writes and reads the Signature element through the block's own generator. GerarNoDocumento
 * decides by mode whether a signature is wanted, derives URI from the document's Id, calls
 * GerarXML and appends the text to the document's output. Both LerXML overloads widen their reader
 * to the whole document and share LerValores.
 */
#include "foundation/signature_block.h"

#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "foundation/leitor_indexado.h"
#include "foundation/leitor_campos.h"
#include "rtl/text.h"

namespace foundation {

namespace {

constexpr const char* kXmlDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

// The trailing slash becomes part of the group name, so the tag is written self-closed and needs
// no closing group.
std::string ComAlgoritmo(const char* tag, const char* algoritmo) {
  return std::string(tag) + " Algorithm=\"" + algoritmo + "\"/";
}

}  // namespace

bool TSignatureBlock::GerarXML() {
  auto& g = *gerador_;
  g.ArquivoFormatoXML.clear();
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  // Self-closing tags written as groups must not push the indentation further.
  g.IgnorarNaIdentacao = std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"") +
                         "http://www.w3.org/TR/" + "|/Transforms|/Reference|";

  // The calls run in element order, and each opened group is closed by an explicit "/" group, so
  // moving a line changes the structure.
  g.GerarGrupo(std::string("Signature xmlns=\"") + kXmlDsig + "\"", "XS01");
  g.GerarGrupo("SignedInfo", "XS02");
  g.GerarGrupo(ComAlgoritmo("CanonicalizationMethod", kC14N), "XS03");
  g.GerarGrupo(ComAlgoritmo("SignatureMethod", kRsaSha1), "XS05");
  g.GerarGrupo("Reference URI=\"#" + prefixo_ + URI + "\"", "XS07");
  g.GerarGrupo("Transforms", "XS10");
  // XML-DSig applies transforms in the order listed: the signature is removed first, then the rest
  // is canonicalized.
  g.GerarGrupo(ComAlgoritmo("Transform", kEnveloped), "SX12");
  g.GerarGrupo(ComAlgoritmo("Transform", kC14N), "SX12");
  g.GerarGrupo("/Transforms");
  g.GerarGrupo(ComAlgoritmo("DigestMethod", kSha1), "XS15");
  g.GerarCampo(fcTexto, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
  g.GerarGrupo("/Reference");
  g.GerarGrupo("/SignedInfo");
  g.GerarCampo(fcTexto, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value",
               false);
  g.GerarGrupo("KeyInfo", "XS19");
  g.GerarGrupo("X509Data", "XS20");
  g.GerarCampo(fcTexto, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate",
               false);
  g.GerarGrupo("/X509Data");
  g.GerarGrupo("/KeyInfo");
  g.GerarGrupo("/Signature");
  return g.ListaDeAlertas.Count() == 0;
}

void TSignatureBlock::GerarNoDocumento(TGerador& Documento, TfisTagAssinatura Modo, std::string_view Id) {
  // With one or two of the values present both flags are false, so only taSempre writes the block.
  const bool todos = !DigestValue.empty() && !SignatureValue.empty() && !X509Certificate.empty();
  const bool nenhum = DigestValue.empty() && SignatureValue.empty() && X509Certificate.empty();
  bool gerar = false;
  switch (Modo) {
    case taSempre: gerar = true; break;
    case taNunca: gerar = false; break;
    case taSomenteSeAssinada: gerar = todos; break;
    case taSomenteParaNaoAssinada: gerar = nenhum; break;
  }
  if (!gerar) return;
  // "NFe4318..." is reduced to its digits because GerarXML puts "#" and the prefix back in front.
  URI = rtl::KeepDigits(Id);
  gerador_->Opcoes.IdentarXML = Documento.Opcoes.IdentarXML;
  GerarXML();
  Documento.ArquivoFormatoXML += gerador_->ArquivoFormatoXML;
}

// Needs no definition in the header, since the two LerXML overloads below are its only users.
template <class Leitor>
void TSignatureBlock::LerValores(Leitor& L) {
  std::string uri = L.LerAtributo("Reference URI=").AsString();
  // The "#" must go first or the prefix test would fail: "#NFe4318" becomes "NFe4318", then
  // "4318".
  if (uri.starts_with('#')) uri.erase(0, 1);
  if (uri.starts_with(prefixo_)) uri.erase(0, prefixo_.size());
  URI = std::move(uri);
  DigestValue = leitura::Texto(L, "DigestValue");
  SignatureValue = leitura::Texto(L, "SignatureValue");
  X509Certificate = leitura::Texto(L, "X509Certificate");
}

void TSignatureBlock::LerXML(TLeitor& L) {
  // Widens the search again, as an earlier read may have left a narrower group selected.
  L.Grupo = L.Arquivo;
  LerValores(L);
}

void TSignatureBlock::LerXML(TLeitorIndexado& L) {
  L.DefinirGrupo(L.Nivel(0));
  LerValores(L);
}

}  // namespace foundation
