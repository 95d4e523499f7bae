#pragma once
// TDistribuicaoDFe: the documents addressed to or concerning a company at the
// national environment (distDFeInt), unpacked, named and saved in the
// download and event folders. True for 137 and 138. A name is made only of a
// valid key or event Id taken from the answer; a document without one is not
// saved, and the client's message says so.
#include <memory>
#include <string>

#include "nfe/services/dist_dfe_int.h"
#include "nfe/services/nfe_web_service.h"
#include "rtl/strings.h"

namespace nfe {

class TDistribuicaoDFe : public dfe::TDistribuicaoDFeBase<TNFeWebService, TRetDistDFeInt> {
public:
  explicit TDistribuicaoDFe(TVstNFe& AOwner);
  ~TDistribuicaoDFe() override;
  const char* ClassName() const override { return "TDistribuicaoDFe"; }
  void Clear() override;

  int cUFAutor = 0;
  std::string chNFe;

  std::string UltimoArquivo;
  rtl::TStringList ListaArquivos;

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;

private:
  std::string NomeDoDocumento(const TdocZipCollectionItem& Doc) const;
  std::string PastaDistribuicao(const TdocZipCollectionItem& Doc);
};

}  // namespace nfe
