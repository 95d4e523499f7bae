/*
 * Checks how signed documents become a lot (joining, wrapping, size limit), how a protocol's
 * digest is compared with the document's, and how a consultation's events are merged with the
 * processed document. The functions under test take plain texts, or a small list defined here, so
 * no certificate or service is involved. Expected texts are compared literally, since element
 * order, attributes and messages are part of what is checked.
 */
#include "dfe/lote_dfe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dfe/consulta_dfe.h"
#include "dfe/protocolos_lote.h"
#include "rtl/exception.h"

namespace {

// Holds its text ready-made, so the lot test needs no signing.
struct Documento {
  std::string assinado;
  const std::string& XMLAssinado() const { return assinado; }
};

struct Lista {
  std::vector<Documento> docs;
  int Count() const { return static_cast<int>(docs.size()); }
  Documento& operator[](int i) { return docs[static_cast<size_t>(i)]; }
};

// The declaration, the nfeProc wrapper and its protNFe are left out, and a text without an NFe
// element adds nothing instead of failing. Three entries thus give two documents, in list order.
TEST(Lote, EachSignedTextGivesOnlyItsDocumentElement) {
  Lista l{{{"<?xml version=\"1.0\"?><NFe xmlns=\"n\"><infNFe/></NFe>"},
           {"sem documento"},
           {"<nfeProc><NFe><infNFe Id=\"2\"/></NFe><protNFe/></nfeProc>"}}};
  EXPECT_EQ(dfe::DocumentosDoLote(l, "NFe"), "<NFe xmlns=\"n\"><infNFe/></NFe><NFe><infNFe Id=\"2\"/></NFe>");
  EXPECT_EQ(dfe::MensagemDoLote("enviMDFe", "ns", "3.00", "42", "<MDFe/>"),
            "<enviMDFe xmlns=\"ns\" versao=\"3.00\"><idLote>42</idLote><MDFe/></enviMDFe>");
}

TEST(Lote, ALotUpToItsLimitIsSentAndOneCharacterMoreIsRefused) {
  struct Caso {
    size_t tamanho, limite;
    const char* excesso;
  };
  // The limits are 500 * 1024 and 1024 * 1024 bytes, and an empty text means accepted. The message
  // shows whole Kbytes rounded down: 512001 / 1024 gives 500, so one byte too many reports the
  // same figure as the limit, while 1050000 gives 1025.
  for (const Caso& c : {Caso{512000, 512000, ""},
                        Caso{512001, 512000,
                             "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes"},
                        Caso{1048576, 1048576, ""},
                        Caso{1048577, 1048576,
                             "Tamanho do XML de Dados superior a 1024 Kbytes. Tamanho atual: 1024 Kbytes"},
                        Caso{1050000, 512000,
                             "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 1025 Kbytes"}})
    EXPECT_EQ(dfe::ExcessoDoLote(c.tamanho, c.limite), c.excesso) << c.tamanho << " / " << c.limite;
}

TEST(Lote, ALotProtocolsDigestMustMatchExactlyAQueryOnlyWhenBothAreGiven) {
  using dfe::TConferenciaDigest;
  struct Caso {
    const char *digVal, *digest;
    TConferenciaDigest conferencia;
    bool confere;
  };
  // Under Lote a digVal that is given must equal the digest exactly, so a case difference or an
  // empty digest fails. Under Consulta case is ignored and an empty digest passes. An empty digVal
  // passes under Lote.
  for (const Caso& c : {Caso{"abc=", "abc=", TConferenciaDigest::Lote, true},
                        Caso{"abc=", "ABC=", TConferenciaDigest::Lote, false},
                        Caso{"abc=", "", TConferenciaDigest::Lote, false},
                        Caso{"", "abc=", TConferenciaDigest::Lote, true},
                        Caso{"abc=", "ABC=", TConferenciaDigest::Consulta, true},
                        Caso{"abc=", "", TConferenciaDigest::Consulta, true},
                        Caso{"abc=", "xyz=", TConferenciaDigest::Consulta, false}}) {
    const auto conferir = [&](bool validar) {
      dfe::ConferirDigest<rtl::Exception>(validar, c.digVal, c.digest, "4324", c.conferencia);
    };
    // With validation off even the mismatching pairs must pass.
    EXPECT_NO_THROW(conferir(false));
    if (c.confere) {
      EXPECT_NO_THROW(conferir(true)) << c.digVal << " / " << c.digest;
    } else {
      try {
        conferir(true);
        // Reached only when nothing was thrown; it records the failure without throwing, so the
        // handler below isn't entered.
        ADD_FAILURE() << c.digVal << " / " << c.digest;
      } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "DigestValue do documento 4324 não confere.");
      }
    }
  }
}

TEST(Consulta, TheProcessedDocumentAndTheAnswersEventsMakeOneText) {
  // In the expected text the first name is the root, and the second replaces the third as wrapper
  // of the processed document.
  const dfe::TNomesDocumentoComEventos nomes{"MDFeDFe", "procMDFe", "mdfeProc", "procEventoMDFe",
                                             "retConsSitMDFe", false};
  const std::string processado = "<mdfeProc versao=\"3.00\"><MDFe>m</MDFe><protMDFe>p</protMDFe></mdfeProc>";
  const std::string resposta =
      "<retConsSitMDFe versao=\"3.00\"><cStat>101</cStat><procEventoMDFe versao=\"3.00\">e&amp;1"
      "</procEventoMDFe></retConsSitMDFe>";
  // The event is copied whole, its &amp; still escaped, into an outer element of the same name
  // that carries the version.
  EXPECT_EQ(dfe::DocumentoComEventos(nomes, "3.00", processado, resposta),
            "<MDFeDFe><procMDFe versao=\"3.00\"><MDFe>m</MDFe><protMDFe>p</protMDFe></procMDFe>"
            "<procEventoMDFe versao=\"3.00\"><procEventoMDFe versao=\"3.00\">e&amp;1</procEventoMDFe>"
            "</procEventoMDFe></MDFeDFe>");
  // An answer without events gives an empty text, not the processed document alone.
  const std::string semEventos = "<retConsSitMDFe><cStat>100</cStat></retConsSitMDFe>";
  EXPECT_EQ(dfe::DocumentoComEventos(nomes, "3.00", processado, semEventos), "");

  dfe::TNomesDocumentoComEventos comDeclaracao = nomes;
  comDeclaracao.Declaracao = true;
  // rfind from position 0 can match only at the start, so 0 means the text begins this way. A
  // document without the mdfeProc wrapper leaves procMDFe empty.
  EXPECT_EQ(dfe::DocumentoComEventos(comDeclaracao, "3.00", "<MDFe/>", resposta).rfind(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFeDFe><procMDFe versao=\"3.00\"></procMDFe>", 0),
            0u);
}

}  // namespace
