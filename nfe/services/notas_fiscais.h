#pragma once
// TNotasFiscais: the invoices one NF-e component works on. Each NotaFiscal
// owns its document (TNFe) with its writer and reader and keeps the XML as
// generated, signed or read, the writer's alerts and the last validation
// error. The list signs, validates, loads, saves and prints its invoices.
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "dfe/lista_documentos.h"
#include "nfe/model/nfe_class.h"
#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_w.h"
#include "rtl/strings.h"

namespace nfe {

class TVstNFe;
class TConfiguracoesNFe;
class TNotasFiscais;

class NotaFiscal : public dfe::TDocumentoDaLista<NotaFiscal, true> {
public:
  explicit NotaFiscal(TNotasFiscais& Colecao);
  ~NotaFiscal();
  NotaFiscal(const NotaFiscal&) = delete;
  NotaFiscal& operator=(const NotaFiscal&) = delete;

  TNFe& NFe() { return *FNFe; }
  const TNFe& NFe() const { return *FNFe; }
  TNFeW& NFeW() { return *FNFeW; }
  TNFeR& NFeR() { return *FNFeR; }
  TConfiguracoesNFe& Configuracoes() const;

  std::string NumID() const;  // the digits of infNFe's Id
  int cStat() const;
  std::string Msg() const;
  bool Confirmada() const;
  bool Processada() const;

  std::string GerarXML();
  bool LerXML(const std::string& AXML);
  void Assinar();
  void Validar();
  // Empties the stream and writes XMLOriginal into it (generated first when empty).
  bool GravarStream(std::stringstream& AStream);
  void Imprimir();
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const rtl::TStringList* sMensagem = nullptr, bool EnviaPDF = true,
                   const rtl::TStringList* sCC = nullptr, const rtl::TStringList* Anexos = nullptr,
                   const rtl::TStringList* sReplyTo = nullptr);

  std::string CalcularNomeArquivo() const;
  std::string CalcularPathArquivo();

private:
  friend class dfe::TDocumentoDaLista<NotaFiscal, true>;
  TVstNFe& Componente() const;

  TNotasFiscais& FColecao;
  std::unique_ptr<TNFe> FNFe;
  std::unique_ptr<TNFeW> FNFeW;
  std::unique_ptr<TNFeR> FNFeR;
};

class TNotasFiscais : public dfe::TListaDocumentos<TNotasFiscais, NotaFiscal> {
public:
  // Raises EVstNFeException "AOwner deve ser do tipo TVstNFe" without a component.
  explicit TNotasFiscais(TVstNFe* AOwner);
  ~TNotasFiscais();
  TNotasFiscais(const TNotasFiscais&) = delete;
  TNotasFiscais& operator=(const TNotasFiscais&) = delete;

  TVstNFe& VstNFe() const { return *FVstNFe; }
  TConfiguracoesNFe& Configuracoes() const;
  std::string GetNamePath() const { return "NotaFiscal"; }

  void Delete(int Index);

  void VerificarDANFE();
  void Imprimir();
  bool LoadFromString(std::string AXMLString, bool AGerarNFe = false);

private:
  TVstNFe* FVstNFe;
};

}  // namespace nfe
