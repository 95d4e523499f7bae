#pragma once
// TVstNFeFRClass: the DANFE's report data. It owns the report and the named
// data sets the templates bind to, and fills them from one invoice.
#include <memory>
#include <string>
#include <vector>

#include "foundation/codes/document_codes.h"
#include "report/data_sets_relatorio.h"
#include "report/pdf_export.h"
#include "report/report.h"
#include "rtl/data_set.h"
#include "rtl/numbers.h"

namespace nfe {

class TNFe;
class TEventoNFe;
class TRetInutNFe;
class TVstNFeDANFEClass;

class TVstNFeFRClass {
public:
  explicit TVstNFeFRClass(TVstNFeDANFEClass& Owner);
  ~TVstNFeFRClass();
  TVstNFeFRClass(const TVstNFeFRClass&) = delete;
  TVstNFeFRClass& operator=(const TVstNFeFRClass&) = delete;

  report::TReport& frxReport() { return FReport; }
  report::TPdfExport& frxPDFExport() { return FPDFExport; }

  // The invoice, event lot and voiding answer to print; not owned.
  TNFe* NFe = nullptr;
  TEventoNFe* EventoNFe = nullptr;
  TRetInutNFe* RetInutNFe = nullptr;

  // Settings copied from the template printer before each preparation.
  bool ExibirTotalTributosItem = false;
  bool ExibeCampoFatura = false;
  std::string TributosFonte;
  foundation::TfisPercentualTributos TributosPercentual = foundation::ptValorProdutos;
  double TributosPercentualPersonalizado = 0;
  std::string MarcaDaguaMSG;
  foundation::TImprimirUnidQtdeValor ImprimirUnQtVlComercial = foundation::iuComercial;
  bool ExpandirDadosAdicionaisAuto = false;
  rtl::Currency vTroco;
  bool Detalhado = false;
  std::string DescricaoViaEstabelec;
  std::string URLConsultaPublica;
  bool ImprimirDadosArma = false;
  bool QuebraLinhaEmDetalhamentoEspecifico = false;
  bool IncorporarFontesPdf = false;
  bool IncorporarBackgroundPdf = false;
  bool ImprimirDadosDocReferenciados = false;

  // The data set of a template name (nullptr when there is none of that name).
  rtl::TClientDataSet* DataSet(const std::string& Nome);
  // The eighteen data set names, in the order the report lists them.
  static const std::vector<std::string>& NomesDataSets();

  void AssociarDataSets();
  void PreencherDadosNFe();
  void PreencherParametros();
  void PreencherIdentificacao();
  void PreencherEmitente();
  void PreencherDestinatario();
  void PreencherLocalRetirada();
  void PreencherLocalEntrega();
  void PreencherTransportador();
  void PreencherVeiculo();
  void PreencherVolumes();
  void PreencherDadosProdutos();
  void PreencherCalculoImposto();
  void PreencherISSQN();
  void PreencherFatura();
  void PreencherDuplicatas();
  void PreencherPagamento();
  void PreencherInformacoesAdicionais();
  // The fields of these two are defined anew at every fill, so nothing of an earlier print stays.
  void PreencherEventos();
  void PreencherInutilizacao();

  // Municipality names in capitals without accents (apostrophes, hyphens, digits kept).
  static std::string NormalizarTexto(const std::string& Texto);
  std::string TextoTributosItem(int Item) const;
  std::string TextoDetalheVeiculo(int Item) const;
  std::string TextoDetalheMedicamentos(int Item) const;
  std::string TextoDetalheRastro(int Item) const;
  std::string TextoDetalheArmas(int Item) const;
  std::string TextoDetalheCombustivel(int Item) const;
  std::string TextoAdicionalItem(int Item, const std::string& infAdProd) const;

private:
  rtl::TClientDataSet& DS(const char* Nome);

  TVstNFeDANFEClass& FOwner;
  report::TReport FReport;
  report::TPdfExport FPDFExport;
  report::TDataSetsRelatorio FDataSets;
  mutable std::string FSeparador = " - ";  // between the labelled values of an item's details
};

}  // namespace nfe
