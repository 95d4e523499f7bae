/*
 * Checks two steps in the handling of a lot: wiping the protocol data that an earlier answer left
 * in its documents, and listing the documents still not confirmed. Both functions are handed the
 * list together with small callables that read or clear one document, so the plain types here can
 * stand in for real ones.
 */
#include "dfe/protocolos_lote.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The defaults are neither empty nor zero, so a field that the clearing misses shows up in the
// test.
struct Proc {
  std::string verAplic = "SVRS", chave = "ch", nProt = "135250000000001", digVal = "dv", xMotivo = "Autorizado";
  double dhRecbto = 45000.5;
  int cStat = 100;
};

struct Documento {
  std::string id;
  Proc proc;
  bool confirmado = false;
  int numero = 0;
  std::string NumID() const { return id; }
};

Documento Doc(std::string id, bool confirmado = false, int numero = 0) {
  Documento d;
  d.id = std::move(id);
  d.confirmado = confirmado;
  d.numero = numero;
  return d;
}

struct Lista {
  std::vector<Documento> docs;
  int Count() const { return static_cast<int>(docs.size()); }
  Documento& operator[](int i) { return docs[static_cast<size_t>(i)]; }
};

TEST(ProtocolosLote, AnEarlierAnswerLeavesNothingInTheDocumentsItNamedAndTouchesNoOther) {
  Lista l{{Doc("11111111111111111111111111111111111111111111"), Doc("22222222222222222222222222222222222222222222")}};
  // A key as the authority may write it, with other characters among its digits.
  const std::vector<std::string> anteriores = {"NFe 1111 1111 1111 1111 1111 1111 1111 1111 1111 1111 1111"};
  // The first callable gives the key of an earlier answer, the second clears a matching document.
  // Without "NFe" and the blanks, eleven groups of four leave the 44 digits of the first
  // document's id.
  dfe::LimparProtocolosAnteriores(anteriores, l, [](const std::string& p) { return p; }, [](Documento& d) {
    d.proc.chave.clear();
    dfe::LimparProtocolo(d.proc);
  });
  const Proc& limpo = l[0].proc;
  EXPECT_TRUE(limpo.verAplic.empty() && limpo.chave.empty() && limpo.nProt.empty() && limpo.digVal.empty() &&
              limpo.xMotivo.empty());
  EXPECT_EQ(limpo.dhRecbto, 0);
  EXPECT_EQ(limpo.cStat, 0);
  EXPECT_EQ(l[1].proc.nProt, "135250000000001");
  EXPECT_EQ(l[1].proc.cStat, 100);
}

TEST(ProtocolosLote, TheLotListsEveryDocumentNotConfirmedAndSaysWhetherAnyWas) {
  const auto situacao = [](Documento& d) {
    return dfe::TSituacaoNoLote{d.confirmado, d.numero, d.proc.cStat, d.proc.xMotivo};
  };
  Lista l{{Doc("1", false, 10), Doc("2", true, 11), Doc("3", false, 12)}};
  l[0].proc.cStat = 204;
  l[0].proc.xMotivo = "Duplicidade de NF-e";
  l[2].proc.cStat = 0;
  l[2].proc.xMotivo.clear();
  // One line per unconfirmed document, as number->status-reason: the first gives
  // "10->204-Duplicidade de NF-e", and status 0 with no reason gives "12->0-". Number 11 is
  // confirmed and left out.
  dfe::TConferenciaDoLote r = dfe::ConferirLote(l, situacao);
  EXPECT_TRUE(r.AlgumConfirmado);
  EXPECT_EQ(r.NaoConfirmados, "10->204-Duplicidade de NF-e\r\n12->0-\r\n");

  // The flag alone decides: number 11 still has status 100 and "Autorizado", yet it is now listed.
  l[1].confirmado = false;
  r = dfe::ConferirLote(l, situacao);
  EXPECT_FALSE(r.AlgumConfirmado);
  EXPECT_EQ(r.NaoConfirmados, "10->204-Duplicidade de NF-e\r\n11->100-Autorizado\r\n12->0-\r\n");
}

}  // namespace
