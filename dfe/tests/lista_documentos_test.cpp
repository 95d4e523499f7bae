#include "dfe/lista_documentos.h"

#include <gtest/gtest.h>

namespace {

// Each document ends at the envelope that closes it: the processed one, the
// older processed one, or the document itself; the blanks between are dropped.
TEST(SepararDocumentos, CadaDocumentoAteOFimDoSeuEnvelope) {
  const std::string nfe = "<NFe xmlns=\"n\"><infNFe/></NFe>";
  const std::string proc = "<nfeProc>" + nfe + "<protNFe/></nfeProc>";
  const std::string antigo = "<procNFe>" + nfe + "<protNFe/></procNFe>";
  struct Caso {
    std::string texto;
    std::vector<std::string> documentos;
  };
  const Caso casos[] = {
      {"", {}},
      {"<nada/>", {}},
      {nfe, {nfe}},
      {proc + "\r\n " + nfe + "  ", {proc, nfe}},
      {antigo + nfe, {antigo, nfe}},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(dfe::SepararDocumentos(c.texto, "NFe", "nfeProc", "procNFe"), c.documentos) << c.texto;
}

TEST(DocumentoSemEnvelope, ODocumentoAssinadoSaiDoEnvelopeComADeclaracao) {
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string mdfe = "<MDFe xmlns=\"m\"><infMDFe/><Signature/></MDFe>";
  EXPECT_EQ(dfe::DocumentoSemEnvelope(declaracao + "<mdfeProc>" + mdfe + "<protMDFe/></mdfeProc>", "MDFe"),
            declaracao + mdfe);
  EXPECT_EQ(dfe::DocumentoSemEnvelope(mdfe, "MDFe"), mdfe);
}

}  // namespace
