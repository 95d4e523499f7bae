#pragma once
// TVstNFeDANFEClass: the abstract DANFE printer, linked both ways to one NF-e
// component. This holds what the component and the invoice list call; every
// print operation raises until a printer implements it.
#include <string>

#include "dfe/vst_componente.h"
#include "foundation/codes/document_codes.h"
#include "rtl/numbers.h"

namespace nfe {

class TNFe;
class TVstNFe;

// How quantities and unit prices are formatted on the DANFE.
class TCasasDecimais {
public:
  foundation::TDetFormato Formato = foundation::tdetInteger;
  int qCom() const { return qCom_; }
  void SetqCom(int v) { qCom_ = (v < 0 || v > 4) ? 2 : v; }        // out of range: 2
  int vUnCom() const { return vUnCom_; }
  void SetvUnCom(int v) { vUnCom_ = (v < 0 || v > 10) ? 2 : v; }   // out of range: 2
  std::string Mask_qCom = ",0.00";
  std::string Mask_vUnCom = ",0.00";

private:
  int qCom_ = 2;
  int vUnCom_ = 2;
};

// ",0." followed by `decimals` zeros (",0" for none).
std::string DecimalFormatMask(int decimals);
// A number mask applied with "," as decimal and "." as thousands separator; an empty mask is ",0.00".
std::string FormatNumberBrazil(double value, const std::string& mask = ",0.00");

class TVstNFeDANFEClass : public dfe::TVstComponente {
public:
  TVstNFeDANFEClass();
  ~TVstNFeDANFEClass() override;

  virtual const char* ClassName() const { return "TVstNFeDANFEClass"; }

  TVstNFe* VstNFe() const { return FVstNFe; }
  // Links this printer and the component to each other (nullptr unlinks).
  void SetVstNFe(TVstNFe* Value);

  // The stored folder trimmed, with a trailing "/"; empty: the host folder + "pdf/".
  virtual std::string PathPDF() const;
  void SetPathPDF(const std::string& Value);

  foundation::TfisTipoImpressao TipoDANFE = foundation::tiSemGeracao;

  // ---- presentation settings ----
  std::string Logo;          // a file name, or the picture's bytes themselves
  std::string Sistema;
  std::string Usuario;
  const std::string& ArquivoPDF() const { return FArquivoPDF; }
  bool UsarSeparadorPathPDF = false;
  std::string Impressora;
  std::string NomeDocumento;
  bool MostrarPreview = true;
  bool MostrarStatus = true;
  int NumCopias = 1;
  bool AgruparNumCopias = false;
  std::string Fax, Site, Email;
  bool ImprimeNomeFantasia = false;
  bool ImprimirDescPorc = false;
  bool ImprimirTotalLiquido = true;
  std::string ProtocoloNFe;
  int LarguraBobina = 302;
  double MargemInferior = 0.8, MargemSuperior = 0.8, MargemEsquerda = 0.6, MargemDireita = 0.51;  // cm
  TCasasDecimais& CasasDecimais() { return FCasasDecimais; }
  const TCasasDecimais& CasasDecimais() const { return FCasasDecimais; }
  bool ExibirResumoCanhoto = false;
  std::string ExibirResumoCanhoto_Texto;
  bool FormularioContinuo = false;
  bool ExpandirLogoMarca = false;
  int TamanhoFonte_DemaisCampos = 8;
  int ProdutosPorPagina = 0;
  bool ImprimirDetalhamentoEspecifico = true;
  bool NFeCancelada = false;
  bool ImprimirItens = true;
  rtl::Currency vTroco;
  bool ViaConsumidor = true;
  foundation::TPosRecibo PosCanhoto = foundation::prCabecalho;
  bool ImprimeDescAcrescItem = true;
  bool UsaCodigoEanImpressao = false;

  // ---- formatting routines of the report data ----
  std::string TextoQuantidade(double Valor, bool ForcarMascara = true) const;
  std::string TextoValorUnitario(double Valor) const;
  std::string EscolherCodigoProduto(const std::string& cEAN, const std::string& cProd) const;
  std::string EscolherNomeEmitente(const std::string& xNome, const std::string& xFant) const;
  std::string JuntarQuantidades(double Primeira, double Segunda) const;
  std::string JuntarUnidades(const std::string& Primeira, const std::string& Segunda) const;
  std::string JuntarValoresUnitarios(double Primeiro, double Segundo) const;
  static std::string RotuloChaveReferenciada(const std::string& Chave);
  static std::string AcrescentarReferencia(bool Presente, const std::string& Texto, const std::string& Rotulo,
                                           const std::string& Valor);
  static std::string TextoDocumentosReferenciados(const TNFe& NFe, bool Incluir, const std::string& Fechamento);

  // Without an invoice: every invoice of the linked component's list.
  virtual void Imprimir(TNFe* NFe = nullptr);
  virtual void ImprimirCancelado(TNFe* NFe = nullptr);
  virtual void ImprimirResumido(TNFe* NFe = nullptr);
  virtual void ImprimirDANFEPDF(TNFe* NFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(TNFe* NFe = nullptr);
  // The events of the linked component's EventoNFe; the invoice is ignored.
  virtual void ImprimirEVENTO(TNFe* NFe = nullptr);
  virtual void ImprimirEVENTOPDF(TNFe* NFe = nullptr);
  virtual void ImprimirINUTILIZACAO(TNFe* NFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(TNFe* NFe = nullptr);

protected:
  void Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) override;
  [[noreturn]] void NaoImplementado(const char* Operacao) const;

  std::string FArquivoPDF;

private:
  TCasasDecimais FCasasDecimais;
  TVstNFe* FVstNFe = nullptr;
  dfe::TVstComponente* FVstNFeComponente = nullptr;
  std::string FPathPDF;
};

}  // namespace nfe
