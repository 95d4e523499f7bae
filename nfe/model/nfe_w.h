#pragma once
// TNFeW: writes one NF-e (TNFe) as the XML of the national layout, versions
// 2.00, 3.10 and 4.00, models 55 and 65: the access key and Id, the groups of
// infNFe in the layout's order, the NFC-e supplement, the signature block and,
// when the document carries a protocol, the nfeProc envelope with protNFe.
//
// Bad data never stops the writer: each problem is an alert line in
// Gerador().ListaDeAlertas, the element is written anyway, and GerarXML
// answers whether the list stayed empty.
//
// The group writers live in one file per group: nfe_w.cpp (skeleton,
// supplement, signature, protocol), nfe_w_ide.cpp (identification and
// parties), nfe_w_total.cpp (totals, transport, billing, payment, closing
// groups) and the item files nfe_w_det.cpp (items and products),
// nfe_w_icms.cpp (ICMS), nfe_w_impostos.cpp (the other taxes) and
// nfe_w_produtos_especificos.cpp (vehicles, medicines, weapons, fuel).
#include <memory>
#include <string>
#include <string_view>

#include "foundation/codes/codes.h"
#include "foundation/escritor_documento.h"
#include "foundation/gerador.h"
#include "nfe/model/nfe_class.h"

namespace nfe {

struct TGeradorOpcoesAcesso;

// The writer's own options (beside the field writer's foundation::TGeradorOpcoes).
// Options without a setter keep their defaults for every user of the writer.
class TGeradorOpcoes : public foundation::TOpcoesEscritorDFe<TGeradorOpcoesAcesso> {
public:
  bool GerarTagIPIparaNaoTributado() const { return GerarTagIPIparaNaoTributado_; }
  bool GerarTXTSimultaneamente = false;
  bool CamposFatObrigatorios = true;

private:
  friend struct TGeradorOpcoesAcesso;  // tests reach the fixed options through it

  bool GerarTagIPIparaNaoTributado_ = true;
};

class TNFeW {
public:
  // The document stays with its owner and must outlive the writer's use of it.
  explicit TNFeW(TNFe& NFe);
  ~TNFeW();
  TNFeW(const TNFeW&) = delete;
  TNFeW& operator=(const TNFeW&) = delete;

  foundation::TGerador& Gerador() { return *gerador_; }
  const foundation::TGerador& Gerador() const { return *gerador_; }
  TNFe& NFe() const { return *nfe_; }
  void SetNFe(TNFe& NFe) { nfe_ = &NFe; }
  TGeradorOpcoes& Opcoes() { return *opcoes_; }
  const TGeradorOpcoes& Opcoes() const { return *opcoes_; }

  // Renders NFe() into Gerador().ArquivoFormatoXML (and ArquivoFormatoTXT
  // when the TXT form is on); true when no alert was raised. Writes back into
  // the model the Id, Ide.cDV, Ide.cNF, the signature's URI when the block is
  // written and, below 3.10, Dest.indIEDest.
  bool GerarXML();

private:
  // ---- state of the current GerarXML ----
  // The layout version as a number (2.00 when the model holds 0 or less).
  double Versao = 2.0;
  // Version 3.10 or more: the tax writers write rates with four decimals.
  bool DesdeVersao310 = false;
  // "2.00", "3.10", "4.00": chooses the TXT layout.
  std::string VersaoLayout;

  // ---- core (nfe_w.cpp) ----
  void GerarInfNFe();
  void GerarInfNFeSupl();
  void GerarAssinatura();
  std::string TextoProtNFe() const;
  // The municipality an address group writes: for Brazil (1058) the given
  // ones, completed from the municipality files when NormatizarMunicipios is
  // set; for any other country 9999999, "EXTERIOR", "EX".
  void NormalizarMunicipio(std::string& UF, std::string& xMun, int& cMun, int cPais,
                           std::string_view UFEntrada, std::string_view xMunEntrada,
                           int cMunEntrada) const;
  // The date-time of a text field, 2024-03-15T10:30:00, followed by the UTC
  // offset of the issuer's state when ComOffset (-03:00). A value that is no
  // date (not finite, outside the years 1 to 9999) gives the empty text and
  // the alert "Conteúdo inválido".
  std::string DataHoraDoCampo(rtl::TDateTime DataHora, bool ComOffset, std::string_view ID,
                              std::string_view TAG, std::string_view Descricao);
  // "NFe" and the access key of the identification; only "NFe", with an
  // alert for each field a key cannot hold, when one is outside the range
  // that the layout gives it.
  std::string IdDaChave();

  // ---- identification and parties (nfe_w_ide.cpp) ----
  void GerarIde();
  void GerarNFref();
  void GerarRefNF(int i);
  void GerarRefNFP(int i);
  void GerarRefECF(int i);
  void GerarEmit();
  void GerarEnderEmit();
  void GerarAvulsa();
  void GerarDest();
  // Writes enderDest and gives back the normalised UF.
  std::string GerarEnderDest();
  void GerarRetirada();
  void GerarEntrega();
  void GerarAutXML();

  // ---- totals, transport, billing, payment and closing (nfe_w_total.cpp) ----
  void GerarTotal();
  void GerarICMSTot();
  void GerarISSQNtot();
  void GerarRetTrib();
  void GerarTransp();
  void GerarTransporta();
  void GerarRetTransp();
  void GerarVeicTransp();
  void GerarReboque();
  void GerarVol();
  void GerarLacres(int iVol);
  void GerarCobr();
  void GerarFat();
  void GerarDup();
  void GerarPag();
  void GerarDetPag(int i);
  void GerarCard(int i);
  void GerarInfAdic();
  void GerarObsCont();
  void GerarObsFisco();
  void GerarProcRef();
  void GerarExporta();
  void GerarCompra();
  void GerarCana();
  void GerarForDia();
  void GerarDeduc();

  // ---- items and their taxes (nfe_w_det.cpp, nfe_w_icms.cpp,
  // nfe_w_impostos.cpp, nfe_w_produtos_especificos.cpp) ----
  // Every operation takes the zero-based index of the item in NFe().Det.
  void GerarDet();
  void GerarProd(int i);
  void GerarNVE(int i);
  void GerarDI(int i);
  void GerarAdi(int i, int iDI);
  void GerarDetExport(int i);
  void GerarRastro(int i);
  void GerarImposto(int i);
  void GerarICMS(int i);
  void GerarIPI(int i);
  void GerarII(int i);
  void GerarPIS(int i);
  void GerarPISST(int i);
  void GerarCOFINS(int i);
  void GerarCOFINSST(int i);
  void GerarISSQN(int i);
  void GerarICMSUFDest(int i);
  void GerarImpostoDevol(int i);
  void GerarVeicProd(int i);
  void GerarMed(int i);
  void GerarArma(int i);
  void GerarComb(int i);
  void GerarCIDE(int i);
  void GerarEncerrante(int i);
  void GerarICMSComb(int i);
  void GerarICMSInter(int i);
  void GerarICMSCons(int i);
  // Suffix of the ICMS group name for a CST ("00" .. "90", "Part", "ST", or
  // empty); CST 60 of a tax repasse is "60" below 4.00 and "ST" from it.
  std::string CSTIcmsToGrupo(foundation::TfisCSTIcms CST) const;
  // True when the layout version is at least v.
  bool DesdeVersao(double v) const { return Versao >= v - 1e-6; }
  // A rate field: four decimals (at most 7 characters) from 3.10, else two (at most 5).
  void GerarCampoTaxa(std::string_view ID, std::string_view TAG, rtl::Currency Valor,
                      int16_t Obrigatoriedade, std::string_view Descricao);
  // The alert of a repeated group written beyond the layout's maximum.
  void GerarAlertaOcorrencias(std::string_view ID, std::string_view TAG, int Maximo);

  TNFe* nfe_;
  std::unique_ptr<foundation::TGerador> gerador_;
  std::unique_ptr<TGeradorOpcoes> opcoes_;
};

}  // namespace nfe
