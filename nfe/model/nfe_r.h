#pragma once
// TNFeR: fills an NF-e model (TNFe) from the XML of one NF-e or NFC-e of the
// layouts 2.00, 3.10 and 4.00: a signed NFe element alone or the processed
// envelope nfeProc with the authority's protocol.
//
// The caller puts the whole XML text into Leitor().Arquivo and calls LerXML.
// The model is filled in place: a group of the model is written only when its
// XML group is found, and each list is emptied where it is read. Absent
// fields read as empty texts or 0; a code that stands in no row of its table
// gives the table's first value.
//
// The readers live in one file per group: nfe_r.cpp (steps, identification,
// parties, signature, supplement, protocol), nfe_r_det.cpp (items and their
// taxes) and nfe_r_total.cpp (totals, transport, billing, payment, closing
// groups).
#include <memory>
#include <string>
#include <string_view>

#include "foundation/leitor.h"
#include "foundation/leitor_indexado.h"
#include "nfe/model/nfe_class.h"

namespace nfe {

namespace leitura {
class TItensDoTrecho;
}

class TNFeR {
public:
  // The model stays with its owner and must outlive the reader's use of it.
  explicit TNFeR(TNFe& NFe);
  ~TNFeR();
  TNFeR(const TNFeR&) = delete;
  TNFeR& operator=(const TNFeR&) = delete;

  foundation::TLeitor& Leitor() { return *leitor_; }
  const foundation::TLeitor& Leitor() const { return *leitor_; }
  TNFe& NFe() const { return *nfe_; }

  // Reads Leitor().Arquivo into NFe(); true, or raises:
  // - rtl::Exception "XML com caractere inválido na posição N" when the text
  //   holds malformed UTF-8 or a character that XML forbids (nothing read);
  // - rtl::Exception "Não encontrei o atributo: Id" when the Id of infNFe has
  //   no digit, "Não encontrei o atributo: versao" when its version is absent
  //   or not a number (nothing but infNFe.ID is written before either);
  // - rtl::EConvertError for an item number or a daily-supply day that is not
  //   a number, a malformed date or time, or a number out of the model's range.
  bool LerXML();

private:
  // LerXML over a text of elements only.
  bool LerDocumento();

  // ---- state of the current LerXML ----
  double Versao = 2.0;       // the document's layout version
  char Aspas = '"';          // the document's attribute quote character

  // ExtrairGrupo of the document reader, true when the group was found; a
  // name that no start tag of the document carries is not searched for.
  bool Grupo(int Nivel, std::string_view Tag, int Item = 1);

  bool DesdeVersao3() const { return Versao >= 3; }
  bool DesdeVersao4() const { return Versao >= 4; }

  // ---- identification, parties, closing (nfe_r.cpp) ----
  void LerIde();
  void LerNFref();
  void LerEmit();
  void LerAvulsa();
  void LerDest();
  void LerRetirada();
  void LerEntrega();
  void LerAutXML();
  void LerAssinatura();
  void LerInfNFeSupl();
  void LerProtNFe();

  // ---- items (nfe_r_det.cpp) ----
  void LerDet();
  void LerItem(TDetCollectionItem& det);
  void LerProd(TProd& prod);
  void LerProdListas(TProd& prod);
  void LerVeicProd(TveicProd& v);
  void LerComb(TComb& c);
  void LerImposto(TImposto& imp);
  void LerICMS(TICMS& icms);
  void LerIPI(TIPI& ipi);
  void LerPISCOFINS(TImposto& imp);
  void LerISSQN(TISSQN& issqn);

  // ---- totals, transport, billing, payment, closing (nfe_r_total.cpp) ----
  void LerTotal();
  void LerTransp();
  void LerCobr();
  void LerPag();
  void LerInfAdic();
  void LerExporta();
  void LerCompra();
  void LerCana();

  TNFe* nfe_;
  std::unique_ptr<foundation::TLeitor> leitor_;
  // Reads the document that LerXML was given, by views and through its index.
  std::unique_ptr<foundation::TLeitorIndexado> cursor_;
  // The items' stretch without its CR LF pairs, when the document has them,
  // and its items, which the levels may still show after the items' read.
  std::string trechoItens_;
  std::unique_ptr<leitura::TItensDoTrecho> itens_;
};

}  // namespace nfe
