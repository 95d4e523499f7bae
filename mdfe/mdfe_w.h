#pragma once
#include <functional>
// TMDFeW: writes one MDF-e (TMDFe) as the XML of the national layout,
// versions 1.00 and 3.00: the access key and Id, the groups of infMDFe in the
// layout's order, the signature block and, when the manifest carries a
// protocol, the mdfeProc envelope with protMDFe.
//
// Bad data never stops the writer: each problem is an alert line in
// Gerador().ListaDeAlertas, the element is written anyway, and GerarXML
// answers whether the list stayed empty.
//
// The group writers live in one file per group: mdfe_w.cpp (skeleton,
// signature, protocol), mdfe_w_ide.cpp (identification and issuer),
// mdfe_w_rodo.cpp (road modal), mdfe_w_modal.cpp (infModal, air, waterway
// and rail), mdfe_w_doc.cpp (documents) and mdfe_w_total.cpp (insurance,
// totals and the closing groups).
#include <memory>
#include <string>
#include <string_view>

#include "foundation/codes/codes.h"
#include "foundation/escritor_documento.h"
#include "foundation/gerador.h"
#include "mdfe/mdfe_class.h"

namespace mdfe {

// The address of the national MDF-e portal that the QR code of every state's manifest opens.
extern const char* const kURLQRCodeMDFe;
// The QR code text of a manifest: the portal's address with chMDFe and tpAmb, and sign= when given.
std::string TextoQRCodeMDFe(const std::string& chave, foundation::TfisTipoAmbiente tpAmb,
                            const std::string& assinatura = "");

// The version of the issuing program written as verProc when the manifest
// names none (1 to 20 characters).
extern const char* const kVersaoProcesso;

struct TGeradorOpcoesAcesso;

// The writer's own options (beside the field writer's foundation::TGeradorOpcoes).
class TGeradorOpcoes : public foundation::TOpcoesEscritorDFe<TGeradorOpcoesAcesso> {
public:
  // The issuer's RSA-SHA1 signature of the access key, in base64: the sign= of the QR code of a
  // manifest issued in contingency.
  std::function<std::string(const std::string& chave)> AssinarQRCode;
};

class TMDFeW {
public:
  // The manifest stays with its owner and must outlive the writer's use of it.
  explicit TMDFeW(TMDFe& MDFe);
  ~TMDFeW();
  TMDFeW(const TMDFeW&) = delete;
  TMDFeW& operator=(const TMDFeW&) = delete;

  foundation::TGerador& Gerador() { return *gerador_; }
  const foundation::TGerador& Gerador() const { return *gerador_; }
  TMDFe& MDFe() const { return *mdfe_; }
  TGeradorOpcoes& Opcoes() { return *opcoes_; }
  const TGeradorOpcoes& Opcoes() const { return *opcoes_; }
  // The layout version of the last GerarXML.
  TVersaoMDFe VersaoDF = ve100;

  // Renders MDFe() into Gerador().ArquivoFormatoXML (no declaration); true
  // when no alert was raised. Writes back into the model the Id, Ide.cMDF,
  // Ide.cDV and, when the block is written, the signature's URI. A model
  // that is no whole number or a numeric code below -2 raises (the output
  // is then empty).
  bool GerarXML();

private:
  bool V300() const { return VersaoDF == ve300; }
  // The Id from the access key, or "MDFe" alone when an identification field
  // lies outside its layout range (each such field an alert).
  std::string IdDaChave();
  // The date-time with the offset of the issuer's state: 2025-03-10T08:30:00-03:00;
  // a value that is no date is an alert with the field's ID and gives "".
  std::string DataHoraComFuso(rtl::TDateTime DataHora, std::string_view ID, std::string_view TAG,
                              std::string_view Descricao);
  // One alert after a list longer than its layout allows.
  void AlertaOcorrencias(std::string_view ID, std::string_view TAG, int Quantidade, int Maximo,
                         std::string_view Descricao = {});

  // ---- core (mdfe_w.cpp) ----
  void GerarAssinatura();
  std::string TextoProtMDFe() const;

  // ---- identification and issuer (mdfe_w_ide.cpp) ----
  void GerarIde();
  void GerarEmit();
  void GerarEnderEmit();

  // ---- modal (mdfe_w_modal.cpp, mdfe_w_rodo.cpp) ----
  void GerarInfModal();
  void GerarRodo();
  void GerarInfANTT();
  void GerarValePed(const TvalePed& valePed);
  void GerarVeicTracao();
  void GerarVeicReboque();
  void GerarProp(const Tprop& prop, const char* const (&ids)[8]);
  void GerarAereo();
  void GerarAquav();
  void GerarFerrov();

  // ---- documents (mdfe_w_doc.cpp) ----
  void GerarInfDoc();
  void GerarInfCTe(const TinfCTeCollection& lista);
  void GerarInfCT(const TinfCTCollection& lista);
  void GerarInfNFe(const TinfNFeCollection& lista);
  void GerarInfNF(const TinfNFCollection& lista);
  void GerarInfMDFeTransp(const TinfMDFeTranspCollection& lista);
  void GerarUnidades(const TinfUnidTranspCollection& lista);
  void GerarPeri(const TPeriCollection& lista, std::string_view IDLimite);
  // The digits of a document's key, with the key check when they are not empty.
  void GerarChave(std::string_view ID, std::string_view TAG, std::string_view Chave);

  // ---- insurance, totals and closing groups (mdfe_w_total.cpp) ----
  void GerarSeg();
  void GerarTot();
  void GerarLacres();
  void GerarAutXML();
  void GerarInfAdic();
  void GerarInfRespTec();
  void GerarInfMDFeSupl();

  TMDFe* mdfe_;
  std::unique_ptr<foundation::TGerador> gerador_;
  std::unique_ptr<TGeradorOpcoes> opcoes_;
};

}  // namespace mdfe
