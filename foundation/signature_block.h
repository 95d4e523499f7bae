#pragma once
// The enveloped XML-DSig signature block of a fiscal document (NF-e, MDF-e)
// or of a message that carries one: the four values read from or produced by
// the signer, written back as the Signature element of the national layouts
// with their fixed algorithm identifiers (Canonical XML 1.0, enveloped
// signature, RSA-SHA1, SHA-1). The Reference names "#" + prefix + URI; the
// prefix is the kind of the signed element ("NFe", "MDFe").
#include <string>
#include <string_view>

#include "foundation/codes/document_codes.h"
#include "foundation/gerador_proprio.h"

namespace foundation {

class TLeitor;
class TLeitorIndexado;

class TSignatureBlock {
public:
  // A copy takes the four values and the prefix and keeps a writer of its own.
  explicit TSignatureBlock(std::string_view PrefixoReferencia) : prefixo_(PrefixoReferencia) {}

  // The block's own writer: its alerts never mix with the document's.
  TGerador& Gerador() { return *gerador_; }
  const TGerador& Gerador() const { return *gerador_; }
  const std::string& PrefixoReferencia() const { return prefixo_; }

  std::string URI;  // the key digits of the signed element, without "#" and the prefix
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;

  // Writes the block into Gerador().ArquivoFormatoXML (emptied first); true
  // when the writer's alert list is empty afterwards. Alerts of an earlier
  // call are kept and keep the result false.
  bool GerarXML();

  // Appends the block to the output of the document's writer Documento when
  // Modo asks for it (taSomenteSeAssinada: all three values are there;
  // taSomenteParaNaoAssinada: none is), with URI the digits of the signed
  // element's Id and the document's indentation. The block's alerts stay
  // with its own writer.
  void GerarNoDocumento(TGerador& Documento, TfisTagAssinatura Modo, std::string_view Id);

  // Reads the four values from the whole document of L (the reference
  // without "#" and the prefix: the key alone); absent values read empty.
  void LerXML(TLeitor& L);
  // The same from the document a TLeitorIndexado reads.
  void LerXML(TLeitorIndexado& L);

private:
  template <class Leitor>
  void LerValores(Leitor& L);

  std::string prefixo_;
  TGeradorProprio gerador_;
};

}  // namespace foundation
