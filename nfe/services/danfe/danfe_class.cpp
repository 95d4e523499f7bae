/*
 * Formats the values shown on the DANFE and keeps the two-way link between a printer and its NF-e
 * component. The joining routines call TextoQuantidade or TextoValorUnitario, which pick a mask
 * from FCasasDecimais and pass it to FormatNumberBrazil. TextoDocumentosReferenciados folds an
 * invoice's references into one text through AcrescentarReferencia. SetVstNFe, the destructor and
 * Notification share FVstNFe and FVstNFeComponente, which are set and cleared together. The print
 * methods here only raise, so a concrete printer overrides those it offers.
 */
#include "nfe/services/danfe/danfe_class.h"

#include <cmath>

#include "foundation/calc_digito.h"
#include "foundation/chave_acesso.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codigos_ibge.h"
#include "nfe/model/nfe_class.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/vst_nfe_exception.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace nfe {

std::string DecimalFormatMask(int decimals) {
  // Zero or a negative count gives no decimal part; 3 gives ",0.000".
  if (decimals <= 0) return ",0";
  return ",0." + std::string(static_cast<size_t>(decimals), '0');
}

std::string FormatNumberBrazil(double value, const std::string& mask) {
  // With the default mask, 1234.5 comes out as "1.234,50".
  return rtl::FormatFloat(mask.empty() ? ",0.00" : mask, value, ',', '.');
}

std::string TVstNFeDANFEClass::TextoQuantidade(double Valor, bool ForcarMascara) const {
  double inteira;
  // A whole quantity skips the mask only when ForcarMascara is false: with qCom 2, an unforced 3
  // gives "3" and a forced one "3,00", while 1.5 gives "1,50" either way.
  if (std::modf(Valor, &inteira) > 0 || ForcarMascara) {
    const std::string mask = FCasasDecimais.Formato == foundation::tdetInteger
                                 ? DecimalFormatMask(FCasasDecimais.qCom())
                                 : FCasasDecimais.Mask_qCom;
    return FormatNumberBrazil(Valor, mask);
  }
  return rtl::FloatToStr(Valor, ',');
}

std::string TVstNFeDANFEClass::TextoValorUnitario(double Valor) const {
  const std::string mask = FCasasDecimais.Formato == foundation::tdetInteger
                               ? DecimalFormatMask(FCasasDecimais.vUnCom())
                               : FCasasDecimais.Mask_vUnCom;
  return FormatNumberBrazil(Valor, mask);
}

std::string TVstNFeDANFEClass::EscolherCodigoProduto(const std::string& cEAN, const std::string& cProd) const {
  if (cEAN.empty()) return rtl::Trim(cProd);
  // "SEM GTIN" is the text an invoice carries when the product has no bar code, so it counts as no
  // code and cProd is printed.
  if (UsaCodigoEanImpressao && rtl::UpperCase(rtl::Trim(cEAN)) != "SEM GTIN") return rtl::Trim(cEAN);
  return rtl::Trim(cProd);
}

std::string TVstNFeDANFEClass::EscolherNomeEmitente(const std::string& xNome, const std::string& xFant) const {
  return ImprimeNomeFantasia && !xFant.empty() ? xFant : xNome;
}

std::string TVstNFeDANFEClass::JuntarQuantidades(double Primeira, double Segunda) const {
  std::string t = TextoQuantidade(Primeira, true);
  // The second quantity gets its own line only when above zero: 2 and 24 with two decimals give
  // "2,00" over "24,00".
  if (Segunda > 0) t += "\r\n" + TextoQuantidade(Segunda, true);
  return t;
}

std::string TVstNFeDANFEClass::JuntarUnidades(const std::string& Primeira, const std::string& Segunda) const {
  std::string t = rtl::Trim(Primeira);
  if (!rtl::Trim(Segunda).empty()) t += "\r\n" + rtl::Trim(Segunda);
  return t;
}

std::string TVstNFeDANFEClass::JuntarValoresUnitarios(double Primeiro, double Segundo) const {
  std::string t = TextoValorUnitario(Primeiro);
  if (Segundo > 0) t += "\r\n" + TextoValorUnitario(Segundo);
  return t;
}

std::string TVstNFeDANFEClass::RotuloChaveReferenciada(const std::string& Chave) {
  // Characters 21 and 22 of an access key hold the document model. A short or non-numeric key
  // yields 0 and so falls to the NFe label.
  const int modelo = rtl::StrToIntDef(rtl::Copy(Chave, 21, 2), 0);
  if (modelo == 59) return "CFe-SAT Ref.:";
  if (modelo == 65) return "NFCe Ref.:";
  return "NFe Ref.:";
}

std::string TVstNFeDANFEClass::AcrescentarReferencia(bool Presente, const std::string& Texto,
                                                     const std::string& Rotulo, const std::string& Valor) {
  if (!Presente) return Texto;
  std::string t;
  // The label is written once for a run of the same kind: two invoice keys and then a CTe give
  // "NFe Ref.:(k1), (k2), CTe Ref.:(k3)".
  if (Texto.empty()) t = Rotulo;
  else if (Texto.find(Rotulo) != std::string::npos) t = Texto + ", ";
  else t = Texto + ", " + Rotulo;
  return t + "(" + Valor + ")";
}

std::string TVstNFeDANFEClass::TextoDocumentosReferenciados(const TNFe& NFe, bool Incluir,
                                                            const std::string& Fechamento) {
  if (!Incluir || NFe.Ide.NFref.Count() == 0) return {};
  std::string t;
  for (const auto& r : NFe.Ide.NFref) {
    // Each kind is tested on its own, so an entry adds only the parts it has filled. The value
    // text is built before the call even when the part is absent.
    t = AcrescentarReferencia(!r.refNFe.empty(), t, RotuloChaveReferenciada(r.refNFe),
                              foundation::FormatarChaveAcesso(r.refNFe));
    t = AcrescentarReferencia(!r.refCTe.empty(), t, "CTe Ref.:", foundation::FormatarChaveAcesso(r.refCTe));
    t = AcrescentarReferencia(r.RefECF.modelo != foundation::ECFModRefVazio, t, "ECF Ref.:",
                              "modelo: " + foundation::ECFModRefToStr(r.RefECF.modelo) + " ECF: " + r.RefECF.nECF +
                                  " COO: " + r.RefECF.nCOO);
    t = AcrescentarReferencia(!r.RefNF.CNPJ.empty(), t, "NF Ref.:",
                              "série: " + rtl::IntToStr(r.RefNF.serie) + " número: " + rtl::IntToStr(r.RefNF.nNF) +
                                  " emit: " + foundation::FormatarCNPJCPF(r.RefNF.CNPJ) +
                                  " modelo: " + rtl::IntToStr(r.RefNF.modelo));
    t = AcrescentarReferencia(r.RefNFP.nNF > 0, t, "NFP Ref.:",
                              "série: " + rtl::IntToStr(r.RefNFP.serie) + " número: " + rtl::IntToStr(r.RefNFP.nNF) +
                                  " modelo: " + r.RefNFP.modelo + " emit: " +
                                  foundation::FormatarCNPJCPF(r.RefNFP.CNPJCPF) + " IE: " + r.RefNFP.IE +
                                  " UF: " + foundation::CodigoUFParaUF(r.RefNFP.cUF));
  }
  return t + Fechamento;
}

TVstNFeDANFEClass::TVstNFeDANFEClass() = default;

// Unlinking here keeps the component from holding a pointer to a destroyed printer.
TVstNFeDANFEClass::~TVstNFeDANFEClass() { SetVstNFe(nullptr); }

void TVstNFeDANFEClass::SetVstNFe(TVstNFe* Value) {
  if (Value == FVstNFe) return;
  TVstNFe* antigo = FVstNFe;
  if (antigo) RemoveFreeNotification(FVstNFeComponente);
  // Both pointers change before either SetDANFE call, so a call back into this method with the
  // same component stops at the first test instead of looping.
  FVstNFe = Value;
  FVstNFeComponente = Value;
  // The old component is cleared only if it still points here; it may have been given another
  // printer since.
  if (antigo && antigo->DANFE() == this) antigo->SetDANFE(nullptr);
  if (Value) {
    FreeNotification(Value);
    Value->SetDANFE(this);
  }
}

void TVstNFeDANFEClass::Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) {
  dfe::TVstComponente::Notification(AComponent, Operation);
  // The component is going away, so the link is just dropped; calling SetDANFE on it would touch
  // an object under destruction.
  if (Operation == dfe::opRemove && FVstNFe && AComponent == FVstNFeComponente) {
    FVstNFe = nullptr;
    FVstNFeComponente = nullptr;
  }
}

std::string TVstNFeDANFEClass::PathPDF() const {
  std::string p = rtl::Trim(FPathPDF);
  if (p.empty()) p = rtl::HostFolder() + "pdf";
  return rtl::IncludeTrailingPathDelimiter(p);
}

void TVstNFeDANFEClass::SetPathPDF(const std::string& Value) {
  const std::string p = rtl::Trim(Value);
  // A blank folder is stored as empty, which lets PathPDF work out the default at each call.
  FPathPDF = p.empty() ? std::string() : rtl::IncludeTrailingPathDelimiter(p);
}

void TVstNFeDANFEClass::NaoImplementado(const char* Operacao) const {
  // ClassName is virtual, so the message names the concrete printer that lacks the operation.
  throw EVstNFeException(std::string(Operacao) + " não implementado em: " + ClassName());
}

void TVstNFeDANFEClass::Imprimir(TNFe*) { NaoImplementado("Imprimir"); }
void TVstNFeDANFEClass::ImprimirCancelado(TNFe*) { NaoImplementado("ImprimirCancelado"); }
void TVstNFeDANFEClass::ImprimirResumido(TNFe*) { NaoImplementado("ImprimirResumido"); }
void TVstNFeDANFEClass::ImprimirDANFEPDF(TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TVstNFeDANFEClass::ImprimirDANFEResumidoPDF(TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TVstNFeDANFEClass::ImprimirEVENTO(TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TVstNFeDANFEClass::ImprimirEVENTOPDF(TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TVstNFeDANFEClass::ImprimirINUTILIZACAO(TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TVstNFeDANFEClass::ImprimirINUTILIZACAOPDF(TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }

}  // namespace nfe
