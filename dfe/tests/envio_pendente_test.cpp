// The record of a send whose answer was lost and its reconciliation with the
// authority, with the authority's answers given by the test.
#include "dfe/envio_pendente.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "rtl/files.h"
#include "ssl_test_util.h"

namespace {

// A 44-digit access key. Its digits 26 to 34 are 000001001, which agrees with the number 1001
// registered beside it.
const std::string kChave = "24240511222333000181550010000010011000010011";
// The two signed texts differ just in DigestValue, the value by which the reconciliation cases
// tell them apart.
const std::string kAssinado = "<NFe><Signature><DigestValue>abc=</DigestValue></Signature></NFe>";
const std::string kOutro = "<NFe><Signature><DigestValue>xyz=</DigestValue></Signature></NFe>";

// Writes through one object and reads through a second one on the same folder, so what is checked
// has to come from the files.
TEST(EnviosPendentes, TheRecordKeepsEverySignedTextAndTheReceiptUntilRemoved) {
  vst_test::TempDir dir;
  dfe::TEnviosPendentes p(dir.Path() + "/Pendentes");
  p.Registrar(kChave, 1001, "EMITENTE", "5001", kAssinado);
  p.Registrar(kChave, 1001, "EMITENTE", "5001", kAssinado);  // the same text once
  p.Registrar(kChave, 1001, "EMITENTE", "5001", kOutro);
  p.GuardarRecibo(kChave, "241000000000001");
  p.Registrar("123", 1, "EMITENTE", "", kAssinado);  // not a key: nothing kept

  dfe::TEnviosPendentes outra(dir.Path() + "/Pendentes");  // as after a restart
  ASSERT_EQ(outra.Listar("EMITENTE").size(), 1u);
  EXPECT_TRUE(outra.Listar("OUTRO EMITENTE").empty());
  const dfe::TEnvioPendente e = outra.Listar("EMITENTE")[0];
  EXPECT_EQ(e.chave, kChave);
  EXPECT_EQ(e.numero, 1001);
  EXPECT_EQ(e.referencia, "5001");
  EXPECT_EQ(e.recibo, "241000000000001");
  // Texts come back in the order of their first registration; the repeated kAssinado adds no
  // second entry.
  EXPECT_EQ(e.assinados, (std::vector<std::string>{kAssinado, kOutro}));
  outra.Remover(kChave);
  // The removal made through outra has to be visible to p, so a lookup can't rest on what p itself
  // registered earlier.
  EXPECT_FALSE(p.Buscar(kChave));
  EXPECT_TRUE(rtl::ListFiles(dir.Path() + "/Pendentes", "*").empty());
}

// Each row gives the authority's answers and the outcome they must lead to. An undecided outcome
// keeps the record for another try; the decided ones remove it.
TEST(EnviosPendentes, TheAuthoritysWordDecidesTheOutcome) {
  struct Caso {
    const char* nome;
    // cStatChave is the status of the key query itself, cStatDocumento that of the document it
    // found; 0 stands for none.
    int cStatChave, cStatDocumento;
    std::string digVal;
    bool consultaFalha;
    std::string recibo;
    int cStatRecibo;
    dfe::TDesfechoReconciliacao esperado;
    bool fica;  // the record stays
  };
  using D = dfe::TDesfechoReconciliacao;
  // The digest picks the text: "xyz=" matches the second one registered, so that one is adopted,
  // while "zzz=" matches neither and the document is someone else's. Status 217 frees the key when
  // there is no receipt, but with a receipt the lot decides: 105 leaves the outcome open and 106
  // frees the key.
  const Caso casos[] = {
      {"authorised, our first text", 100, 100, "abc=", false, "", 0, D::Adotado, false},
      {"authorised, our later text", 100, 100, "xyz=", false, "", 0, D::Adotado, false},
      {"denied, ours", 110, 110, "abc=", false, "", 0, D::Adotado, false},
      {"authorised, another digest", 100, 100, "zzz=", false, "", 0, D::Alheio, false},
      {"unknown key", 217, 0, "", false, "", 0, D::Livre, false},
      {"query without an answer", 0, 0, "", true, "", 0, D::Indefinido, true},
      {"garbage answer", 0, 0, "", false, "", 0, D::Indefinido, true},
      {"unknown key, lot still in processing", 217, 0, "", false, "241000000000001", 105, D::Indefinido, true},
      {"unknown key, receipt not found", 217, 0, "", false, "241000000000001", 106, D::Livre, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    vst_test::TempDir dir;
    dfe::TEnviosPendentes p(dir.Path());
    // Both texts are registered under one key, so adopting has to choose between them by digest.
    p.Registrar(kChave, 1001, "EMITENTE", "5001", kAssinado);
    p.Registrar(kChave, 1001, "EMITENTE", "5001", kOutro);
    p.GuardarRecibo(kChave, c.recibo);
    std::string adotado;
    dfe::TOperacoesReconciliacao op;
    op.Processado = [](int s) { return s == 100 || s == 110; };
    // A throw stands for a query that got no answer. Reconciliar must turn it into Indefinido, as
    // an exception let through would fail the test.
    op.ConsultarChave = [&](const std::string& chave) {
      EXPECT_EQ(chave, kChave);
      if (c.consultaFalha) throw std::runtime_error("Erro ao obter resposta do webservice.");
      return dfe::TSituacaoAutoridade{c.cStatChave, c.cStatDocumento, c.digVal, "124240000000001", "motivo"};
    };
    op.ConsultarRecibo = [&](const std::string& recibo, const std::string&) {
      EXPECT_EQ(recibo, c.recibo);
      return dfe::TSituacaoAutoridade{c.cStatRecibo, 0, "", "", "Lote em processamento"};
    };
    // Keeps the text handed over for adoption; adotado stays empty when this is not called.
    op.Adotar = [&](const dfe::TEnvioPendente&, const std::string& assinado, const dfe::TSituacaoAutoridade&) {
      adotado = assinado;
    };
    std::string motivo;
    EXPECT_EQ(dfe::Reconciliar(p, *p.Buscar(kChave), op, motivo), c.esperado);
    EXPECT_EQ(p.Buscar(kChave).has_value(), c.fica);
    // A reason is given exactly when the outcome is undecided.
    EXPECT_EQ(!motivo.empty(), c.esperado == D::Indefinido) << motivo;
    // Expects no text unless the outcome is Adotado, then kAssinado for "abc=" and kOutro for the
    // other digest.
    EXPECT_EQ(adotado, c.esperado != D::Adotado ? "" : c.digVal == "abc=" ? kAssinado : kOutro);
  }
}

TEST(EnviosPendentes, TextHelpers) {
  // The key is taken from the [chNFe:...] mark, and the receipt after it is left out. A message
  // without that mark gives an empty string.
  EXPECT_EQ(dfe::ChaveDaDuplicidade("Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:" +
                                    kChave + "][nRec:241000000000001]"),
            kChave);
  EXPECT_EQ(dfe::ChaveDaDuplicidade("Rejeição: Duplicidade de MDF-e [nProt:924000000000001]"), "");
  // protNFeX begins with the wanted name but is another element, so it must be skipped. The
  // element comes back as raw text, with its attribute and the &amp; unchanged.
  EXPECT_EQ(dfe::ElementoBruto("<a><protNFeX/><protNFe versao=\"4.00\"><x>&amp;</x></protNFe></a>", "protNFe"),
            "<protNFe versao=\"4.00\"><x>&amp;</x></protNFe>");
  EXPECT_EQ(dfe::DigestDoAssinado(kAssinado), "abc=");
  vst_test::TempDir dir;
  const std::string f = dir.Path() + "/n.xml";
  // A file that does not exist counts as not processed, and so does a signed document alone; the
  // one with a protNFe carrying an nProt counts as processed.
  EXPECT_FALSE(dfe::ArquivoProcessado(f));
  rtl::WriteFileBytes(f, kAssinado);
  EXPECT_FALSE(dfe::ArquivoProcessado(f));
  rtl::WriteFileBytes(f, "<nfeProc>" + kAssinado + "<protNFe><infProt><nProt>1</nProt></infProt></protNFe></nfeProc>");
  EXPECT_TRUE(dfe::ArquivoProcessado(f));
}

}  // namespace
