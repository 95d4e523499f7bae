#pragma once
// TManifestos: the manifests one MDF-e component works on. Each Manifesto
// owns its document (TMDFe) with its writer and reader and keeps the XML as
// generated, signed or read, the writer's alerts and the last validation
// error. The list signs, validates, loads, saves and prints its manifests.
#include <memory>
#include <string>
#include <vector>

#include "dfe/lista_documentos.h"
#include "mdfe/mdfe_class.h"
#include "mdfe/mdfe_r.h"
#include "mdfe/mdfe_w.h"

namespace mdfe {

class TVstMDFe;
class TConfiguracoesMDFe;
class TManifestos;

class Manifesto : public dfe::TDocumentoDaLista<Manifesto> {
public:
  explicit Manifesto(TManifestos& Colecao);
  ~Manifesto();
  Manifesto(const Manifesto&) = delete;
  Manifesto& operator=(const Manifesto&) = delete;

  TMDFe& MDFe() { return *FMDFe; }
  const TMDFe& MDFe() const { return *FMDFe; }
  TMDFeW& MDFeW() { return *FMDFeW; }
  TMDFeR& MDFeR() { return *FMDFeR; }
  TConfiguracoesMDFe& Configuracoes() const;

  std::string NumID() const;  // the digits of infMDFe's Id
  int cStat() const;
  std::string Msg() const;
  bool Confirmado() const;
  bool Processado() const;

  std::string GerarXML();
  bool LerXML(const std::string& AXML);
  void Assinar();
  void Validar();
  void Imprimir();

  std::string CalcularNomeArquivo() const;
  std::string CalcularPathArquivo();

private:
  friend class dfe::TDocumentoDaLista<Manifesto>;
  TVstMDFe& Componente() const;

  TManifestos& FColecao;
  std::unique_ptr<TMDFe> FMDFe;
  std::unique_ptr<TMDFeW> FMDFeW;
  std::unique_ptr<TMDFeR> FMDFeR;
};

class TManifestos : public dfe::TListaDocumentos<TManifestos, Manifesto> {
public:
  // Raises EVstMDFeException "AOwner deve ser do tipo TVstMDFe" without a component.
  explicit TManifestos(TVstMDFe* AOwner);
  ~TManifestos();
  TManifestos(const TManifestos&) = delete;
  TManifestos& operator=(const TManifestos&) = delete;

  TVstMDFe& VstMDFe() const { return *FVstMDFe; }
  TConfiguracoesMDFe& Configuracoes() const;
  std::string GetNamePath() const { return "Manifesto"; }

  void VerificarDAMDFE();
  void Imprimir();
  bool LoadFromString(std::string AXMLString, bool AGerarMDFe = false);

private:
  TVstMDFe* FVstMDFe;
};

}  // namespace mdfe
