#pragma once
// TMDFeR: fills an MDF-e model (TMDFe) from the XML of one manifest of the
// layouts 1.00 and 3.00: a signed MDFe element alone or the processed
// envelope mdfeProc with the authority's protocol.
//
// The caller puts the whole XML text into Leitor().Arquivo and calls LerXML.
// The model is filled in place: each repeated group found appends an item,
// a group that is absent leaves the model as it was, and a field absent from
// a group that is present reads as an empty text, 0 or the zero date. A
// code that stands in no row of its table gives the table's first value.
#include <memory>
#include <string>
#include <string_view>

#include "foundation/leitor.h"
#include "mdfe/mdfe_class.h"

namespace mdfe {

class TMDFeR {
public:
  // The model stays with its owner and must outlive the reader's use of it.
  explicit TMDFeR(TMDFe& MDFe);
  ~TMDFeR();
  TMDFeR(const TMDFeR&) = delete;
  TMDFeR& operator=(const TMDFeR&) = delete;

  foundation::TLeitor& Leitor() { return *leitor_; }
  const foundation::TLeitor& Leitor() const { return *leitor_; }
  TMDFe& MDFe() const { return *mdfe_; }

  // Reads Leitor().Arquivo into MDFe(); true, or raises:
  // - rtl::Exception "XML com caractere inválido na posição N" when the text
  //   holds malformed UTF-8 or a character that XML forbids (nothing read);
  // - rtl::Exception "Não encontrei o atributo: Id" when the Id of infMDFe has
  //   no digit, "Não encontrei o atributo: versao" when its version is absent
  //   or not a number (nothing but infMDFe.Id is written before either);
  // - rtl::EConvertError for a cMDF or nNF that is empty or no number, and
  //   for a malformed date or time.
  bool LerXML();

private:
  // LerXML over a text of elements only.
  bool LerDocumento();

  double Versao = 0;
  bool Desde300() const { return Versao >= 3.0; }

  // ExtrairGrupo of Leitor, true when the group was found.
  bool Grupo(int Nivel, std::string_view Tag, int Item = 1);

  void LerIde();
  void LerEmit();
  void LerInfModal();
  void LerRodo();
  void LerVeicTracao();
  void LerVeicReboque();
  void LerAereo();
  void LerAquav();
  void LerFerrov();
  void LerInfDoc();
  void LerUnidades(int Nivel, TinfUnidTranspCollection& lista);
  void LerPeri(int Nivel, TPeriCollection& lista);
  void LerSeg();
  void LerTotais();
  void LerAssinatura();
  void LerProtMDFe();

  TMDFe* mdfe_;
  std::unique_ptr<foundation::TLeitor> leitor_;
};

}  // namespace mdfe
