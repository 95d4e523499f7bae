#pragma once
// The enveloped XML-DSig signature block of an NF-e (or of a message that
// carries one): the values read from or produced by the signer, written back
// as the Signature element of the national layout with its fixed algorithm
// identifiers (Canonical XML 1.0, enveloped signature, RSA-SHA1, SHA-1).
#include <memory>
#include <string>

namespace foundation {
class TGerador;
}

namespace nfe {

class TSignature {
public:
  TSignature();
  ~TSignature();
  // Copies the four values; the copy keeps a writer of its own.
  TSignature(const TSignature& o);
  TSignature& operator=(const TSignature& o);

  // The block's own writer: its alerts never mix with the document's.
  foundation::TGerador& Gerador() { return *gerador_; }
  const foundation::TGerador& Gerador() const { return *gerador_; }

  std::string URI;  // the 44-digit key of the signed document, without "#NFe"
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;

  // Writes the block into Gerador().ArquivoFormatoXML (emptied first); true
  // when the writer's alert list is empty afterwards. Alerts of an earlier
  // call are kept and keep the result false.
  bool GerarXML();

private:
  std::unique_ptr<foundation::TGerador> gerador_;
};

}  // namespace nfe
